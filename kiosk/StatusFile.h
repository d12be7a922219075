// The kiosk's status for the museum's monitoring: one small JSON file, always
// whole (written to a temporary file and renamed over the old one), rewritten
// when something changed but at most once a second. Widget-free.
// May include platform/ only.
#pragma once

#include "platform/Clock.h"
#include "platform/Timer.h"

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
};

// {"startTime": ..., "currentStop": 3 or null, "state": ..., "errorCount": ...,
//  "openErrorBoxes": ..., "lastError": null or {"time", "stop", "file",
//  "message"}} with ISO times.
QByteArray StatusJson(const KioskStatus &status);

// Where the status goes: `statusFile` when given; else in kiosk mode
// $RUNTIME_DIRECTORY/status.json (the first folder systemd names), else
// $XDG_RUNTIME_DIR/sonavia-player/status.json; else nowhere (empty).
QString StatusFilePath(bool kiosk, const QString &statusFile,
                       const std::function<QString(const char *name)> &environment);

class StatusFile
{
public:
    StatusFile(Clock &clock, QString path);

    // Takes the newest status; writes it now if the last write is a second
    // old or more, else a second after the last write. Nothing is written for
    // a status equal to the one written last.
    void publish(const KioskStatus &status);

    const QString &path() const { return m_path; }
    qint32 writes() const { return m_writes; }

private:
    void write();

    Clock &m_clock;
    QString m_path;
    Timer m_timer;
    QByteArray m_pending;
    QByteArray m_written;
    qint64 m_lastWriteMs = 0;
    bool m_everWritten = false;
    bool m_failureReported = false;
    qint32 m_writes = 0;
};
