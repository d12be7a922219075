#include "platform/time/Timer.h"

#include "platform/errors/ErrorReport.h"

#include <algorithm>

Timer::Timer(Clock &clock, quint32 intervalMs)
    : m_clock(clock), m_alarm(clock.createAlarm([this] { fire(); })), m_intervalMs(intervalMs)
{ }

Timer::~Timer() = default;

void Timer::setInterval(quint32 intervalMs)
{
    if (intervalMs == m_intervalMs)
        return;
    m_intervalMs = intervalMs;
    if (m_suspended) {
        m_keptMs = intervalMs != 0 ? qint64(intervalMs) : -1;
        return;
    }
    restartFrom(m_inTick ? m_tickDeadlineMs : m_clock.nowMs());
}

void Timer::setEnabled(bool enabled)
{
    if (m_suspended) {
        m_suspended = false;
        m_keptMs = -1;
    }
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Switching off ends the series of ticks; a later switch on begins a new
    // one at that moment, even inside this timer's own tick.
    m_inTick = false;
    restartFrom(m_clock.nowMs());
}

void Timer::suspend()
{
    if (!m_enabled)
        return;
    m_keptMs = m_counting ? std::max<qint64>(0, m_deadlineMs - m_clock.nowMs()) : -1;
    m_suspended = true;
    m_enabled = false;
    m_inTick = false;
    stopCountdown();
}

void Timer::resume(qint64 advanceMs)
{
    if (!m_suspended)
        return;
    const qint64 keptMs = m_keptMs < 0 ? -1 : std::max<qint64>(0, m_keptMs - advanceMs);
    m_suspended = false;
    m_keptMs = -1;
    m_enabled = true;
    if (m_intervalMs == 0 || keptMs < 0)
        return;
    m_deadlineMs = m_clock.nowMs() + keptMs;
    m_counting = true;
    m_alarm->setDeadline(m_deadlineMs);
}

void Timer::advance(qint64 ms)
{
    if (ms == 0)
        return;
    if (m_suspended) {
        if (m_keptMs >= 0)
            m_keptMs = std::max<qint64>(0, m_keptMs - ms);
        return;
    }
    if (!m_counting)
        return;
    if (m_inTick)
        m_tickDeadlineMs -= ms;
    // A deadline already past is kept as it is, not made now: the tick comes
    // at once and the repeats after it stay in step.
    m_deadlineMs -= ms;
    m_alarm->setDeadline(m_deadlineMs);
}

qint64 Timer::remainingMs() const
{
    if (m_suspended)
        return m_keptMs;
    if (!m_counting)
        return -1;
    return std::max<qint64>(0, m_deadlineMs - m_clock.nowMs());
}

qint64 Timer::overdueMs() const
{
    if (m_inTick)
        return std::max<qint64>(0, m_clock.nowMs() - m_tickDeadlineMs);
    if (!m_counting)
        return 0;
    return std::max<qint64>(0, m_clock.nowMs() - m_deadlineMs);
}

void Timer::restartFrom(qint64 startMs)
{
    stopCountdown();
    if (!m_enabled || m_intervalMs == 0)
        return;
    m_deadlineMs = startMs + qint64(m_intervalMs);
    m_counting = true;
    m_alarm->setDeadline(m_deadlineMs);
}

void Timer::stopCountdown()
{
    m_counting = false;
    m_alarm->cancel();
}

void Timer::fire()
{
    if (!m_counting)
        return;
    const qint64 nowMs = m_clock.nowMs();
    const qint64 tickDeadlineMs = m_deadlineMs;
    const qint64 intervalMs = m_intervalMs;
    // The next countdown begins at this tick's deadline; the ones that came due
    // while the loop was busy are folded into this tick.
    qint64 nextMs = tickDeadlineMs + intervalMs;
    if (nextMs <= nowMs)
        nextMs += ((nowMs - nextMs) / intervalMs + 1) * intervalMs;
    m_deadlineMs = nextMs;
    m_alarm->setDeadline(m_deadlineMs);

    // A modal error box shown from the handler runs a nested event loop in
    // which this timer may tick again; keep the outer tick's state.
    const bool outerInTick = m_inTick;
    const qint64 outerTickDeadlineMs = m_tickDeadlineMs;
    m_inTick = true;
    m_tickDeadlineMs = tickDeadlineMs;
    // The handler may replace OnTimer; run a copy.
    const std::function<void()> handler = OnTimer;
    if (handler)
        ErrorReport::guard(handler);
    m_inTick = outerInTick;
    m_tickDeadlineMs = outerTickDeadlineMs;
}
