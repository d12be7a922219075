/*
 * Turns the player's status into JSON, chooses the file it goes to and paces the writing.
 * publish() strips the heartbeat and compares the result with the last good write; it then skips,
 * writes at once or arms a timer for the rest of the second. Both kinds of write go through
 * write(), which stamps the heartbeat and keeps the outcome that the next publish() decides by.
 * The timer serves delayed writes only, so the heartbeat stays fresh only while publish() keeps
 * being called.
 */
#include "kiosk/StatusFile.h"

#include "platform/content/WholeFile.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

QJsonValue numberOrNull(qint32 n)
{
    // Stops count from 1, so 0 or less means none: 3 stays 3, 0 becomes null.
    return n > 0 ? QJsonValue(n) : QJsonValue(QJsonValue::Null);
}

} // namespace

// Equal statuses give equal bytes, which publish() relies on to tell whether anything changed; a
// field not inserted here could change without causing a write.
QByteArray StatusJson(const KioskStatus &status)
{
    QJsonObject o;
    o.insert(QStringLiteral("startTime"), status.startTime.toString(Qt::ISODate));
    // publish() compares statuses with the heartbeat cleared; leaving the key out then keeps the
    // passing of time from counting as a change.
    if (status.heartbeat.isValid())
        o.insert(QStringLiteral("heartbeat"), status.heartbeat.toString(Qt::ISODateWithMs));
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
    if (!status.tourFolder.isEmpty() || !status.tourTitle.isEmpty()) {
        QJsonObject t;
        t.insert(QStringLiteral("title"), status.tourTitle);
        t.insert(QStringLiteral("folder"), status.tourFolder);
        t.insert(QStringLiteral("version"), status.tourVersion);
        t.insert(QStringLiteral("loadedAt"),
                 status.tourLoadedAt.isValid() ? QJsonValue(status.tourLoadedAt.toString(Qt::ISODate))
                                               : QJsonValue(QJsonValue::Null));
        o.insert(QStringLiteral("tour"), t);
    }
    if (status.tourUpdatesWatched) {
        QJsonObject u;
        u.insert(QStringLiteral("applied"), status.tourUpdatesApplied);
        u.insert(QStringLiteral("refused"), status.tourUpdatesRefused);
        if (status.lastRefusalTime.isValid()) {
            QJsonObject r;
            r.insert(QStringLiteral("time"), status.lastRefusalTime.toString(Qt::ISODate));
            r.insert(QStringLiteral("folder"), status.lastRefusalFolder);
            r.insert(QStringLiteral("reason"), status.lastRefusalReason);
            u.insert(QStringLiteral("lastRefused"), r);
        } else {
            u.insert(QStringLiteral("lastRefused"), QJsonValue(QJsonValue::Null));
        }
        o.insert(QStringLiteral("tourUpdates"), u);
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
    // systemd separates several folders by colons: "/run/a:/run/b" gives /run/a. An empty value
    // falls through to the next choice.
    const QString runtime = environment("RUNTIME_DIRECTORY").section(QLatin1Char(':'), 0, 0);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("status.json"));
    const QString xdg = environment("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty())
        return QDir(xdg).filePath(QStringLiteral("sonavia-player/status.json"));
    return QString();
}

StatusFile::StatusFile(Clock &clock, QString path, std::function<QDateTime()> now)
    : m_clock(clock), m_path(std::move(path)), m_now(std::move(now)), m_timer(clock, 1000)
{
    if (!m_now) {
        m_now = [] {
            // A local QDateTime prints no offset in Qt's ISO form, but one with a fixed offset
            // from UTC does, so that a reader in another time zone can work out the heartbeat's
            // age.
            return QDateTime::currentDateTime().toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc());
        };
    }
    m_timer.OnTimer = [this] {
        // One shot per arming: switched off first, so that a later publish() can arm it again.
        m_timer.setEnabled(false);
        write();
    };
}

void StatusFile::publish(const KioskStatus &status)
{
    m_pending = status;
    m_pending.heartbeat = QDateTime();
    const qint64 sinceMs = m_clock.nowMs() - m_lastWriteMs;
    // After a failure even an unchanged status goes on to be tried again. A status that returns to
    // the one last written within the second drops the waiting write, as the file already holds
    // it.
    if (m_failure.isEmpty() && StatusJson(m_pending) == m_written && sinceMs < kHeartbeatMs) {
        m_timer.setEnabled(false);
        return;
    }
    if (!m_everWritten || sinceMs >= 1000) {
        m_timer.setEnabled(false);
        write();
        return;
    }
    // A running timer keeps its time; later statuses only replace m_pending, so the newest one is
    // written. With the last write at 10000 and a publish at 10300, it fires after 700 ms.
    if (!m_timer.Enabled()) {
        m_timer.setInterval(quint32(1000 - sinceMs));
        m_timer.setEnabled(true);
    }
}

QString StatusFile::writeWhole(const QString &path, const QByteArray &data)
{
    return WriteFileWhole(path, data);
}

void StatusFile::write()
{
    // Set before the outcome is known, so that failed writes are spaced a second apart as well.
    m_lastWriteMs = m_clock.nowMs();
    m_everWritten = true;
    KioskStatus status = m_pending;
    status.heartbeat = m_now();
    const QString failure = writeWhole(m_path, StatusJson(status));
    if (failure.isEmpty()) {
        ++m_writes;
        // Kept without the heartbeat, the form in which publish() compares.
        m_written = StatusJson(m_pending);
        if (!m_failure.isEmpty()) {
            std::fputs(qPrintable(QStringLiteral("sonavia-player: the status file ") + m_path
                                  + QStringLiteral(" is written again.\n")),
                       stderr);
        }
        m_failure.clear();
        return;
    }
    // Once per run of failures: monitoring must not flood the journal. The
    // last good file stays in place meanwhile.
    if (m_failure.isEmpty()) {
        std::fputs(qPrintable(QStringLiteral("sonavia-player: cannot write the status file ") + m_path
                              + QStringLiteral(": ") + failure + QLatin1Char('\n')),
                   stderr);
    }
    // Set after the test above, which needs the old value to recognise the first failure of a run.
    m_failure = failure;
}
