/*
 * Implements two clocks behind one interface: one measures real time, the other holds a number
 * that its caller moves. A real alarm keeps its deadline and starts a timer; each wake either aims
 * again or runs the callback once. A manual alarm enters itself in its clock's list and waits
 * there until advance() picks it. Both kinds refer back to their clock, even in the manual alarm's
 * destructor, so the clock has to live longer.
 */
#include "platform/time/Clock.h"

#include <QTimer>

#include <algorithm>

namespace {

// Up to this much time left, an alarm waits the rest in one short timer.
constexpr qint64 kShortWaitMs = 30;

class RealAlarm : public Clock::Alarm
{
public:
    RealAlarm(const RealClock &clock, std::function<void()> onDue) : m_clock(clock), m_onDue(std::move(onDue))
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { wake(); });
    }

    void setDeadline(qint64 deadlineMs) override
    {
        m_deadlineMs = deadlineMs;
        m_armed = true;
        aim();
    }

    void cancel() override
    {
        m_armed = false;
        m_timer.stop();
    }

private:
    void aim()
    {
        const qint64 leftMs = std::max<qint64>(0, m_deadlineMs - m_clock.nowMs());
        // A long wait ends early by more than the timer's lateness, so that the
        // short wait after it lands on the deadline.
        const qint64 waitMs = leftMs <= kShortWaitMs ? leftMs : leftMs - leftMs / 500 - 5;
        // With 60000 ms left the wait is 60000 - 120 - 5 = 59875 ms; wake() then aims again at
        // what remains, until 30 ms or less are waited whole.
        m_timer.start(std::chrono::milliseconds(waitMs));
    }

    void wake()
    {
        if (!m_armed)
            return;
        if (m_clock.nowMs() < m_deadlineMs) {
            aim();
            return;
        }
        // Disarmed before the callback, so that a deadline the callback sets stays armed.
        m_armed = false;
        // The callback may destroy this alarm; run a copy.
        const std::function<void()> onDue = m_onDue;
        onDue();
    }

    const RealClock &m_clock;
    std::function<void()> m_onDue;
    QTimer m_timer;
    qint64 m_deadlineMs = 0;
    bool m_armed = false;
};

} // namespace

RealClock::RealClock()
{
    m_elapsed.start();
}

qint64 RealClock::nowMs() const
{
    return m_elapsed.elapsed();
}

std::unique_ptr<Clock::Alarm> RealClock::createAlarm(std::function<void()> onDue)
{
    return std::make_unique<RealAlarm>(*this, std::move(onDue));
}

class ManualClock::ManualAlarm : public Clock::Alarm
{
public:
    ManualAlarm(ManualClock &clock, std::function<void()> onDue) : m_clock(clock), m_onDue(std::move(onDue))
    {
        m_clock.m_alarms.push_back(this);
    }

    ~ManualAlarm() override
    {
        auto &alarms = m_clock.m_alarms;
        alarms.erase(std::remove(alarms.begin(), alarms.end(), this), alarms.end());
    }

    void setDeadline(qint64 deadlineMs) override
    {
        m_deadlineMs = deadlineMs;
        m_armed = true;
    }

    void cancel() override { m_armed = false; }

    ManualClock &m_clock;
    std::function<void()> m_onDue;
    qint64 m_deadlineMs = 0;
    bool m_armed = false;
};

ManualClock::ManualClock(qint64 startMs) : m_nowMs(startMs)
{ }

ManualClock::~ManualClock() = default;

std::unique_ptr<Clock::Alarm> ManualClock::createAlarm(std::function<void()> onDue)
{
    return std::make_unique<ManualAlarm>(*this, std::move(onDue));
}

void ManualClock::advance(qint64 ms)
{
    // A callback that advances the clock would run alarms out of order.
    Q_ASSERT(!m_advancing);
    m_advancing = true;
    const qint64 targetMs = m_nowMs + std::max<qint64>(0, ms);
    // The list is searched afresh after each callback, which may have added, removed or rearmed
    // alarms.
    for (;;) {
        ManualAlarm *next = nullptr;
        for (ManualAlarm *alarm : m_alarms) {
            // The strict comparison leaves a tie to the alarm created first; the larger of the two
            // times takes in what came due when a callback stalled the clock.
            if (alarm->m_armed && alarm->m_deadlineMs <= std::max(targetMs, m_nowMs)
                && (!next || alarm->m_deadlineMs < next->m_deadlineMs))
                next = alarm;
        }
        if (!next)
            break;
        // After a stall the deadline may lie behind the present time; the clock then stays where
        // it is.
        m_nowMs = std::max(m_nowMs, next->m_deadlineMs);
        next->m_armed = false;
        const std::function<void()> onDue = next->m_onDue;
        onDue();
    }
    m_nowMs = std::max(m_nowMs, targetMs);
    m_advancing = false;
}

void ManualClock::stall(qint64 ms)
{
    m_nowMs += std::max<qint64>(0, ms);
}
