/*
 * Follows a tour path through repeated looks and has a settled change judged by an outside
 * checker. look() takes the fingerprint on a pool thread and posts it to looked() on the
 * application's thread, which learns the first tour, ignores known ones or waits for a change to
 * stand still. check() then starts the checker, whose end reaches checked(); that stores the tour
 * as ready or refused and calls the matching callback. Nothing here repeats by itself: the wait
 * goes on only when look() is called again, and a ready tour stops further looks until
 * setLoaded().
 */
#include "kiosk/TourUpdate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>

TourUpdate::Fingerprint TourUpdate::fingerprint(const QString &tourPath)
{
    Fingerprint f;
    const QFileInfo info(tourPath);
    f.folder = info.canonicalFilePath();
    // canonicalFilePath() is empty for a missing path or a dangling link. Such a path, or one that
    // leads to a plain file, gives the empty fingerprint that means no tour.
    if (f.folder.isEmpty() || !QFileInfo(f.folder).isDir())
        return Fingerprint();
    QFile version(QDir(f.folder).filePath(QStringLiteral("version")));
    if (version.open(QIODevice::ReadOnly)) {
        f.version = QString::fromUtf8(version.readLine()).trimmed();
        // A non-empty first line settles the version without listing the folder; an empty one
        // falls back to the hash.
        if (!f.version.isEmpty())
            return f;
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QFile catalogue(QDir(f.folder).filePath(QStringLiteral("config.txt")));
    if (catalogue.open(QIODevice::ReadOnly))
        hash.addData(catalogue.readAll());
    QStringList entries;
    QDirIterator it(f.folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo file = it.fileInfo();
        // The path is cut to the part below the folder: with /t/new seven characters go, and
        // /t/new/a/b.mp3 becomes a/b.mp3.
        entries.append(QStringLiteral("%1 %2 %3")
                           .arg(file.filePath().mid(f.folder.size() + 1))
                           .arg(file.size())
                           .arg(file.lastModified().toMSecsSinceEpoch()));
    }
    // The iterator promises no order; unsorted, the same files could hash differently and look
    // like a change.
    std::sort(entries.begin(), entries.end());
    hash.addData(entries.join(QLatin1Char('\n')).toUtf8());
    f.version = QString::fromLatin1(hash.result().toHex().left(16));
    return f;
}

TourUpdate::TourUpdate(Clock &clock, QString tourPath, QString checker)
    : m_clock(clock), m_tourPath(std::move(tourPath)), m_checker(std::move(checker))
{ }

TourUpdate::~TourUpdate()
{
    *m_alive = false;
    if (m_process) {
        // Disconnected first, so that the kill does not call checked() on an object being
        // destroyed. The wait for the process to end is limited to a second.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

void TourUpdate::setLoaded(const Fingerprint &loaded, QDateTime loadedAt)
{
    m_loaded = loaded;
    m_loadedAt = std::move(loadedAt);
    // Clearing m_ready lets look() work again. m_refused is kept, so that a tour refused before is
    // not checked anew.
    m_ready = Fingerprint();
    m_settling = Fingerprint();
}

void TourUpdate::look()
{
    if (m_looking || m_process || !m_ready.folder.isEmpty())
        return;
    m_looking = true;
    // The folder is listed on a worker; the result comes back through the
    // event loop, to an object that may have gone meanwhile.
    const QString path = m_tourPath;
    // Held weakly, it expires with the object. The worker's test only saves a needless post; the
    // one in the posted call decides.
    const std::weak_ptr<bool> alive = m_alive;
    QPointer<TourUpdate> self(this);
    QThreadPool::globalInstance()->start([path, alive, self] {
        const Fingerprint seen = fingerprint(path);
        if (alive.expired())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, self, seen] {
                if (!alive.expired() && self)
                    self->looked(seen);
            },
            Qt::QueuedConnection);
    });
}

void TourUpdate::looked(const Fingerprint &seen)
{
    m_looking = false;
    const qint64 now = m_clock.nowMs();
    // The first look learns the tour the player was started on.
    if (m_loaded.folder.isEmpty() && !seen.folder.isEmpty()) {
        setLoaded(seen, QDateTime::currentDateTime());
        return;
    }
    // Nothing there (a link being switched, a folder being replaced), the
    // tour shown, or one refused already: nothing to do.
    if (seen.folder.isEmpty() || seen == m_loaded || seen == m_refused) {
        m_settling = Fingerprint();
        return;
    }
    // Any difference starts the wait afresh. First seen at 10000 ms, the same tour still waits at
    // 12000 and is checked at 13000; had it changed at 12000, the earliest check would be at
    // 15000.
    if (seen != m_settling) {
        m_settling = seen;
        m_settlingSinceMs = now;
        return;
    }
    if (now - m_settlingSinceMs < kSettleMs)
        return;
    m_settling = Fingerprint();
    check(seen);
}

void TourUpdate::check(const Fingerprint &tour)
{
    m_checking = tour;
    m_checkTime.start();
    m_process = new QProcess(this);
    m_process->setProgram(m_checker);
    m_process->setArguments({ QStringLiteral("--json"), tour.folder });
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        checked(exitCode, status == QProcess::CrashExit);
    });
    // QProcess does not emit finished() when the program cannot be started, so that case reaches
    // checked() from here.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            checked(-1, true);
    });
    // A checker that hangs is given up.
    QTimer::singleShot(kCheckTimeoutMs, m_process, [this] {
        // The process is the timer's context, so the timer goes with it and cannot hit a later
        // check. The kill ends in finished() with a crash exit, and the tour is refused.
        if (m_process && m_process->state() != QProcess::NotRunning)
            m_process->kill();
    });
    std::fprintf(stderr, "sonavia-player: a new tour at %s (version %s); checking it.\n",
                 qPrintable(tour.folder), qPrintable(tour.version));
    m_process->start(QIODevice::ReadOnly);
}

QString TourUpdate::verdict(int exitStatus, const QByteArray &json, const QByteArray &errors)
{
    // 0: nothing found; 3: warnings only, which the player shows as it shows
    // them in any tour.
    if (exitStatus == 0 || exitStatus == 3)
        return QString();
    QStringList first;
    // Unreadable JSON yields an empty object and so no findings; the reason then comes from the
    // error output and exit status below.
    const QJsonObject report = QJsonDocument::fromJson(json).object();
    for (const QJsonValue &v : report.value(QStringLiteral("findings")).toArray()) {
        const QJsonObject finding = v.toObject();
        if (finding.value(QStringLiteral("severity")).toString() != QStringLiteral("error"))
            continue;
        first.append(finding.value(QStringLiteral("message")).toString());
        if (first.size() == 3)
            break;
    }
    if (!first.isEmpty())
        return first.join(QStringLiteral(" | "));
    const QString said = QString::fromLocal8Bit(errors).trimmed();
    if (exitStatus < 0)
        return said.isEmpty() ? QStringLiteral("the tour checker did not run") : said;
    // Only the last line of the error output is quoted: status 2 with the lines "reading" and
    // "disk full" ends in "status 2: disk full".
    return QStringLiteral("the tour checker ended with status %1%2")
        .arg(exitStatus)
        .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said.section(QLatin1Char('\n'), -1));
}

void TourUpdate::checked(int exitStatus, bool crashed)
{
    if (!m_process)
        return;
    QProcess *process = m_process;
    // Cleared at once, so that a second signal from the same process finds null above and returns.
    m_process = nullptr;
    // This runs inside the process's own signal, so deletion waits for the event loop and the
    // output can still be read below.
    process->deleteLater();
    m_lastCheckMs = m_checkTime.elapsed();
    const QByteArray json = process->readAllStandardOutput();
    const QByteArray errors = process->readAllStandardError();
    const QString reason = crashed && exitStatus >= 0 ? QStringLiteral("the tour checker ended abnormally")
                                                      : verdict(crashed ? -1 : exitStatus, json, errors);
    const Fingerprint tour = m_checking;
    m_checking = Fingerprint();
    if (!reason.isEmpty()) {
        // Set before refuse(), which takes the folder from it. Only the latest refusal is
        // remembered for looked() to skip.
        m_refused = tour;
        refuse(reason);
        return;
    }
    std::fprintf(stderr,
                 "sonavia-player: the new tour at %s has no errors (checked in %lld ms); it is taken at the "
                 "next idle moment.\n",
                 qPrintable(tour.folder), static_cast<long long>(m_lastCheckMs));
    // Set before the callback, which may read ready() or call setLoaded() to clear it; the local
    // copy passed on stays valid either way.
    m_ready = tour;
    if (onReady)
        onReady(tour);
}

void TourUpdate::refuse(const QString &reason)
{
    ++m_refusedCount;
    m_lastRefusalTime = QDateTime::currentDateTime();
    m_lastRefusalReason = reason;
    std::fprintf(stderr, "sonavia-player: the new tour at %s is refused; the kiosk keeps its tour: %s\n",
                 qPrintable(m_refused.folder), qPrintable(reason));
    if (onRefused)
        onRefused(m_refused, reason);
}
