// What the player tells systemd when a unit of type notify runs it (the kiosk
// unit): that it is ready once its event loop turns, a short status line, and
// the watchdog's keep-alive from a timer of the GUI thread, so that a player
// whose event loop is stuck or stopped is ended and started again by the
// service manager. Nothing is sent outside such a unit. Widget-free.
// May include platform/ only.
#pragma once

#include "platform/time/Clock.h"
#include "platform/time/Timer.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class ServiceNotifier
{
public:
    using Send = std::function<void(const QByteArray &message)>;
    using Environment = std::function<QString(const char *name)>;

    // `send` (tests) replaces libsystemd's sd_notify; `environment` is read
    // once, for NOTIFY_SOCKET and WATCHDOG_USEC.
    explicit ServiceNotifier(Clock &clock, Send send = nullptr, Environment environment = nullptr);
    ~ServiceNotifier();

    // Whether a service manager listens.
    bool active() const { return m_active; }
    // The watchdog's time limit; 0 when the unit has none.
    qint64 watchdogMs() const { return m_watchdogMs; }

    // READY=1, once, on the event loop's first turn after the call; the
    // watchdog's keep-alives begin with it.
    void readyWhenTheLoopTurns();
    // STATUS=..., sent only when it changed.
    void setStatus(const QString &status);
    // STOPPING=1, before a planned end.
    void stopping();

private:
    void send(const QByteArray &message);

    Clock &m_clock;
    Send m_send;
    bool m_active = false;
    qint64 m_watchdogMs = 0;
    bool m_ready = false;
    QString m_status;
    std::unique_ptr<Timer> m_readyTimer;
    std::unique_ptr<Timer> m_keepAlive;
};
