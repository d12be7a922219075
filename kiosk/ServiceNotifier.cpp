#include "kiosk/ServiceNotifier.h"

#include <systemd/sd-daemon.h>

ServiceNotifier::ServiceNotifier(Clock &clock, Send send, Environment environment)
    : m_clock(clock), m_send(std::move(send))
{
    if (!environment)
        environment = [](const char *name) {
            return qEnvironmentVariable(name);
        };
    m_active = !environment("NOTIFY_SOCKET").isEmpty();
    // WATCHDOG_PID names the unit's main process, the session that runs the
    // compositor and, inside it, the player: the limit is the unit's, and the
    // player is the one that answers for the event loop.
    bool ok = false;
    const qint64 usec = environment("WATCHDOG_USEC").toLongLong(&ok);
    if (m_active && ok && usec > 0)
        m_watchdogMs = std::max<qint64>(1, usec / 1000);
    if (!m_send) {
        m_send = [](const QByteArray &message) {
            sd_notify(0, message.constData());
        };
    }
}

ServiceNotifier::~ServiceNotifier() = default;

void ServiceNotifier::send(const QByteArray &message)
{
    if (m_active)
        m_send(message);
}

void ServiceNotifier::readyWhenTheLoopTurns()
{
    if (!m_active || m_ready || m_readyTimer)
        return;
    // A timer of our clock runs through whichever event loop turns first:
    // the application's, or that of an error box shown during start-up.
    m_readyTimer = std::make_unique<Timer>(m_clock, 1);
    m_readyTimer->OnTimer = [this] {
        m_readyTimer->setEnabled(false);
        m_ready = true;
        send(QByteArrayLiteral("READY=1"));
        if (m_watchdogMs > 0) {
            send(QByteArrayLiteral("WATCHDOG=1"));
            // Four keep-alives a period: one late turn of the loop is no miss.
            m_keepAlive = std::make_unique<Timer>(m_clock, quint32(std::max<qint64>(1, m_watchdogMs / 4)));
            m_keepAlive->OnTimer = [this] {
                send(QByteArrayLiteral("WATCHDOG=1"));
            };
            m_keepAlive->setEnabled(true);
        }
    };
    m_readyTimer->setEnabled(true);
}

void ServiceNotifier::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    send("STATUS=" + status.toUtf8());
}

void ServiceNotifier::stopping()
{
    send(QByteArrayLiteral("STOPPING=1"));
}
