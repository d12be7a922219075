// The timer contract the presentation relies on, in virtual time.
#include "platform/errors/Error.h"
#include "platform/errors/ErrorReport.h"
#include "platform/time/Clock.h"
#include "platform/time/Timer.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Keep clock before timer: members are built in this order, and the timer takes the clock when it
// is built. The handler captures this, so a rig must stay where it was created and not be copied.
// The timer starts disabled with an interval of 1000.
struct TimerRig
{
    ManualClock clock;
    Timer timer { clock };
    std::vector<qint64> ticks;
    std::function<void()> onTick;

    TimerRig()
    {
        timer.OnTimer = [this] {
            // Recorded before the script's own handler runs. Inside onTick, ticks.size() therefore
            // already counts the current tick, and the time stored does not include a stall made
            // there.
            ticks.push_back(clock.nowMs());
            // Most scripts set no handler, and calling an empty std::function would throw.
            if (onTick)
                onTick();
        };
    }
};

// A script drives a fresh rig, and ticks holds the virtual times in milliseconds, counted from
// zero, at which the handler must have run.
struct ContractCase
{
    const char *name;
    std::function<void(TimerRig &)> script;
    std::vector<qint64> ticks;
};

} // namespace

TEST(Timer, FollowsTheContract)
{
    const ContractCase cases[] = {
        { "created disabled, never ticks", [](TimerRig &r) { r.clock.advance(5000); }, {} },
        { "enabled, repeats at its interval",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(3500);
          },
          { 1000, 2000, 3000 } },
        { "the same interval again keeps the countdown",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(600);
              // At 600 the tick is due at 1000. Setting the value the timer already has must not
              // restart the countdown, or the tick would come at 1600.
              r.timer.setInterval(1000);
              r.clock.advance(1500);
          },
          { 1000, 2000 } },
        { "enabling an enabled timer keeps the countdown",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(600);
              // Likewise a second switch-on changes nothing; the tick is still due at 1000, inside
              // the 1100 that pass.
              r.timer.setEnabled(true);
              r.clock.advance(500);
          },
          { 1000 } },
        { "a new interval starts a full countdown at once",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(600);
              // A different value restarts the countdown from now: 600 + 500 = 1100, then 1600.
              r.timer.setInterval(500);
              r.clock.advance(1100);
          },
          { 1100, 1600 } },
        { "off and on again starts a full countdown",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(600);
              // Switching off discards the 400 that were left. Switched on at 2600, the timer
              // needs its full 1000 again and ticks at 3600, not at 3000.
              r.timer.setEnabled(false);
              r.clock.advance(2000);
              r.timer.setEnabled(true);
              r.clock.advance(1100);
          },
          { 3600 } },
        { "an interval set while disabled starts nothing",
          [](TimerRig &r) {
              r.timer.setInterval(300);
              r.clock.advance(1000);
              r.timer.setEnabled(true);
              r.clock.advance(700);
          },
          { 1300, 1600 } },
        { "interval 0 never ticks until given an interval",
          [](TimerRig &r) {
              // With interval 0 the timer is enabled but has no deadline. The later setInterval is
              // enough to start it, at 10000 + 200.
              r.timer.setInterval(0);
              r.timer.setEnabled(true);
              r.clock.advance(10000);
              r.timer.setInterval(200);
              r.clock.advance(450);
          },
          { 10200, 10400 } },
        { "ticks due while the loop was busy arrive as one",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              // stall moves the clock on without running ticks, like a busy event loop. The
              // deadlines 1000, 2000 and 3000 pass, one tick comes at 3500, and the repeats return
              // to the old grid at 4000.
              r.clock.stall(3500);
              r.clock.advance(1600);
          },
          { 3500, 4000, 5000 } },
        { "a slow handler does not make the repeats drift",
          [](TimerRig &r) {
              r.onTick = [&r] {
                  // The handler finishes at 1030, yet the next tick is due at 2000. Repeats count
                  // from the deadline, not from the end of the handler.
                  r.clock.stall(30);
              };
              r.timer.setEnabled(true);
              r.clock.advance(3500);
          },
          { 1000, 2000, 3000 } },
        { "a handler's new interval counts from its tick's deadline",
          [](TimerRig &r) {
              r.onTick = [&r] {
                  r.clock.stall(50);
                  // Set at 1050, but counted from the deadline at 1000, so the next tick comes at
                  // 1300. On later ticks the value is unchanged and the call has no effect.
                  r.timer.setInterval(300);
              };
              r.timer.setEnabled(true);
              r.clock.advance(2000);
          },
          { 1000, 1300, 1600, 1900 } },
        { "a handler's new interval already past comes at once, then in step",
          [](TimerRig &r) {
              r.onTick = [&r] {
                  if (r.ticks.size() == 1) {
                      r.clock.stall(80);
                      // Now 1080: counted from 1000 the next deadline would be 1050, which has
                      // passed. The tick comes at once at 1080, and the one after it is back on
                      // the grid of 50 at 1100.
                      r.timer.setInterval(50);
                  }
              };
              r.timer.setEnabled(true);
              r.clock.advance(1160);
          },
          { 1000, 1080, 1100, 1150 } },
        { "a handler that switches its timer off ends the ticks",
          [](TimerRig &r) {
              r.onTick = [&r] {
                  if (r.ticks.size() == 2)
                      r.timer.setEnabled(false);
              };
              r.timer.setEnabled(true);
              r.clock.advance(5000);
          },
          { 1000, 2000 } },
        { "off and on inside its own tick counts from that moment",
          [](TimerRig &r) {
              r.onTick = [&r] {
                  if (r.ticks.size() == 1) {
                      r.clock.stall(40);
                      // Unlike a new interval, off and on starts from the present moment: 1040 +
                      // 1000 = 2040.
                      r.timer.setEnabled(false);
                      r.timer.setEnabled(true);
                  }
              };
              r.timer.setEnabled(true);
              r.clock.advance(2100);
          },
          { 1000, 2040 } },
        { "resume goes on with the time left, then the interval",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(1400);
              // At 1400 the tick due at 2000 has 600 left. Those 600 are kept through the pause
              // and run from the resume at 6400, giving 7000; after that the normal interval
              // applies.
              r.timer.suspend();
              r.clock.advance(5000);
              r.timer.resume();
              r.clock.advance(1700);
          },
          { 1000, 7000, 8000 } },
        { "resume ahead takes time off what was left",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(400);
              r.timer.suspend();
              r.clock.advance(1000);
              // Of the 600 left, 150 are taken off: 1400 + 450 = 1850.
              r.timer.resume(150);
              r.clock.advance(1500);
          },
          { 1850, 2850 } },
        { "resume behind adds to what was left",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(400);
              r.timer.suspend();
              r.clock.advance(1000);
              // A negative amount lengthens the wait: 1400 + 600 + 100 = 2100.
              r.timer.resume(-100);
              r.clock.advance(1500);
          },
          { 2100 } },
        { "resume ahead by more than was left ticks at once",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(400);
              r.timer.suspend();
              r.clock.advance(1000);
              // 800 is more than the 600 left, so the tick comes at once, at 1400. The repeat
              // counts from that moment and not from the earlier time the sum would give, so it
              // comes at 2400.
              r.timer.resume(800);
              r.clock.advance(1500);
          },
          { 1400, 2400 } },
        { "suspending twice keeps the first time left",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(400);
              r.timer.suspend();
              r.clock.advance(300);
              // Already suspended with 600 left. Measuring again here would lose 300 of them and
              // bring the tick at 1300 instead of 1600.
              r.timer.suspend();
              r.clock.advance(300);
              r.timer.resume();
              r.clock.advance(700);
          },
          { 1600 } },
        { "resume leaves a running timer alone",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(600);
              r.timer.resume();
              r.clock.advance(1500);
          },
          { 1000, 2000 } },
        { "advance brings the next tick and its repeats earlier",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(300);
              // The deadline moves from 1000 to 800 and the repeats move with it, to 1800.
              r.timer.advance(200);
              r.clock.advance(1600);
          },
          { 800, 1800 } },
        { "advance by a negative amount puts them later",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(300);
              r.timer.advance(-150);
              r.clock.advance(2000);
          },
          { 1150, 2150 } },
        { "advance past now ticks at once and the repeats keep their step",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(900);
              // The deadline moves to 700, before the present 900. The tick comes at once, but the
              // repeats keep counting from 700, hence 1700 and 2700. This differs from resume with
              // too large an amount, which counts on from the late tick.
              r.timer.advance(300);
              r.clock.advance(1900);
          },
          { 900, 1700, 2700 } },
        { "advance in its own tick moves the base of a new interval",
          [](TimerRig &r) {
              r.onTick = [&r] {
                  if (r.ticks.size() == 1) {
                      // Inside the tick this moves the base from 1000 to 900. The new interval is
                      // then added to that base: 900 + 500 = 1400.
                      r.timer.advance(100);
                      r.timer.setInterval(500);
                  }
              };
              r.timer.setEnabled(true);
              r.clock.advance(2000);
          },
          { 1000, 1400, 1900 } },
        { "advance while suspended changes the time kept",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(400);
              r.timer.suspend();
              // While suspended there is no deadline to move, so the stored 600 become 350.
              // Resumed at 1400, the timer ticks at 1750.
              r.timer.advance(250);
              r.clock.advance(1000);
              r.timer.resume();
              r.clock.advance(1400);
          },
          { 1750, 2750 } },
        { "advance of a timer that is off does nothing",
          [](TimerRig &r) {
              r.timer.advance(500);
              r.clock.advance(200);
              r.timer.setEnabled(true);
              // The clock stops exactly at the deadline, 200 + 1000 = 1200, and the tick still
              // comes: the end of an advance is included.
              r.clock.advance(1000);
          },
          { 1200 } },
        { "resume does not switch on a timer that was off",
          [](TimerRig &r) {
              r.timer.suspend();
              r.timer.resume();
              r.clock.advance(3000);
          },
          {} },
        { "switching on a suspended timer starts a full countdown",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(900);
              r.timer.suspend();
              r.clock.advance(100);
              // This ends the suspension and drops the 100 that were left, so the countdown is
              // 1000 + 1000. The resume after it finds a running timer and leaves it alone.
              r.timer.setEnabled(true);
              r.timer.resume();
              r.clock.advance(1100);
          },
          { 2000 } },
        { "switching off a suspended timer forgets its time left",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(900);
              r.timer.suspend();
              // Ends the suspension as well, so the resume that follows has nothing to bring back.
              r.timer.setEnabled(false);
              r.timer.resume();
              r.clock.advance(3000);
          },
          {} },
        { "a new interval while suspended is kept in full",
          [](TimerRig &r) {
              r.timer.setEnabled(true);
              r.clock.advance(900);
              r.timer.suspend();
              // The 100 left belonged to the old interval and are replaced by the full 400: 1000 +
              // 400 = 1400.
              r.timer.setInterval(400);
              r.clock.advance(100);
              r.timer.resume();
              r.clock.advance(900);
          },
          { 1400, 1800 } },
        { "suspended in its own tick keeps a full interval",
          [](TimerRig &r) {
              r.onTick = [&r] {
                  r.timer.suspend();
              };
              r.timer.setEnabled(true);
              r.clock.advance(1500);
              // Removed before the resume, so that the tick at 2500 does not suspend the timer
              // again. That tick is a full 1000 after the resume at 1500, because the pause began
              // in the very tick that had just fallen due.
              r.onTick = nullptr;
              r.timer.resume();
              r.clock.advance(1000);
          },
          { 1000, 2500 } },
    };
    for (const ContractCase &c : cases) {
        SCOPED_TRACE(c.name);
        TimerRig rig;
        c.script(rig);
        EXPECT_EQ(rig.ticks, c.ticks);
    }
}

TEST(Timer, EnabledReadsFalseWhileSuspendedAndTimeLeftIsKept)
{
    ManualClock clock;
    Timer timer(clock, 15000);
    timer.setEnabled(true);
    clock.advance(5000);
    EXPECT_EQ(timer.remainingMs(), 10000);
    timer.suspend();
    EXPECT_FALSE(timer.Enabled());
    EXPECT_TRUE(timer.suspended());
    // Longer than the 10000 that are left, so a timer that kept counting in secret would have run
    // out here.
    clock.advance(30000);
    EXPECT_EQ(timer.remainingMs(), 10000);
    timer.resume();
    EXPECT_TRUE(timer.Enabled());
    EXPECT_FALSE(timer.suspended());
    EXPECT_EQ(timer.remainingMs(), 10000);
}

TEST(Timer, OverdueTellsHowLongTheLoopDidNotComeToADueTick)
{
    struct Case
    {
        const char *name;
        std::function<void(ManualClock &, Timer &)> script;
        qint64 outside; // after the script
        qint64 inTick; // seen by the last tick once the loop runs, -1 when none comes
    };
    const Case cases[] = {
        { "on time", [](ManualClock &c, Timer &) { c.advance(2500); }, 0, 0 },
        { "a loop that stood still past the deadline", [](ManualClock &c, Timer &) { c.stall(3300); }, 2300,
          2300 },
        { "ticks folded into one, late from the last deadline",
          [](ManualClock &c, Timer &) {
              // The clock ends at 5200. The delay is measured from the first deadline missed, at
              // 1000, which gives 4200, although those at 2000 to 5000 passed as well.
              c.advance(500);
              c.stall(4700);
          },
          4200, 4200 },
        { "a deadline brought before now",
          [](ManualClock &c, Timer &t) {
              c.advance(400);
              // The deadline moves from 1000 to 100 while the clock stands at 400, so the tick is
              // already 300 late.
              t.advance(900);
          },
          300, 300 },
        { "suspended",
          [](ManualClock &c, Timer &t) {
              c.stall(1500);
              t.suspend();
          },
          0, -1 },
        { "disabled",
          [](ManualClock &c, Timer &t) {
              c.stall(1500);
              t.setEnabled(false);
          },
          0, -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Timer timer(clock, 1000);
        std::vector<qint64> seen;
        timer.OnTimer = [&] {
            // Read inside the handler, so it tells how late the running tick is and not the state
            // of the next one.
            seen.push_back(timer.overdueMs());
        };
        timer.setEnabled(true);
        c.script(clock, timer);
        EXPECT_EQ(timer.overdueMs(), c.outside);
        // Moves no time; it only lets the loop deliver a tick that is already due, so the delay
        // seen there equals the one measured outside.
        clock.advance(0);
        if (c.inTick < 0) {
            EXPECT_TRUE(seen.empty());
        } else {
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.back(), c.inTick);
        }
        EXPECT_EQ(timer.overdueMs(), 0) << "the repeat after a late tick is not due yet";
    }
}

TEST(Timer, ErrorInTickIsReportedAndTimerKeepsRunning)
{
    RecordingReport report;
    // The current report is shared by the whole process and points to a local object here. It is
    // set back to null before that object goes out of scope.
    ErrorReport::setCurrent(&report);
    TimerRig rig;
    rig.onTick = [] {
        throw Error::cannotOpenFile(QStringLiteral("Images\\gone.jpg"));
    };
    rig.timer.setEnabled(true);
    rig.clock.advance(2000);
    ErrorReport::setCurrent(nullptr);
    // The rig notes a tick before it calls the handler that throws, so both ticks are listed even
    // though neither handler finished.
    EXPECT_EQ(rig.ticks, (std::vector<qint64> { 1000, 2000 }));
    EXPECT_EQ(report.messages(), QStringList(2, QStringLiteral("Cannot open file Images\\gone.jpg.")));
    EXPECT_TRUE(rig.timer.Enabled());
}

TEST(ManualClock, DueTicksRunInDeadlineOrderTiesInCreationOrder)
{
    ManualClock clock;
    std::vector<QString> log;
    // Created in the order first, second, third but enabled in reverse below. At 300 and 600
    // several are due together, and the log shows that creation, not enabling, decides the order.
    Timer first(clock, 300);
    Timer second(clock, 200);
    Timer third(clock, 300);
    first.OnTimer = [&] {
        log.push_back(QStringLiteral("first %1").arg(clock.nowMs()));
    };
    second.OnTimer = [&] {
        log.push_back(QStringLiteral("second %1").arg(clock.nowMs()));
    };
    third.OnTimer = [&] {
        log.push_back(QStringLiteral("third %1").arg(clock.nowMs()));
    };
    third.setEnabled(true);
    second.setEnabled(true);
    first.setEnabled(true);
    clock.advance(600);
    EXPECT_EQ(log,
              (std::vector<QString> { QStringLiteral("second 200"), QStringLiteral("first 300"),
                                      QStringLiteral("third 300"), QStringLiteral("second 400"),
                                      QStringLiteral("first 600"), QStringLiteral("second 600"),
                                      QStringLiteral("third 600") }));
}

TEST(ManualClock, HandlersMayChangeOtherTimersDuringAnAdvance)
{
    ManualClock clock;
    std::vector<QString> log;
    // Created before driven, so its handler runs first when both are due at 1000. Swapping the two
    // declarations would let driven tick at 1000 as well.
    Timer driver(clock, 1000);
    Timer driven(clock, 1000);
    driver.OnTimer = [&] {
        log.push_back(QStringLiteral("driver %1").arg(clock.nowMs()));
        // Due at the same moment, but switched off before its turn.
        driven.setEnabled(false);
        // The new countdown starts at 1000, the time of the driver's tick, so driven runs at 1250
        // and 1500. The clock therefore has to look up the next due timer again after each handler
        // instead of working through a list made earlier.
        driven.setInterval(250);
        driven.setEnabled(true);
    };
    driven.OnTimer = [&] {
        log.push_back(QStringLiteral("driven %1").arg(clock.nowMs()));
    };
    driver.setEnabled(true);
    driven.setEnabled(true);
    clock.advance(1600);
    EXPECT_EQ(log,
              (std::vector<QString> { QStringLiteral("driver 1000"), QStringLiteral("driven 1250"),
                                      QStringLiteral("driven 1500") }));
}

TEST(RealClock, AlarmNeverRunsBeforeItsDeadline)
{
    RealClock clock;
    QEventLoop loop;
    qint64 ranAtMs = -1;
    auto alarm = clock.createAlarm([&] {
        ranAtMs = clock.nowMs();
        loop.quit();
    });
    // The deadline is a point on the clock's own scale, not a duration, so it can be compared
    // directly with the time the alarm notes.
    const qint64 deadlineMs = clock.nowMs() + 80;
    alarm->setDeadline(deadlineMs);
    // Ends the loop if the alarm does not come, so the test fails instead of hanging; ranAtMs then
    // still holds -1.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    // Only the lower limit is checked, since a busy machine may run the alarm late.
    EXPECT_GE(ranAtMs, deadlineMs);
}

TEST(RealClock, TimerRepeatsThroughTheEventLoop)
{
    RealClock clock;
    QEventLoop loop;
    Timer timer(clock, 20);
    int ticks = 0;
    timer.OnTimer = [&] {
        if (++ticks == 3) {
            // Switched off before the loop is told to quit, so no fourth tick can raise the count
            // and the exact comparison below holds.
            timer.setEnabled(false);
            loop.quit();
        }
    };
    timer.setEnabled(true);
    // A way out if the ticks stop coming: the loop ends after ten seconds with a count below
    // three.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(ticks, 3);
}
