// The kiosk mode of the player and its monitoring, wired to the main window:
// the staff-only exit, the hidden pointer, the return to the start-up state
// after a visitor has gone, the error boxes that close themselves, and the
// status file. Made by the entry point after the windows; may include ui/.
#pragma once

#include "kiosk/IdleWatch.h"
#include "kiosk/StatusFile.h"
#include "startup/CommandLine.h"

#include <QDateTime>
#include <QObject>

#include <memory>

class ErrorBoxReport;
class TForm1;

class KioskSession : public QObject
{
    Q_OBJECT

public:
    // How long an error box stays open in kiosk mode.
    static constexpr qint32 kErrorBoxSelfCloseMs = 15000;

    // `statusPath` empty: no status file. `errorBox` (may be null) is the
    // error report whose boxes close themselves in kiosk mode.
    KioskSession(TForm1 &form, const PlayerOptions &options, const QString &statusPath,
                 ErrorBoxReport *errorBox, QDateTime startTime = QDateTime::currentDateTime());
    ~KioskSession() override;

    // What the status file says now.
    KioskStatus status() const;
    const IdleWatch *idleWatch() const { return m_idle.get(); }
    const StatusFile *statusFile() const { return m_status.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void publish();

    TForm1 &m_form;
    bool m_kiosk;
    bool m_hideCursor;
    ErrorBoxReport *m_errorBox;
    QDateTime m_startTime;
    qint32 m_errorCount = 0;
    KioskStatus m_lastError;
    std::unique_ptr<IdleWatch> m_idle;
    std::unique_ptr<StatusFile> m_status;
    // Looks once a second when there is a status file but no kiosk.
    std::unique_ptr<Timer> m_tick;
};
