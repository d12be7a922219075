#include "kiosk/KioskSession.h"

#include "catalogue/Catalogue.h"
#include "kiosk/StaffKeys.h"
#include "platform/errors/ErrorReport.h"
#include "playback/StopController.h"
#include "ui/forms/ErrorBox.h"
#include "ui/forms/Unit1.h"

#include <QApplication>
#include <QCursor>

#include <cstdio>
#include <utility>

KioskSession::KioskSession(Clock &clock, const PlayerOptions &options, const QString &statusPath,
                           ErrorBoxReport *errorBox, QDateTime startTime, ServiceNotifier::Send notify,
                           ServiceNotifier::Environment environment)
    : m_clock(clock)
    , m_options(options)
    , m_errorBox(errorBox)
    , m_startTime(std::move(startTime))
    , m_notifier(clock, std::move(notify), std::move(environment))
{
    if (m_options.hideCursor)
        QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    if (m_options.kiosk && m_errorBox)
        m_errorBox->setSelfCloseMs(kErrorBoxSelfCloseMs);
    if (!statusPath.isEmpty())
        m_status = std::make_unique<StatusFile>(m_clock, statusPath);
    m_metrics.setStartTime(m_startTime);
    if (!m_options.metricsFile.isEmpty())
        m_metricsFile = std::make_unique<MetricsFile>(m_clock, m_options.metricsFile);
    if (m_options.kiosk)
        m_update = std::make_unique<ProgramUpdate>();

    if (m_status || m_metricsFile || m_notifier.active()) {
        m_tick = std::make_unique<Timer>(m_clock, 1000);
        m_tick->OnTimer = [this] {
            look();
        };
        m_tick->setEnabled(true);
    }

    ErrorReport::setListener([this](const ErrorReport::Entry &entry) {
        ++m_errorCount;
        m_lastError.lastErrorTime = entry.time;
        m_lastError.lastErrorStop = entry.stop;
        m_lastError.lastErrorFile = entry.file;
        m_lastError.lastError = entry.message;
        m_metrics.errorShown(entry.file, entry.message);
        publish();
    });
    m_notifier.readyWhenTheLoopTurns();
    publish();
}

KioskSession::KioskSession(TForm1 &form, const PlayerOptions &options, const QString &statusPath,
                           ErrorBoxReport *errorBox, QDateTime startTime)
    : KioskSession(form.clock(), options, statusPath, errorBox, std::move(startTime))
{
    attach(form);
}

void KioskSession::attach(TForm1 &form)
{
    m_form = &form;
    m_form->setMode(m_options.kiosk ? this : nullptr);
    if (m_tourUpdate && !m_tourUpdate->ready().folder.isEmpty())
        m_tourUpdate->setLoaded(m_tourUpdate->ready(), QDateTime::currentDateTime());
    // The catalogue has been read (or has failed) while the window was made.
    m_metrics.setTourInfo(
        { tourTitle, m_tourUpdate ? m_tourUpdate->loaded().version : QString(), QString() });
    m_metrics.setStopCount(UsableStopCount());
    if (m_metricsFile) {
        m_form->onStopStarted = [this](qint32 index) {
            m_metrics.stopStarted(index + 1);
            // Its track plays from now, whatever the countdowns, which are
            // armed later in the start, say yet.
            m_metrics.setPlayback(KioskState::Playing, index + 1, m_clock.nowMs());
            m_metricsFile->update(m_metrics);
        };
        m_form->onTrackEnded = [this](qint32 index) {
            m_metrics.stopEnded(index + 1, true);
        };
        m_form->onMapShown = [this] {
            m_metrics.mapOpened();
        };
        m_form->onPlaybackShown = [this] {
            publishMetrics(status());
        };
    }
    if (m_options.kiosk) {
        m_passOver = m_clock.createAlarm([this] { passOverFailedStop(); });
        // Kiosks are mostly touch screens: the map gets its back control.
        m_form->setMapBackControlShown(true);
        m_idle = std::make_unique<IdleWatch>(
            m_clock, m_options.idleTimeoutSeconds * 1000, [this] { return m_form->controller().playing(); },
            [this] { ErrorReport::guard([this] { m_form->ResetToStart(); }); });
        m_idle->onLook = [this] {
            look();
        };
        m_form->onTourEnded = [this] {
            m_idle->noteTourEnded();
            publishMetrics(status());
        };
        qApp->installEventFilter(this);
        // The idle watch looks once a second from now on.
        m_tick.reset();
    }
    publish();
}

void KioskSession::detach()
{
    if (!m_form)
        return;
    m_form->onStopStarted = nullptr;
    m_form->onTrackEnded = nullptr;
    m_form->onMapShown = nullptr;
    m_form->onPlaybackShown = nullptr;
    if (m_options.kiosk) {
        m_form->onTourEnded = nullptr;
        m_form->setMode(nullptr);
        qApp->removeEventFilter(this);
        m_idle.reset();
        m_passOver.reset();
    }
    m_form = nullptr;
    // The status and the watchdog go on meanwhile.
    if (!m_tick && (m_status || m_metricsFile || m_notifier.active())) {
        m_tick = std::make_unique<Timer>(m_clock, 1000);
        m_tick->OnTimer = [this] {
            look();
        };
        m_tick->setEnabled(true);
    }
}

void KioskSession::watchTour(const QString &tourPath, const QString &checker)
{
    if (!m_options.kiosk)
        return;
    m_tourUpdate = std::make_unique<TourUpdate>(m_clock, tourPath, checker);
    m_tourUpdate->onRefused = [this](const TourUpdate::Fingerprint &, const QString &) {
        m_metrics.tourUpdateRefused();
        publish();
    };
}

QString KioskSession::takeTourToLoad()
{
    return std::exchange(m_tourToLoad, QString());
}

KioskSession::~KioskSession()
{
    ErrorReport::setListener(nullptr);
    detach();
    // A planned end: the monitoring sees a kiosk that no longer runs.
    if (m_metricsFile)
        m_metricsFile->withdraw();
    if (m_options.kiosk && m_errorBox)
        m_errorBox->setSelfCloseMs(0);
    if (m_options.hideCursor)
        QApplication::restoreOverrideCursor();
}

bool KioskSession::mayExitNow() const
{
    return KioskStaffKeysHeld();
}

void KioskSession::stopCouldNotStart(qint32 index)
{
    // Once the error is reported: the next turn of the event loop.
    m_passOverStop = index;
    m_passOver->setDeadline(m_clock.nowMs());
}

void KioskSession::passOverFailedStop()
{
    // Unless a stop chosen since, or a reset, has taken the failed one's place.
    if (m_form->controller().currentStop() != m_passOverStop)
        return;
    // As at the end of its track: the next stop starts, or after the last
    // one the tour ends. Each stop is tried once on the way, so a tour that
    // is broken throughout ends after one pass.
    ErrorReport::guard([this] { m_form->timerForEndTimer(m_form->timerForEnd); });
    m_form->showPausedState();
}

KioskStatus KioskSession::status() const
{
    KioskStatus s = m_lastError;
    s.startTime = m_startTime;
    s.errorCount = m_errorCount;
    s.openErrorBoxes = qint32(ErrorBoxReport::openBoxes().size());
    s.state = QStringLiteral("waiting");
    s.tourTitle = tourTitle;
    if (m_tourUpdate) {
        s.tourFolder = m_tourUpdate->loaded().folder;
        s.tourVersion = m_tourUpdate->loaded().version;
        s.tourLoadedAt = m_tourUpdate->loadedAt();
        s.tourUpdatesWatched = true;
        s.tourUpdatesApplied = m_tourUpdatesApplied;
        s.tourUpdatesRefused = m_tourUpdate->refused();
        s.lastRefusalTime = m_tourUpdate->lastRefusalTime();
        s.lastRefusalFolder = m_tourUpdate->lastRefused().folder;
        s.lastRefusalReason = m_tourUpdate->lastRefusalReason();
    }
    if (!m_form)
        return s;
    const StopController &c = m_form->controller();
    s.currentStop = c.currentStop() >= 0 ? c.currentStop() + 1 : 0;
    if (c.currentStop() < 0)
        s.state = QStringLiteral("waiting");
    else if (c.playing())
        s.state = QStringLiteral("playing");
    else if (c.paused())
        s.state = QStringLiteral("paused");
    else
        s.state = QStringLiteral("stopped");
    return s;
}

void KioskSession::publish()
{
    const KioskStatus s = status();
    if (m_status)
        m_status->publish(s);
    publishMetrics(s);
    if (s.currentStop > 0)
        m_notifier.setStatus(QStringLiteral("%1, stop %2").arg(s.state).arg(s.currentStop));
    else
        m_notifier.setStatus(s.state);
}

void KioskSession::publishMetrics(const KioskStatus &status)
{
    if (!m_metricsFile)
        return;
    m_metrics.setOpenErrorBoxes(status.openErrorBoxes);
    m_metrics.setPlayback(KioskStateNamed(status.state), status.currentStop, m_clock.nowMs());
    m_metricsFile->update(m_metrics);
}

void KioskSession::look()
{
    publish();
    // An idle moment: nobody has used the kiosk since it was last back in its
    // start-up state, and nothing plays. A visitor's stop is never cut short.
    if (m_handedOver || !m_idle || !m_form || !m_idle->atStart() || m_form->controller().playing())
        return;
    if (m_tourUpdate) {
        m_tourUpdate->look();
        if (!m_tourUpdate->ready().folder.isEmpty() && m_tourToLoad.isEmpty()) {
            // Loaded as a fresh start-up loads it, by the entry point, once
            // the event loop has returned.
            m_tourToLoad = m_tourUpdate->ready().folder;
            ++m_tourUpdatesApplied;
            m_metrics.tourUpdateApplied();
            std::fputs(
                qPrintable(QStringLiteral("sonavia-player: taking the new tour at %1 at this idle moment.\n")
                               .arg(m_tourToLoad)),
                stderr);
            QCoreApplication::exit(0);
            return;
        }
    }
    if (!m_update || !m_update->replaced())
        return;
    m_handedOver = true;
    std::fputs(
        qPrintable(QStringLiteral("sonavia-player: the program file %1 was replaced; ending at this idle "
                                  "moment for the new version to start.\n")
                       .arg(m_update->installed())),
        stderr);
    m_notifier.stopping();
    if (onProgramReplaced)
        onProgramReplaced();
    else
        // Not quit(): that asks the windows to close first, and a kiosk's
        // main window refuses a close without the staff keys.
        QCoreApplication::exit(0);
}

bool KioskSession::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        break;
    case QEvent::MouseMove:
        // Only the pointer the visitor moves, not the moves Qt makes up when
        // what lies under a still pointer changes.
        if (!event->spontaneous())
            return false;
        break;
    default:
        return false;
    }
    Q_UNUSED(watched);
    m_idle->noteInput();
    // False lets the event go on to its receiver; the filter only observes.
    return false;
}
