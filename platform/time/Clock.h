// The time source of the presentation timers: real time on Qt's precise timers
// for the program, and a manual clock for tests, so a ten-minute tour runs in
// milliseconds and every tick comes exactly when it is due.
#pragma once

#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <vector>

class Clock
{
public:
    // One wake-up request: the callback runs once, through the event loop,
    // never before the deadline. A new deadline replaces the pending one.
    class Alarm
    {
    public:
        virtual ~Alarm() = default;
        virtual void setDeadline(qint64 deadlineMs) = 0;
        virtual void cancel() = 0;
    };

    virtual ~Clock() = default;

    // Milliseconds on a steady scale; only differences mean anything.
    virtual qint64 nowMs() const = 0;
    // The clock must outlive every alarm it made.
    virtual std::unique_ptr<Alarm> createAlarm(std::function<void()> onDue) = 0;
};

// Real time. Qt's precise timers never fire early but wake about 0.1% of the
// interval late, so an alarm aims at its deadline: it first wakes a little
// early and covers the last milliseconds with a short timer. An alarm runs its
// callback within a millisecond or two of its deadline unless the event loop
// is busy. Needs a running Qt event loop.
class RealClock : public Clock
{
public:
    RealClock();

    qint64 nowMs() const override;
    std::unique_ptr<Alarm> createAlarm(std::function<void()> onDue) override;

private:
    QElapsedTimer m_elapsed;
};

// Virtual time for tests: nothing happens until advance() moves time on.
class ManualClock : public Clock
{
public:
    explicit ManualClock(qint64 startMs = 0);
    ~ManualClock() override;

    qint64 nowMs() const override { return m_nowMs; }
    std::unique_ptr<Alarm> createAlarm(std::function<void()> onDue) override;

    // Moves time on by `ms`, running every alarm that comes due meanwhile in
    // deadline order (ties in the order the alarms were created), each with the
    // clock standing at its deadline. Callbacks may set, cancel, create and
    // destroy alarms, and whatever comes due by the end is run too.
    void advance(qint64 ms);
    // Moves time on without running anything, as an event loop busy elsewhere
    // would; the alarms that came due run at the next advance(), late.
    void stall(qint64 ms);

private:
    class ManualAlarm;

    std::vector<ManualAlarm *> m_alarms; // in creation order
    qint64 m_nowMs = 0;
    bool m_advancing = false;
};
