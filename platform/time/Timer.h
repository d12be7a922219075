// The presentation timers: a repeating tick at a fixed interval on an injected
// clock, with the exact behaviour the playback controller relies on.
//
// Contract:
// - Setting Interval or Enabled to the value it already has does nothing: a
//   running countdown goes on.
// - Any other change cancels the pending countdown; then, if the timer is
//   enabled and its interval is not 0, a full countdown starts at that moment.
// - When a countdown elapses OnTimer runs and the next countdown of the same
//   interval begins; the timer repeats until disabled. With interval 0 it
//   never ticks, whatever Enabled says.
// - Repeats are timed from the deadline, not from when the tick ran, so late
//   ticks do not add up. A tick handler that changes its own timer's interval
//   times the next tick from the current tick's deadline; one that disables
//   its own timer and enables it again starts afresh from that moment.
// - Ticks that come due while the event loop is busy arrive as one; callers
//   must not count ticks to measure time.
// - An error escaping OnTimer is reported (ErrorReport::guard) and the timer
//   keeps running.
// - suspend() switches a running timer off keeping the time left of its
//   countdown; resume() switches it on again with that time left, then the
//   normal interval. Enabled reads false while suspended. Both do nothing to
//   a timer that is not enabled or not suspended respectively. A change of
//   Interval while suspended makes the kept time the full new interval;
//   setting Enabled (to either value) while suspended forgets the kept time.
// - resume(advanceMs) takes `advanceMs` off the time left (a negative value
//   adds to it; never below 0, so an overdue tick comes at once), for a caller
//   that lines several timers up with another clock.
// - advance(ms) brings the pending tick of a running timer `ms` earlier (a
//   negative value puts it later) and the series of repeats with it: a tick
//   brought before now comes at once, and the repeats after it keep their
//   step. On a suspended timer it changes the time kept the same way (never
//   below 0). Inside the timer's own tick the tick's deadline moves too, so an
//   Interval set afterwards counts from the moved deadline.
// - overdueMs() tells a caller that lines timers up with another clock how
//   long the event loop did not come to a tick that was due.
// A timer must not be destroyed from its own tick.
#pragma once

#include "platform/time/Clock.h"

#include <functional>
#include <memory>

class Timer
{
public:
    explicit Timer(Clock &clock, quint32 intervalMs = 1000);
    ~Timer();
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    quint32 Interval() const { return m_intervalMs; }
    void setInterval(quint32 intervalMs);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    void suspend();
    void resume(qint64 advanceMs = 0);
    void advance(qint64 ms);
    bool suspended() const { return m_suspended; }

    // Milliseconds until the next tick; while suspended, the time kept; -1
    // when no countdown is running or kept.
    qint64 remainingMs() const;
    // Inside OnTimer: how long after its deadline (as advance() left it) the
    // tick runs. Otherwise: how long ago a running countdown ran out whose
    // tick has not come yet. 0 when on time, suspended or disabled.
    qint64 overdueMs() const;

    std::function<void()> OnTimer;

private:
    void restartFrom(qint64 startMs);
    void stopCountdown();
    void fire();

    Clock &m_clock;
    std::unique_ptr<Clock::Alarm> m_alarm;
    quint32 m_intervalMs = 1000;
    bool m_enabled = false;
    bool m_counting = false;
    qint64 m_deadlineMs = 0;
    bool m_suspended = false;
    qint64 m_keptMs = -1;
    // While OnTimer runs: the deadline of that tick, the base for a new interval.
    bool m_inTick = false;
    qint64 m_tickDeadlineMs = 0;
};
