// The kiosk's status for the museum's monitoring: one small JSON file, always
// whole (written in full to a temporary file, flushed and renamed over the old
// one, so a failed write keeps the last good file), rewritten when something
// changed but at most once a second, and at least every five seconds with a
// new heartbeat, so that a player that has stopped is seen from outside by its
// heartbeat's age. Widget-free.
// May include platform/ only.
#pragma once

#include "platform/time/Clock.h"
#include "platform/time/Timer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

struct KioskStatus
{
    QDateTime startTime;
    qint32 currentStop = 0; // from 1; 0: none
    QString state; // "waiting", "playing", "paused" or "stopped"
    qint32 errorCount = 0;
    // Error boxes on the screen now.
    qint32 openErrorBoxes = 0;
    // The last error shown; no time: none yet.
    QDateTime lastErrorTime;
    qint32 lastErrorStop = 0;
    QString lastErrorFile;
    QString lastError;
    // When the status was written; set by the writer.
    QDateTime heartbeat;
    // The tour shown: its title, the folder its path leads to, its version and
    // when it was loaded; no folder: not known.
    QString tourTitle;
    QString tourFolder;
    QString tourVersion;
    QDateTime tourLoadedAt;
    // New tours taken and refused at idle moments, with the last refusal.
    bool tourUpdatesWatched = false;
    qint32 tourUpdatesApplied = 0;
    qint32 tourUpdatesRefused = 0;
    QDateTime lastRefusalTime;
    QString lastRefusalFolder;
    QString lastRefusalReason;
};

// {"startTime": ..., "heartbeat": ..., "currentStop": 3 or null, "state": ...,
//  "errorCount": ..., "openErrorBoxes": ..., "lastError": null or {"time",
//  "stop", "file", "message"}, "tour": {"title", "folder", "version",
//  "loadedAt"}, "tourUpdates": {"applied", "refused", "lastRefused": null or
//  {"time", "folder", "reason"}}} with ISO times; "heartbeat", "tour" and
//  "tourUpdates" only when known.
QByteArray StatusJson(const KioskStatus &status);

// Where the status goes: `statusFile` when given; else in kiosk mode
// $RUNTIME_DIRECTORY/status.json (the first folder systemd names), else
// $XDG_RUNTIME_DIR/sonavia-player/status.json; else nowhere (empty).
QString StatusFilePath(bool kiosk, const QString &statusFile,
                       const std::function<QString(const char *name)> &environment);

class StatusFile
{
public:
    // Rewritten at least this often while the status is published.
    static constexpr qint64 kHeartbeatMs = 5000;

    // `now` gives the heartbeat's time; by default the current time.
    StatusFile(Clock &clock, QString path, std::function<QDateTime()> now = nullptr);

    // Takes the newest status; writes it now if the last write is a second
    // old or more, else a second after the last write. A status equal to the
    // one written last is written again only when that write is
    // kHeartbeatMs old. After a failed write the next publish tries again.
    void publish(const KioskStatus &status);

    const QString &path() const { return m_path; }
    qint32 writes() const { return m_writes; }
    // The reason of the last failed write; empty after a good one.
    const QString &failure() const { return m_failure; }

    // WriteFileWhole (platform/content/WholeFile.h).
    static QString writeWhole(const QString &path, const QByteArray &data);

private:
    void write();

    Clock &m_clock;
    QString m_path;
    std::function<QDateTime()> m_now;
    Timer m_timer;
    KioskStatus m_pending;
    // The last status written, without its heartbeat.
    QByteArray m_written;
    qint64 m_lastWriteMs = 0;
    bool m_everWritten = false;
    QString m_failure;
    qint32 m_writes = 0;
};
