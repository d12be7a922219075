/*
 * Wires the main window, the idle watch, the status file and the error listener together through
 * callbacks that capture this. In a kiosk the idle watch's look once a second also publishes the
 * status; otherwise a timer does so if there is a status file. Each publish builds a fresh status
 * from the controller, the open boxes and the error fields kept here. The destructor detaches the
 * callbacks held by the form and the error report.
 */
#include "kiosk/KioskSession.h"

#include "platform/ErrorReport.h"
#include "playback/StopController.h"
#include "ui/ErrorBox.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QCursor>

KioskSession::KioskSession(TForm1 &form, const PlayerOptions &options, const QString &statusPath,
                           ErrorBoxReport *errorBox, QDateTime startTime)
    : m_form(form)
    , m_kiosk(options.kiosk)
    , m_hideCursor(options.hideCursor)
    , m_errorBox(errorBox)
    , m_startTime(std::move(startTime))
{
    m_form.setKioskMode(m_kiosk);
    // Kiosks are mostly touch screens: the map gets its back control.
    if (m_kiosk)
        m_form.setMapBackControlShown(true);
    if (m_hideCursor)
        QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    if (m_kiosk && m_errorBox)
        m_errorBox->setSelfCloseMs(kErrorBoxSelfCloseMs);

    if (!statusPath.isEmpty())
        m_status = std::make_unique<StatusFile>(m_form.clock(), statusPath);

    if (m_kiosk) {
        m_idle = std::make_unique<IdleWatch>(
            m_form.clock(), options.idleTimeoutSeconds * 1000,
            [this] { return m_form.controller().playing(); },
            [this] { ErrorReport::guard([this] { m_form.ResetToStart(); }); });
        m_idle->onLook = [this] {
            publish();
        };
        m_form.onTourEnded = [this] {
            m_idle->noteTourEnded();
        };
        // The filter is installed only here, after m_idle is made, so eventFilter can use m_idle
        // without a null check.
        qApp->installEventFilter(this);
    } else if (m_status) {
        m_tick = std::make_unique<Timer>(m_form.clock(), 1000);
        m_tick->OnTimer = [this] {
            publish();
        };
        m_tick->setEnabled(true);
    }

    ErrorReport::setListener([this](const ErrorReport::Entry &entry) {
        ++m_errorCount;
        m_lastError.lastErrorTime = entry.time;
        m_lastError.lastErrorStop = entry.stop;
        m_lastError.lastErrorFile = entry.file;
        m_lastError.lastError = entry.message;
        publish();
    });
    // Publishes at once, without waiting a second for the first tick.
    publish();
}

KioskSession::~KioskSession()
{
    ErrorReport::setListener(nullptr);
    if (m_kiosk) {
        // The form is held by reference and may outlive the session, so it must not keep a
        // callback into it.
        m_form.onTourEnded = nullptr;
        m_form.setKioskMode(false);
    }
    if (m_kiosk && m_errorBox)
        m_errorBox->setSelfCloseMs(0);
    if (m_hideCursor)
        QApplication::restoreOverrideCursor();
}

KioskStatus KioskSession::status() const
{
    // m_lastError has only its error fields set; the lines below fill in the rest.
    KioskStatus s = m_lastError;
    s.startTime = m_startTime;
    s.errorCount = m_errorCount;
    s.openErrorBoxes = qint32(ErrorBoxReport::openBoxes().size());
    const StopController &c = m_form.controller();
    // The controller counts from 0 and uses a negative number for no stop: 2 becomes 3, -1 becomes
    // 0.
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
    if (m_status)
        m_status->publish(status());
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
