/*
 * Turns a status into JSON bytes, chooses where they go and limits how often they are written.
 * publish compares the new bytes with those last handed to write, then writes at once or arms the
 * timer; write takes whatever is pending when it runs. Changes that come while the timer waits
 * thus share one write of the newest.
 */
#include "kiosk/StatusFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

namespace {

QJsonValue numberOrNull(qint32 n)
{
    return n > 0 ? QJsonValue(n) : QJsonValue(QJsonValue::Null);
}

} // namespace

QByteArray StatusJson(const KioskStatus &status)
{
    // QJsonObject keeps its keys sorted, so equal statuses give equal bytes, which publish relies
    // on.
    QJsonObject o;
    o.insert(QStringLiteral("startTime"), status.startTime.toString(Qt::ISODate));
    o.insert(QStringLiteral("currentStop"), numberOrNull(status.currentStop));
    o.insert(QStringLiteral("state"), status.state);
    o.insert(QStringLiteral("errorCount"), status.errorCount);
    o.insert(QStringLiteral("openErrorBoxes"), status.openErrorBoxes);
    if (status.lastErrorTime.isValid()) {
        QJsonObject e;
        e.insert(QStringLiteral("time"), status.lastErrorTime.toString(Qt::ISODate));
        e.insert(QStringLiteral("stop"), numberOrNull(status.lastErrorStop));
        e.insert(QStringLiteral("file"),
                 status.lastErrorFile.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                : QJsonValue(status.lastErrorFile));
        e.insert(QStringLiteral("message"), status.lastError);
        o.insert(QStringLiteral("lastError"), e);
    } else {
        o.insert(QStringLiteral("lastError"), QJsonValue(QJsonValue::Null));
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QString StatusFilePath(bool kiosk, const QString &statusFile,
                       const std::function<QString(const char *name)> &environment)
{
    if (!statusFile.isEmpty())
        return statusFile;
    if (!kiosk)
        return QString();
    // The variable may list several folders with colons between them: /run/a:/run/b gives /run/a.
    const QString runtime = environment("RUNTIME_DIRECTORY").section(QLatin1Char(':'), 0, 0);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("status.json"));
    const QString xdg = environment("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty())
        return QDir(xdg).filePath(QStringLiteral("sonavia-player/status.json"));
    return QString();
}

StatusFile::StatusFile(Clock &clock, QString path)
    : m_clock(clock), m_path(std::move(path)), m_timer(clock, 1000)
{
    m_timer.OnTimer = [this] {
        m_timer.setEnabled(false);
        write();
    };
}

void StatusFile::publish(const KioskStatus &status)
{
    m_pending = StatusJson(status);
    if (m_pending == m_written) {
        // The status went back to what was last written, so a write still waiting is dropped.
        m_timer.setEnabled(false);
        return;
    }
    const qint64 sinceMs = m_clock.nowMs() - m_lastWriteMs;
    if (!m_everWritten || sinceMs >= 1000) {
        m_timer.setEnabled(false);
        write();
        return;
    }
    if (!m_timer.Enabled()) {
        // With the last write at 5000 and a change at 5300, sinceMs is 300 and the timer is set to
        // 700, for a write at about 6000. Later changes find it running and only replace
        // m_pending.
        m_timer.setInterval(quint32(1000 - sinceMs));
        m_timer.setEnabled(true);
    }
}

void StatusFile::write()
{
    // Noted before the attempt, so a failing write is also held to once a second.
    m_lastWriteMs = m_clock.nowMs();
    m_everWritten = true;
    m_written = m_pending;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    // If opening or writing fails, commit is not reached and the old file stays as it was.
    const bool ok
        = file.open(QIODevice::WriteOnly) && file.write(m_pending) == m_pending.size() && file.commit();
    if (ok) {
        ++m_writes;
        m_failureReported = false;
    } else if (!m_failureReported) {
        // Once per run of failures: monitoring must not flood the journal.
        m_failureReported = true;
        std::fputs(qPrintable(QStringLiteral("sonavia-player: cannot write the status file ") + m_path
                              + QStringLiteral(": ") + file.errorString() + QLatin1Char('\n')),
                   stderr);
    }
}
