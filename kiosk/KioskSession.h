// The kiosk mode of the player and its monitoring, wired to the main window:
// the staff-only exit, stops that cannot start passed over, the hidden
// pointer, the return to the start-up state after a visitor has gone, a cover
// that keeps failing reported once, the error boxes that close themselves,
// the status file with its heartbeat, the metrics for Prometheus, the service
// manager's readiness and watchdog, and the hand-over to an upgraded program
// at an idle moment. Made by the entry point in two steps: before the main
// window, so that an error of the tour's start-up is counted and written and
// the watchdog is fed while its box is open, and attached to the window once
// it is made, as the mode it runs in (Form1Mode.h). May include ui/.
#pragma once

#include "fleet/KioskMetrics.h"
#include "fleet/MetricsFile.h"
#include "kiosk/IdleWatch.h"
#include "kiosk/ProgramUpdate.h"
#include "kiosk/ServiceNotifier.h"
#include "kiosk/StatusFile.h"
#include "kiosk/TourUpdate.h"
#include "startup/CommandLine.h"
#include "ui/forms/Form1Mode.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>

class ErrorBoxReport;
class TForm1;

class KioskSession : public QObject, private Form1Mode
{
    Q_OBJECT

public:
    // How long an error box stays open in kiosk mode.
    static constexpr qint32 kErrorBoxSelfCloseMs = 15000;

    // Before the main window: the status, the error count and the service
    // manager's notifications, on `clock` (the one the window will use).
    // `statusPath` empty: no status file. The metrics go to
    // `options.metricsFile` as the entry point resolved it (MetricsFilePath);
    // empty: none. `errorBox` (may be null) is the error report whose boxes
    // close themselves in kiosk mode.
    KioskSession(Clock &clock, const PlayerOptions &options, const QString &statusPath,
                 ErrorBoxReport *errorBox, QDateTime startTime = QDateTime::currentDateTime(),
                 ServiceNotifier::Send notify = nullptr, ServiceNotifier::Environment environment = nullptr);
    // Both steps at once, for a window already made.
    KioskSession(TForm1 &form, const PlayerOptions &options, const QString &statusPath,
                 ErrorBoxReport *errorBox, QDateTime startTime = QDateTime::currentDateTime());
    ~KioskSession() override;

    // Takes the main window into the session: in kiosk mode the session is
    // the mode it runs in, and the idle watch starts.
    void attach(TForm1 &form);
    // Lets the window go before it is destroyed (for a new tour's window);
    // the status, the metrics and the watchdog go on.
    void detach();

    // In kiosk mode: watches `tourPath` (the tour folder as the kiosk was
    // told it, often a link) for a new tour at idle moments, checked with
    // `checker` (the program sonavia-tourcheck). A new tour without errors
    // ends the event loop at an idle moment, with takeTourToLoad() naming it.
    void watchTour(const QString &tourPath, const QString &checker);
    // The folder of the new tour to load next, once; empty: none.
    QString takeTourToLoad();
    const TourUpdate *tourUpdate() const { return m_tourUpdate.get(); }

    // What the status file says now.
    KioskStatus status() const;
    const IdleWatch *idleWatch() const { return m_idle.get(); }
    const StatusFile *statusFile() const { return m_status.get(); }
    // What the metrics say, and their file (null: none).
    const KioskMetrics &metrics() const { return m_metrics; }
    const MetricsFile *metricsFile() const { return m_metricsFile.get(); }
    const ServiceNotifier &notifier() const { return m_notifier; }

    // Where the program file is looked for a replacement (tests).
    void setProgramUpdate(ProgramUpdate update)
    {
        m_update = std::make_unique<ProgramUpdate>(std::move(update));
    }
    // Ends the program at an idle moment after its file was replaced; by
    // default QCoreApplication::exit(0).
    std::function<void()> onProgramReplaced;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The kiosk's answers to the main window. "Выход" and the window's close
    // command end the program only while the staff keys (Ctrl+Alt) are held.
    bool mayExitNow() const override;
    // Once the stop's error is reported, the tour goes on with the next stop
    // as at the end of a track, and the last one's failure ends the tour as
    // its end would.
    void stopCouldNotStart(qint32 index) override;
    // Once for a run of the same failure: nobody is there to read it again
    // at each return to the start.
    bool reportsRepeatedCoverFailure() const override { return false; }
    void passOverFailedStop();

    void publish();
    // The metrics take the state the status shows, and are written when due.
    void publishMetrics(const KioskStatus &status);
    void look();

    Clock &m_clock;
    TForm1 *m_form = nullptr;
    PlayerOptions m_options;
    ErrorBoxReport *m_errorBox;
    QDateTime m_startTime;
    qint32 m_errorCount = 0;
    KioskStatus m_lastError;
    ServiceNotifier m_notifier;
    std::unique_ptr<IdleWatch> m_idle;
    std::unique_ptr<StatusFile> m_status;
    KioskMetrics m_metrics;
    std::unique_ptr<MetricsFile> m_metricsFile;
    std::unique_ptr<ProgramUpdate> m_update;
    bool m_handedOver = false;
    std::unique_ptr<TourUpdate> m_tourUpdate;
    QString m_tourToLoad;
    qint32 m_tourUpdatesApplied = 0;
    // Looks once a second until the idle watch takes over (and always when
    // there is a status file but no kiosk).
    std::unique_ptr<Timer> m_tick;
    // Wakes on the next turn of the event loop after a stop failed to start.
    std::unique_ptr<Clock::Alarm> m_passOver;
    qint32 m_passOverStop = -1;
};
