// The stop controller and the presentation timers in virtual time: the start
// sequence, pause and resume, stepping, the advance at the end of a track, the
// slide schedule and the pace of text and gauge, with a screen and a media
// player that record what they are asked and when.
#include "catalogue/Catalogue.h"
#include "catalogue/StopFileNames.h"
#include "platform/errors/Error.h"
#include "platform/errors/ErrorReport.h"
#include "platform/time/Clock.h"
#include "playback/StopController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using Mode = MediaPlayer::Mode;

namespace {

// A track plays on the test clock: its position is the time played since Play.
class ClockedPlayer : public MediaPlayer
{
public:
    // The clock is held by reference, so it has to outlive the player. The player has no timer of
    // its own: position and end of track are worked out from the clock whenever somebody asks.
    explicit ClockedPlayer(const Clock &clock) : m_clock(clock) { }

    // The value is the length in milliseconds. A test makes a track fail to open by erasing its
    // entry, since Open throws for a name it does not find here.
    std::map<QString, qint32> lengths; // the files that open, by built name
    // A device's buffering: the sound already handed over plays on for this
    // long after Pause, and each Play is heard only this much later.
    qint64 playOutMs = 0;
    qint64 startDelayMs = 0;
    // The audio's pace against the test clock in thousandths: 1010 runs 1 %
    // fast; 0 never moves, as a device that reports no position.
    qint64 pacePermille = 1000;
    // A call is logged before its outcome is known, so an Open that throws is in the list too.
    // Tests compare the whole list to prove that a resume is a Play without another Open.
    QStringList calls;
    // Where the track stood each time Open closed it.
    std::vector<qint64> closedAtMs;
    qint32 outputChecks = 0;

    // The sound device goes now, and the sound stops where it stands; the
    // player finds out at its next checkOutput().
    void loseDevice()
    {
        // The position has to be read first. Once m_soundStopped is set, positionMs() returns the
        // stored m_positionMs, which for a playing track is still the place where the last Play
        // began. A track started at 0 and lost after 12345 ms would then stand at 0 instead of
        // 12345.
        m_positionMs = positionMs();
        m_soundStopped = true;
        m_deviceGone = true;
    }
    // The next checkOutput() opens the device, and the sound goes on.
    void deviceBack() { m_deviceGone = false; }
    // The whole process stops for `ms` of the clock, its sound with it but
    // for the `playedMs` the device still had.
    void freeze(qint64 ms, qint64 playedMs = 0) { m_startMs += ms - playedMs; }

    // Returns true while the sound is held. A loss takes two steps: the first check after
    // loseDevice() turns the silence into m_lost, and a later check reopens the device once
    // deviceBack() was called. Even a device that came back before anyone looked is thus reported
    // lost once.
    bool checkOutput() override
    {
        ++outputChecks;
        if (m_lost && !m_deviceGone) {
            m_lost = m_soundStopped = false;
            // m_positionMs still holds where the sound stopped, so moving the start to now leaves
            // the time away out of the count. Lost at 10000 and reopened at clock time 16000
            // without a start delay, the track stands at 10500 when the clock shows 16500.
            m_startMs = m_clock.nowMs() + startDelayMs;
        } else if (m_soundStopped) {
            m_lost = true;
        }
        return m_lost;
    }

    // Opening closes the old track first, whether or not the new file exists. The flags of the
    // sound device are left as they are, so a track opened while the device is away stays at its
    // start until a check reopens it.
    void Open() override
    {
        calls << QStringLiteral("Open ") + FileName;
        // This has to come before the resets below, because positionMs() is computed from the
        // mode, length and start that they wipe. The first Open has nothing to close and adds no
        // entry, so a tour of two stops leaves one.
        if (m_mode != Mode::NotOpen)
            closedAtMs.push_back(positionMs());
        // Resetting before the lookup means a failed Open leaves the player at NotOpen with length
        // 0 and not on the old track. The missing audio case further down depends on this.
        m_mode = Mode::NotOpen;
        m_lengthMs = 0;
        m_positionMs = 0;
        const auto found = lengths.find(FileName);
        if (found == lengths.end())
            throw Error(QStringLiteral("Cannot play %1").arg(FileName));
        m_lengthMs = found->second;
        m_mode = Mode::Stopped;
    }

    void Play() override
    {
        calls << QStringLiteral("Play");
        start();
    }

    // Works as a toggle: a second Pause resumes the track through start(). It throws with no track
    // open, so the cases that press stop without one also show that the controller does not get
    // here.
    void Pause() override
    {
        calls << QStringLiteral("Pause");
        // The switch asks mode() and not m_mode, because a track that ran out still has Playing
        // stored. Seen through mode() it is Stopped, and pausing it does nothing.
        switch (mode()) {
        case Mode::NotOpen:
            throw Error(QStringLiteral("No track is open"));
        case Mode::Playing:
            // What the device still had plays on, up to the end of the track: with playOutMs at 23
            // a pause at 10000 stands at 10023, and one at 59990 of 60000 stands at 60000. After a
            // lost device nothing plays out and the stored position is already right. The mode
            // changes after this, since positionMs() follows the clock only while it is Playing.
            if (!m_soundStopped)
                m_positionMs = std::min<qint64>(m_lengthMs, positionMs() + playOutMs);
            m_mode = Mode::Paused;
            break;
        case Mode::Paused:
            start();
            break;
        case Mode::Stopped:
            break;
        }
    }

    qint32 Length() const override { return m_lengthMs; }

    // Nothing happens in the player at the end of a track; this query finds out by comparing the
    // clock with the length. m_mode therefore stays Playing after the end. A track whose sound is
    // held cannot run out, however long the clock goes on.
    Mode mode() const override
    {
        if (m_mode == Mode::Playing && !m_soundStopped && heardMs() >= m_lengthMs)
            return Mode::Stopped;
        return m_mode;
    }

    qint64 positionMs() const override
    {
        if (m_mode == Mode::Playing && !m_soundStopped)
            return std::min<qint64>(m_lengthMs, heardMs());
        return m_positionMs;
    }

private:
    void start()
    {
        // Play on a running track changes nothing, while one that ran out counts as Stopped here
        // and starts again. Its position is then at the full length, which is why it is set back
        // to 0 below; a paused track short of its end keeps its position.
        const Mode now = mode();
        if (now == Mode::NotOpen || now == Mode::Playing)
            return;
        if (positionMs() >= m_lengthMs)
            m_positionMs = 0;
        m_startMs = m_clock.nowMs() + startDelayMs;
        m_mode = Mode::Playing;
    }

    // Where a playing track stands, before it is held at its end.
    qint64 heardMs() const
    {
        // The pace applies to the time since the last start: from 5000, with pacePermille at 1010,
        // 10000 ms later the track stands at 5000 + 10000 * 1010 / 1000 = 15100. The maximum with
        // 0 holds the position during the start delay, when m_startMs still lies ahead of the
        // clock.
        return m_positionMs + std::max<qint64>(0, m_clock.nowMs() - m_startMs) * pacePermille / 1000;
    }

    const Clock &m_clock;
    Mode m_mode = Mode::NotOpen;
    qint32 m_lengthMs = 0;
    qint64 m_positionMs = 0;
    // When the sound of the last Play is first heard.
    qint64 m_startMs = 0;
    // No sound reaches a device; the player knows (m_lost) after it looked.
    bool m_soundStopped = false;
    // Blocks the reopening in checkOutput() and nothing else. The silence itself is
    // m_soundStopped, so after deviceBack() the sound stays held until the player is asked again.
    bool m_deviceGone = false;
    bool m_lost = false;
};

// What the main window would show, with every change logged against the clock
// and the audio position.
class RecordingScreen : public PlaybackScreen
{
public:
    RecordingScreen(const Clock &clock, const MediaPlayer &player) : m_clock(clock), m_player(player) { }

    // Clock and audio position are taken at the same moment, so one record answers both when
    // something was shown and where the sound stood. The track name lets a test leave out events
    // of the next stop, whose audio counts from 0 again.
    struct Event
    {
        qint64 atMs;
        QString track; // the player's file at that moment
        qint64 audioMs;
        QString what;
    };

    qint32 row = 0;
    QString textCaption;
    QString pictureCaption;
    QString picture;
    QString text;
    qint32 scrolls = 0;
    qint32 gauge = 0;
    bool prosmotrEnabled = false;
    bool stopEnabled = false;
    // The number is what loadText() returns: a line count, 0 for an empty text, or
    // PlaybackScreen::textLaidOutLater when the count follows by textLaidOut(). A name that is not
    // in the map cannot be opened.
    std::map<QString, qint32> texts; // display lines by built name
    std::set<QString> missingPictures;
    std::vector<Event> events;
    // Runs while a text loads, to let it take time.
    std::function<void()> whileLoadingText;

    // The slide pictures shown, in order, with the clock at each.
    std::vector<std::pair<qint64, QString>> slides() const
    {
        std::vector<std::pair<qint64, QString>> shown;
        for (const Event &e : events) {
            // The prefix tells slides such as Images\slide1-0.jpg from the picture of the stop
            // itself, Images\01.jpg, which is logged the same way. The 8 characters cut off are
            // "picture " with its blank.
            if (e.what.startsWith(QStringLiteral("picture Images\\slide")))
                shown.emplace_back(e.atMs, e.what.mid(8));
        }
        return shown;
    }

    qint32 selectedRow() const override { return row; }
    void selectRow(qint32 index) override { row = index; }
    void setTextCaption(const QString &caption) override { textCaption = caption; }
    void setPictureCaption(const QString &caption) override { pictureCaption = caption; }

    void ShowPicture(const QString &builtName) override
    {
        // Throwing before anything is stored keeps the earlier picture on the screen and the
        // failed one out of the events, so slides() lists only pictures that were shown.
        if (missingPictures.count(builtName))
            throw Error::cannotOpenFile(builtName);
        picture = builtName;
        log(QStringLiteral("picture ") + builtName);
    }

    qint32 loadText(const QString &builtName) override
    {
        const auto found = texts.find(builtName);
        if (found == texts.end())
            throw Error::cannotOpenFile(builtName);
        // Time spent here passes after the file was found but before the text is replaced and the
        // controller gets its line count. A test can let the clock run on at this point while the
        // track is already playing.
        if (whileLoadingText)
            whileLoadingText();
        text = builtName;
        scrolls = 0;
        return found->second;
    }

    void scrollTextLineDown() override
    {
        ++scrolls;
        log(QStringLiteral("scroll"));
    }

    qint32 progress() const override { return gauge; }
    void setProgress(qint32 percent) override
    {
        // The logged number is the clamped one. Tests read it back from behind the 9 characters of
        // "progress " to work out when that percent was due.
        gauge = std::clamp(percent, 0, 100);
        log(QStringLiteral("progress %1").arg(gauge));
    }

    void setProsmotrEnabled(bool enabled) override { prosmotrEnabled = enabled; }
    void setStopEnabled(bool enabled) override { stopEnabled = enabled; }

private:
    void log(const QString &what)
    {
        events.push_back({ m_clock.nowMs(), m_player.FileName, m_player.positionMs(), what });
    }

    const Clock &m_clock;
    const MediaPlayer &m_player;
};

// Defaults describe a one-minute stop with ten lines and no slides. A slide time is written as
// minutes and seconds, "01:05" for 65000 ms, and the number of times also sets the number of
// slides.
struct StopPlan
{
    qint32 lengthMs = 60000;
    qint32 lines = 10;
    QStringList slideTimes;
};

// One controller on a fresh clock, with the tour in the catalogue globals and
// the error report recorded; everything is put back when it goes.
struct Rig
{
    // The order of the members matters: player, screen and controller keep references to those
    // declared above them. Members go in reverse order, so the controller is destroyed while the
    // clock, player and screen it uses still exist.
    ManualClock clock;
    ClockedPlayer player { clock };
    RecordingScreen screen { clock, player };
    RecordingReport report;
    StopController controller { screen, player, clock };

    explicit Rig(const std::vector<StopPlan> &tour = {})
    {
        // The members, the controller among them, are already built when this body runs, so the
        // tour enters the catalogue after the controller exists. Resetting first keeps stops of an
        // earlier test out of this one.
        ErrorReport::setCurrent(&report);
        ResetCatalogue();
        for (const StopPlan &plan : tour)
            addStop(plan);
        store();
    }

    ~Rig()
    {
        // The body of the destructor runs before the members go, so the global pointer is cleared
        // while the report it points to still exists.
        ErrorReport::setCurrent(nullptr);
        ResetCatalogue();
    }

    void addStop(const StopPlan &plan)
    {
        // Indexes count from 0 and the visible names from 1: index 0 becomes "Stop 1" with
        // slide1-0.jpg as its first slide. Files, times and captions of the slides are parallel
        // lists and have to stay equally long.
        const qint32 index = qint32(stops.size());
        ekskursija stop;
        stop.name = QStringLiteral("Stop %1").arg(index + 1);
        stop.sectionRead = true;
        for (qsizetype k = 0; k < plan.slideTimes.size(); ++k) {
            stop.slideFiles << QStringLiteral("slide%1-%2.jpg").arg(index + 1).arg(k);
            stop.slideTimes << plan.slideTimes[k];
            stop.slideCaptions << QStringLiteral("Caption %1-%2").arg(index + 1).arg(k);
        }
        stops.push_back(stop);
        // Player and screen are given the names that StopFileNames() builds, so the controller can
        // open what it asks for. The tests spell the names out, FULL\02.mp3 for index 1, and so
        // check the naming as well.
        const StopFiles files = StopFileNames(index);
        player.lengths[files.audio] = plan.lengthMs;
        screen.texts[files.text] = plan.lines;
    }

    void store()
    {
        stopCount = qint32(stops.size());
        stopsStored = true;
        // An empty list has no selection, shown as -1; otherwise the first row is selected, so
        // play() without select() starts stop 1.
        screen.row = stops.empty() ? -1 : 0;
    }

    // A click as the main window forwards it: what escapes is reported.
    void click(void (StopController::*handler)())
    {
        ErrorReport::guard([&] { (controller.*handler)(); });
    }
    void play() { click(&StopController::playClick); }
    void stop() { click(&StopController::stopMCClick); }
    void next() { click(&StopController::nexttracClick); }
    void previous() { click(&StopController::prevtracClick); }
    // The visitor clicks a row of the stop list.
    void select(qint32 row)
    {
        // The selection moves before the handler runs, so whatever the handler asks of the screen
        // sees the new row. The click starts nothing by itself; cases that want that stop call
        // play() afterwards.
        screen.row = row;
        click(&StopController::spisokekskClick);
    }
    // Ticks that come due on the way run at their own times, which is why a single long wait
    // yields events with different clock times. A stall of the clock is the opposite: time passes
    // and no tick runs until the next wait.
    void wait(qint64 ms) { clock.advance(ms); }

    qint32 opens() const
    {
        return qint32(std::count_if(player.calls.begin(), player.calls.end(),
                                    [](const QString &c) { return c.startsWith(QStringLiteral("Open")); }));
    }
};

const QStringList kNoSlides;

// The numbers divide evenly, so the expected intervals can be worked out by hand. A line comes
// every 60000 / 10 = 6000 ms, 90000 / 30 = 3000 ms and 120000 / 40 = 3000 ms, a percent of the
// gauge every 600, 900 and 1200 ms.
std::vector<StopPlan> ThreeStops()
{
    const QStringList times { QStringLiteral("00:10"), QStringLiteral("00:20") };
    return { { 60000, 10, times }, { 90000, 30, times }, { 120000, 40, times } };
}

} // namespace

// Each case runs a script of clicks and waits on its own rig, then compares the complete visible
// state with one row of expectations. A change that is right for one button but disturbs a timer
// or another button therefore shows up as well.
TEST(StopController, StateTransitions)
{
    // The cases fill this by position, so reordering the fields silently changes what they expect.
    // A currentStop of -10 means that no stop was started yet; it differs from the selected row,
    // which starts at 0.
    struct Expect
    {
        bool paused;
        qint32 currentStop;
        qint32 row;
        Mode audio;
        bool lines, picture, progress, end;
        bool prosmotr, stop;
    };
    struct Case
    {
        const char *name;
        std::function<void(Rig &)> script;
        Expect expect;
        std::function<void(Rig &)> also;
    };
    const Case cases[] = {
        { "the first play starts stop 1",
          [](Rig &r) { r.play(); },
          { false, 0, 0, Mode::Playing, true, true, true, true, false, true },
          [](Rig &r) {
              EXPECT_EQ(r.player.calls,
                        (QStringList { QStringLiteral("Open FULL\\01.mp3"), QStringLiteral("Play") }));
              EXPECT_EQ(r.screen.textCaption, QStringLiteral("Stop 1"));
              EXPECT_EQ(r.screen.pictureCaption, QStringLiteral("Stop 1"));
              EXPECT_EQ(r.screen.picture, QStringLiteral("Images\\01.jpg"));
              EXPECT_EQ(r.screen.text, QStringLiteral("TEXT\\01.txt"));
          } },
        { "play while playing restarts the stop with full countdowns",
          [](Rig &r) {
              // After 15 s the first slide has been shown and the gauge stands at 25, so their
              // return to 0 proves a real restart and not just a Play that was ignored.
              r.play();
              r.wait(15000);
              r.play();
          },
          { false, 0, 0, Mode::Playing, true, true, true, true, false, true },
          [](Rig &r) {
              EXPECT_EQ(r.opens(), 2);
              EXPECT_EQ(r.player.positionMs(), 0);
              EXPECT_EQ(r.screen.gauge, 0);
              EXPECT_EQ(r.controller.slideIndex(), 0);
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 60000);
              EXPECT_EQ(r.controller.timerforlines().remainingMs(), 6000);
              EXPECT_EQ(r.controller.timerforprogress().remainingMs(), 600);
              EXPECT_EQ(r.controller.timerforpicture().remainingMs(), 10000);
          } },
        { "stop pauses the audio and all four countdowns",
          [](Rig &r) {
              r.play();
              r.wait(5000);
              r.stop();
          },
          { true, 0, 0, Mode::Paused, false, false, false, false, true, false },
          [](Rig &r) {
              EXPECT_TRUE(r.controller.timerForEnd().suspended());
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 55000);
              EXPECT_EQ(r.controller.timerforpicture().remainingMs(), 5000);
          } },
        { "play resumes the paused stop with the time each countdown had left",
          [](Rig &r) {
              r.play();
              r.wait(5000);
              r.stop();
              r.wait(30000);
              r.play();
          },
          { false, 0, 0, Mode::Playing, true, true, true, true, false, true },
          [](Rig &r) {
              EXPECT_EQ(r.player.calls,
                        (QStringList { QStringLiteral("Open FULL\\01.mp3"), QStringLiteral("Play"),
                                       QStringLiteral("Pause"), QStringLiteral("Play") }));
              // The 30 s of the pause count for nothing. After 5000 ms of playing, the line due at
              // 6000 has 1000 left; the gauge made 8 steps of 600, up to 4800, and its next one at
              // 5400 is 400 away.
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 55000);
              EXPECT_EQ(r.controller.timerforpicture().remainingMs(), 5000);
              EXPECT_EQ(r.controller.timerforlines().remainingMs(), 1000);
              EXPECT_EQ(r.controller.timerforprogress().remainingMs(), 400);
          } },
        { "stop while paused changes nothing",
          [](Rig &r) {
              r.play();
              r.stop();
              r.wait(1000);
              r.stop();
          },
          { true, 0, 0, Mode::Paused, false, false, false, false, true, false },
          [](Rig &r) {
              EXPECT_EQ(r.player.calls.count(QStringLiteral("Pause")), 1);
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 60000);
          } },
        { "stop before any stop was started does nothing",
          [](Rig &r) { r.stop(); },
          { false, -10, 0, Mode::NotOpen, false, false, false, false, false, false },
          [](Rig &r) {
              EXPECT_TRUE(r.player.calls.isEmpty());
              EXPECT_TRUE(r.report.messages().isEmpty());
          } },
        { "stop after a failed open does nothing",
          [](Rig &r) {
              r.player.lengths.erase(QStringLiteral("FULL\\01.mp3"));
              r.play();
              // The failed start has reported its own error. Clearing it lets the check for an
              // empty report, which is made after each case, speak for the stop click alone.
              r.report.clear();
              r.stop();
          },
          { false, 0, 0, Mode::NotOpen, false, false, false, false, false, false },
          [](Rig &r) {
              EXPECT_EQ(r.player.calls.count(QStringLiteral("Pause")), 0);
              EXPECT_TRUE(r.report.messages().isEmpty());
          } },
        { "stop, another row, play: that stop starts afresh and paused stays set",
          [](Rig &r) {
              r.play();
              r.wait(5000);
              r.stop();
              r.select(2);
              r.play();
          },
          { true, 2, 2, Mode::Playing, true, true, true, true, false, true },
          [](Rig &r) {
              // Full countdowns of stop 3 show a fresh start, although paused() is still true from
              // stop 1 while the audio plays. The cases below that start a stop in this state make
              // sure the leftover flag does no harm.
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 120000);
              EXPECT_EQ(r.controller.timerforlines().remainingMs(), 3000);
              EXPECT_EQ(r.controller.timerforpicture().remainingMs(), 10000);
          } },
        { "then play on that row takes the resume path and leaves it playing",
          [](Rig &r) {
              r.play();
              r.wait(5000);
              r.stop();
              r.select(2);
              r.play();
              r.wait(3000);
              r.play();
          },
          { false, 2, 2, Mode::Playing, true, true, true, true, false, true },
          [](Rig &r) {
              // The two opens are those of stops 1 and 3; the second play adds none. With 3000 ms
              // played, 120000 - 3000 = 117000 are left to the end and 10000 - 3000 = 7000 to the
              // first slide, so the running countdowns were not restarted. The click does clear
              // the paused flag.
              EXPECT_EQ(r.opens(), 2);
              EXPECT_EQ(r.player.positionMs(), 3000);
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 117000);
              EXPECT_EQ(r.controller.timerforpicture().remainingMs(), 7000);
          } },
        { "next on the last row does nothing",
          [](Rig &r) {
              r.select(2);
              r.play();
              r.next();
          },
          { false, 2, 2, Mode::Playing, true, true, true, true, false, true },
          [](Rig &r) {
              EXPECT_EQ(r.opens(), 1);
          } },
        { "previous on the first row does nothing",
          [](Rig &r) {
              r.play();
              r.previous();
          },
          { false, 0, 0, Mode::Playing, true, true, true, true, false, true },
          [](Rig &r) {
              EXPECT_EQ(r.opens(), 1);
          } },
        { "next steps from the selected row, not from the playing stop",
          [](Rig &r) {
              // Stop 1 plays while row 1 is selected. Counting from the selection leads to row 2;
              // counting from the playing stop would lead to row 1, so the two rules cannot be
              // confused here.
              r.play();
              r.select(1);
              r.next();
          },
          { false, 2, 2, Mode::Playing, true, true, true, true, false, true },
          nullptr },
        { "previous steps from the selected row, not from the playing stop",
          [](Rig &r) {
              r.select(2);
              r.play();
              r.select(1);
              r.previous();
          },
          { false, 0, 0, Mode::Playing, true, true, true, true, false, true },
          nullptr },
        { "next onto the paused stop's row resumes it",
          [](Rig &r) {
              r.select(1);
              r.play();
              r.wait(4000);
              r.stop();
              r.select(0);
              r.next();
          },
          { false, 1, 1, Mode::Playing, true, true, true, true, false, true },
          [](Rig &r) {
              // Stepping goes through the same choice as the play button: the row reached is the
              // paused stop, so its track goes on from 4000 and is not opened again.
              EXPECT_EQ(r.opens(), 1);
              EXPECT_EQ(r.player.positionMs(), 4000);
          } },
        { "the end of a middle stop starts the next one whatever is selected",
          [](Rig &r) {
              r.play();
              r.select(2);
              r.wait(60000);
          },
          { false, 1, 1, Mode::Playing, true, true, true, true, false, true },
          [](Rig &r) {
              // The advance counts from the playing stop, 0 + 1, although row 2 is selected, and
              // moves the selection along. The first track was closed at 60000, so it was heard to
              // its end.
              EXPECT_EQ(r.player.FileName, QStringLiteral("FULL\\02.mp3"));
              EXPECT_EQ(r.player.closedAtMs, (std::vector<qint64> { 60000 }));
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 90000);
          } },
        { "the end of the last stop switches every timer off and leaves the audio",
          [](Rig &r) {
              r.select(2);
              r.play();
              r.wait(120000);
          },
          { false, 2, 2, Mode::Stopped, false, false, false, false, false, true },
          [](Rig &r) {
              // The track ran out by itself, so the player reports Stopped without a Pause. The
              // stop button stays enabled in this state, and the next case presses it.
              EXPECT_EQ(r.player.calls.count(QStringLiteral("Pause")), 0);
          } },
        { "after the last stop, stop then play replays its audio and nothing else",
          [](Rig &r) {
              r.select(2);
              r.play();
              r.wait(125000);
              // Counted after the end and compared after the replay: equal sizes mean no slide,
              // scroll or gauge step came with it. The player rewinds because its position is at
              // the full length, so after 30 s it stands at 30000 on the same open file.
              const size_t shown = r.screen.events.size();
              r.stop();
              r.play();
              r.wait(30000);
              EXPECT_EQ(r.screen.events.size(), shown);
          },
          { false, 2, 2, Mode::Playing, false, false, false, false, false, true },
          [](Rig &r) {
              EXPECT_EQ(r.player.positionMs(), 30000);
              EXPECT_EQ(r.opens(), 1);
          } },
        { "a paused stop never advances by itself",
          [](Rig &r) {
              r.play();
              r.wait(59000);
              r.stop();
              r.wait(600000);
          },
          { true, 0, 0, Mode::Paused, false, false, false, false, true, false },
          [](Rig &r) {
              EXPECT_EQ(r.opens(), 1);
          } },
        { "a stop started while paused stayed set advances at its end",
          [](Rig &r) {
              r.play();
              r.stop();
              r.select(1);
              r.play();
              r.wait(90000);
          },
          { true, 2, 2, Mode::Playing, true, true, true, true, false, true },
          nullptr },
        { "stop pauses a stop started while paused stayed set",
          [](Rig &r) {
              // The paused flag is already set when stop is pressed the second time. Judging by
              // the flag alone would take this for a pause and leave stop 2 sounding; the expected
              // 2000 ms position and 90000 - 2000 = 88000 ms countdown show that it is really
              // held.
              r.play();
              r.stop();
              r.select(1);
              r.play();
              r.wait(2000);
              r.stop();
              r.wait(200000);
          },
          { true, 1, 1, Mode::Paused, false, false, false, false, true, false },
          [](Rig &r) {
              EXPECT_EQ(r.player.positionMs(), 2000);
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 88000);
          } },
        { "a click in the list only enables the hidden play button",
          [](Rig &r) {
              r.play();
              r.select(1);
          },
          { false, 0, 1, Mode::Playing, true, true, true, true, true, true },
          nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig per case also resets the catalogue globals, so the cases do not depend on
        // their order.
        Rig rig(ThreeStops());
        c.script(rig);
        const Expect &e = c.expect;
        const StopController &s = rig.controller;
        EXPECT_EQ(s.paused(), e.paused);
        EXPECT_EQ(s.currentStop(), e.currentStop);
        EXPECT_EQ(rig.screen.row, e.row);
        EXPECT_EQ(rig.player.mode(), e.audio);
        EXPECT_EQ(s.timerforlines().Enabled(), e.lines);
        EXPECT_EQ(s.timerforpicture().Enabled(), e.picture);
        EXPECT_EQ(s.timerforprogress().Enabled(), e.progress);
        EXPECT_EQ(s.timerForEnd().Enabled(), e.end);
        EXPECT_EQ(rig.screen.prosmotrEnabled, e.prosmotr);
        EXPECT_EQ(rig.screen.stopEnabled, e.stop);
        // Cases with nothing further to check pass nullptr, which makes an empty function that
        // must not be called.
        if (c.also)
            c.also(rig);
        EXPECT_TRUE(rig.report.messages().isEmpty())
            << rig.report.messages().join(QLatin1Char('|')).toStdString();
    }
}

// With no stops the row is -1 and there is nothing to step to. The handlers have to return before
// they touch the player or the screen, and without raising an error.
TEST(StopController, EmptyStopListPlayNextAndPreviousDoNothing)
{
    Rig rig;
    rig.play();
    rig.next();
    rig.previous();
    rig.click(&StopController::spisokekskDblClick);
    rig.stop();
    EXPECT_EQ(rig.controller.currentStop(), -10);
    EXPECT_TRUE(rig.player.calls.isEmpty());
    EXPECT_TRUE(rig.screen.events.empty());
    EXPECT_TRUE(rig.report.messages().isEmpty());
}

// Taken together the cases fix the order of a start: captions and state, picture, audio, text,
// countdowns for lines, end and gauge, then the slides, and the buttons last. A failure leaves the
// earlier steps done and the later ones as stop 1 had them, so moving a step changes what the
// visitor sees after an error.
TEST(StopController, StartFailuresLeaveTheStepsBeforeThemDone)
{
    struct Case
    {
        const char *name;
        // Runs after stop 1 has played for 5 s, so that start is not affected. Some cases take a
        // file from the fakes, others change the global stops[1], which the controller reads when
        // the stop is started.
        std::function<void(Rig &)> breakStop2;
        QStringList errors;
        std::function<void(Rig &)> check;
    };
    const Case cases[] = {
        { "missing picture: captions and state show stop 2, stop 1 plays on",
          [](Rig &r) { r.screen.missingPictures.insert(QStringLiteral("Images\\02.jpg")); },
          { QStringLiteral("Cannot open file Images\\02.jpg.") },
          [](Rig &r) {
              EXPECT_EQ(r.controller.currentStop(), 1);
              EXPECT_EQ(r.screen.textCaption, QStringLiteral("Stop 2"));
              EXPECT_EQ(r.screen.pictureCaption, QStringLiteral("Stop 2"));
              EXPECT_EQ(r.player.FileName, QStringLiteral("FULL\\01.mp3"));
              EXPECT_EQ(r.player.mode(), Mode::Playing);
              // 60000 - 5000: this is still the countdown of stop 1, which goes on as if stop 2
              // had not been clicked. A start that had reached the timers would show 90000.
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 55000);
              EXPECT_TRUE(r.screen.prosmotrEnabled);
          } },
        { "missing audio: the picture is shown, nothing plays, the old timers run on",
          [](Rig &r) { r.player.lengths.erase(QStringLiteral("FULL\\02.mp3")); },
          { QStringLiteral("Cannot play FULL\\02.mp3.") },
          [](Rig &r) {
              EXPECT_EQ(r.screen.picture, QStringLiteral("Images\\02.jpg"));
              EXPECT_EQ(r.player.mode(), Mode::NotOpen);
              EXPECT_EQ(r.screen.text, QStringLiteral("TEXT\\01.txt"));
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 55000);
          } },
        { "missing text: the new track plays, the old text and timers stay",
          [](Rig &r) { r.screen.texts.erase(QStringLiteral("TEXT\\02.txt")); },
          { QStringLiteral("Cannot open file TEXT\\02.txt.") },
          [](Rig &r) {
              // The new track is 90000 ms long, but the countdown to the end still has the 55000
              // ms of stop 1, and the line interval is its 6000 rather than 3000. Audio comes
              // before text in the start, and the timers come after both.
              EXPECT_EQ(r.player.FileName, QStringLiteral("FULL\\02.mp3"));
              EXPECT_EQ(r.player.mode(), Mode::Playing);
              EXPECT_EQ(r.screen.text, QStringLiteral("TEXT\\01.txt"));
              EXPECT_EQ(r.controller.timerforlines().Interval(), 6000u);
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 55000);
          } },
        { "empty text: a stop without scrolling, the rest of the start done",
          [](Rig &r) { r.screen.texts[QStringLiteral("TEXT\\02.txt")] = 0; },
          {},
          [](Rig &r) {
              // A line count of 0 gives no interval to divide the length into, so line scrolling
              // stays off while the other countdowns are armed as usual. In the 30 s that follow
              // both slides come, at 10 and 20 s; stop 1 was left after 5 s and adds none.
              EXPECT_FALSE(r.controller.timerforlines().Enabled());
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 90000);
              EXPECT_EQ(r.controller.timerforprogress().remainingMs(), 900);
              EXPECT_EQ(r.controller.timerforpicture().remainingMs(), 10000);
              EXPECT_FALSE(r.screen.prosmotrEnabled);
              EXPECT_TRUE(r.screen.stopEnabled);
              r.wait(30000);
              EXPECT_EQ(r.screen.scrolls, 0);
              EXPECT_EQ(r.screen.slides().size(), 2u);
          } },
        { "no slides: the stop starts and shows none",
          [](Rig &) {
              // The three lists are cleared together because they belong together by index. The
              // check then waits 89 s, just short of the 90 s end, so an advance to stop 3 cannot
              // hide or add a slide.
              stops[1].slideFiles.clear();
              stops[1].slideTimes.clear();
              stops[1].slideCaptions.clear();
          },
          {},
          [](Rig &r) {
              EXPECT_FALSE(r.controller.timerforpicture().Enabled());
              EXPECT_EQ(r.controller.timerforlines().remainingMs(), 3000);
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 90000);
              EXPECT_FALSE(r.screen.prosmotrEnabled);
              r.wait(89000);
              EXPECT_TRUE(r.screen.slides().empty());
              EXPECT_EQ(r.screen.pictureCaption, QStringLiteral("Stop 2"));
          } },
        { "bad first slide time: reported; text, end and gauge armed, no slides",
          [](Rig &) { stops[1].slideTimes[0] = QStringLiteral("00:1x"); },
          { QStringLiteral("'1x' is not a valid integer value.") },
          [](Rig &r) {
              // Minutes and seconds are stored before they are converted, so after the error they
              // still show the text that failed. The time is converted after the other three
              // countdowns were armed, which is why those run.
              EXPECT_EQ(r.controller.nextSlideMinutes(), QStringLiteral("00"));
              EXPECT_EQ(r.controller.nextSlideSeconds(), QStringLiteral("1x"));
              EXPECT_EQ(r.controller.timerforlines().remainingMs(), 3000);
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 90000);
              EXPECT_EQ(r.controller.timerforprogress().remainingMs(), 900);
              EXPECT_FALSE(r.controller.timerforpicture().Enabled());
              // The click in the list enabled the button, and the start broke off before the step
              // that would disable it again. In the two cases above, where the start completes, it
              // is off.
              EXPECT_TRUE(r.screen.prosmotrEnabled);
              r.wait(89000);
              EXPECT_TRUE(r.screen.slides().empty());
          } },
        { "no catalogue section: refused before anything changes",
          [](Rig &) { stops[1].sectionRead = false; },
          { ErrorReport::completed(NoSectionError(1).message()) },
          [](Rig &r) {
              // The section is checked before the first step, so even the number of the current
              // stop is unchanged. In the other failures of this test that number has already
              // moved to 1.
              EXPECT_EQ(r.controller.currentStop(), 0);
              EXPECT_EQ(r.screen.textCaption, QStringLiteral("Stop 1"));
              EXPECT_EQ(r.player.FileName, QStringLiteral("FULL\\01.mp3"));
              EXPECT_EQ(r.controller.timerForEnd().remainingMs(), 55000);
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(ThreeStops());
        rig.play();
        rig.wait(5000);
        c.breakStop2(rig);
        rig.select(1);
        rig.play();
        EXPECT_EQ(rig.report.messages(), c.errors);
        EXPECT_EQ(rig.screen.row, 1);
        c.check(rig);
    }
}

// After the last slide the timer runs for one more interval before it goes off: with slides at 10,
// 25 and 65 s the last gap is 40 s, so it stops at 105 s. A single slide at 20 s gives 40 s. The
// end of the track cuts this short, as in the last case.
TEST(StopController, SlideSchedule)
{
    struct Case
    {
        const char *name;
        QStringList times;
        qint32 lengthMs;
        std::vector<qint64> shownAtMs;
        qint64 offAtMs;
    };
    const auto t = [](const char *text) {
        return QString::fromLatin1(text);
    };
    // In the case with the earlier time, 00:20 comes after 00:25 and is shown at once, at 25 s.
    // The gap to 00:40 is then 15 s, counted from 25 and not from 20, so that slide still comes at
    // 40 s and the timer goes off at 55 s.
    const Case cases[] = {
        { "worked example", { t("00:10"), t("00:25"), t("01:05") }, 600000, { 10000, 25000, 65000 }, 105000 },
        { "a single slide", { t("00:20") }, 600000, { 20000 }, 40000 },
        { "seconds past 59", { t("00:75") }, 600000, { 75000 }, 150000 },
        { "a first slide at 00:00 is shown at once",
          { t("00:00"), t("00:30") },
          600000,
          { 0, 30000 },
          60000 },
        { "equal times are shown together and the schedule goes on",
          { t("00:10"), t("00:10"), t("00:30") },
          600000,
          { 10000, 10000, 30000 },
          50000 },
        { "an earlier time is shown at once and the schedule goes on",
          { t("00:10"), t("00:25"), t("00:20"), t("00:40") },
          600000,
          { 10000, 25000, 25000, 40000 },
          55000 },
        { "a slide past the end of the last track is never shown",
          { t("00:10"), t("01:30") },
          60000,
          { 10000 },
          60000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig({ { c.lengthMs, 10, c.times } });
        rig.play();
        // Looking one millisecond before and exactly at the expected moment pins the switch-off to
        // the millisecond. The long wait afterwards shows that no further slide comes.
        rig.wait(c.offAtMs - 1);
        EXPECT_TRUE(rig.controller.timerforpicture().Enabled());
        rig.wait(1);
        EXPECT_FALSE(rig.controller.timerforpicture().Enabled());
        rig.wait(600000);
        std::vector<qint64> shownAt;
        const auto slides = rig.screen.slides();
        for (size_t k = 0; k < slides.size(); ++k) {
            shownAt.push_back(slides[k].first);
            EXPECT_EQ(slides[k].second, QStringLiteral("Images\\slide1-%1.jpg").arg(k));
        }
        EXPECT_EQ(shownAt, c.shownAtMs);
        EXPECT_EQ(rig.screen.pictureCaption, QStringLiteral("Caption 1-%1").arg(slides.size() - 1));
        EXPECT_TRUE(rig.report.messages().isEmpty());
    }
}

// lastSlideTimeMs() is the time of the slide being waited for, not of the one on screen: it reads
// 10000 right after the start. Each interval is the difference to the time before, 25000 - 10000 =
// 15000 and 65000 - 25000 = 40000. slideIndex() counts the slides already shown and ends at 3.
TEST(StopController, WorkedExampleMovesTheSlideStateAsItGoes)
{
    Rig rig(
        { { 600000, 10, { QStringLiteral("00:10"), QStringLiteral("00:25"), QStringLiteral("01:05") } } });
    rig.play();
    const StopController &s = rig.controller;
    EXPECT_EQ(s.timerforpicture().Interval(), 10000u);
    EXPECT_EQ(s.lastSlideTimeMs(), 10000);
    EXPECT_EQ(s.nextSlideMinutes(), QStringLiteral("00"));
    EXPECT_EQ(s.nextSlideSeconds(), QStringLiteral("10"));
    rig.wait(10000);
    EXPECT_EQ(s.slideIndex(), 1);
    EXPECT_EQ(s.timerforpicture().Interval(), 15000u);
    EXPECT_EQ(s.lastSlideTimeMs(), 25000);
    rig.wait(15000);
    EXPECT_EQ(s.slideIndex(), 2);
    EXPECT_EQ(s.timerforpicture().Interval(), 40000u);
    EXPECT_EQ(s.lastSlideTimeMs(), 65000);
    EXPECT_EQ(s.nextSlideMinutes(), QStringLiteral("01"));
    EXPECT_EQ(s.nextSlideSeconds(), QStringLiteral("05"));
    rig.wait(40000);
    EXPECT_EQ(s.slideIndex(), 3);
    EXPECT_EQ(rig.screen.pictureCaption, QStringLiteral("Caption 1-2"));
}

TEST(StopController, MissingSlidePictureIsReportedAndRetriedEveryInterval)
{
    Rig rig({ { 600000, 10, { QStringLiteral("00:10"), QStringLiteral("00:25") } } });
    rig.screen.missingPictures.insert(QStringLiteral("Images\\slide1-0.jpg"));
    rig.play();
    // The attempts at 10 s and 20 s both fail, hence the two equal messages. The index and the
    // caption do not move, because the picture comes before both.
    rig.wait(20000);
    EXPECT_EQ(rig.report.messages(),
              QStringList(2, QStringLiteral("Cannot open file Images\\slide1-0.jpg.")));
    EXPECT_EQ(rig.controller.slideIndex(), 0);
    EXPECT_EQ(rig.screen.pictureCaption, QStringLiteral("Stop 1"));
    rig.screen.missingPictures.clear();
    // With the picture back, the third attempt at 30 s succeeds. The next slide follows its 15 s
    // gap later, at 45 s: the schedule is shifted by the delay and does not catch up with 25 s.
    rig.wait(30000);
    const auto slides = rig.screen.slides();
    ASSERT_EQ(slides.size(), 2u);
    EXPECT_EQ(slides[0].first, 30000);
    EXPECT_EQ(slides[1].first, 45000);
}

TEST(StopController, BadNextSlideTimeIsReportedAfterTheSlideAndTheNextOneFollows)
{
    Rig rig(
        { { 600000, 10, { QStringLiteral("00:10"), QStringLiteral("00:2x"), QStringLiteral("00:40") } } });
    // The slide at 10 s is shown before the next time is read, so the bad time does not cost that
    // slide. The timer keeps its 10 s interval, which brings the second slide at 20 s. The third
    // has a gap of 40 - 10 = 30 s and comes at 50 s.
    rig.play();
    rig.wait(10000);
    EXPECT_EQ(rig.report.messages(), QStringList { QStringLiteral("'2x' is not a valid integer value.") });
    EXPECT_EQ(rig.controller.slideIndex(), 1);
    EXPECT_EQ(rig.controller.lastSlideTimeMs(), 10000);
    rig.wait(100000);
    std::vector<qint64> shownAt;
    for (const auto &slide : rig.screen.slides())
        shownAt.push_back(slide.first);
    // The gap after the bad time is measured from the last good one.
    EXPECT_EQ(shownAt, (std::vector<qint64> { 10000, 20000, 50000 }));
}

// Both intervals are whole-number divisions of the track length, by the lines and by 100, and an
// interval of 0 means the timer stays off. With 100999 ms and 7 lines a line comes every 14428 ms;
// the seventh is due at 100996, just before the end.
TEST(StopController, TextAndGaugePace)
{
    struct Case
    {
        const char *name;
        qint32 lengthMs;
        qint32 lines;
        quint32 lineIntervalMs;
        quint32 progressIntervalMs;
        qint32 scrollsAtEnd;
        qint32 gaugeAtEnd;
    };
    // In the first case the fortieth line and the hundredth percent are due at 120000, the very
    // moment the track ends. Expecting 40 and 100 demands that the tick for the end does not cut
    // them off. The 80 ms case demands the same of its single line.
    const Case cases[] = {
        { "2 minutes over 40 lines", 120000, 40, 3000, 1200, 40, 100 },
        { "remainders dropped", 100999, 7, 14428, 1009, 7, 100 },
        { "more lines than milliseconds: no scrolling", 150, 200, 0, 1, 0, 100 },
        { "shorter than 100 ms: the gauge stays at 0", 80, 1, 80, 0, 1, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig({ { c.lengthMs, c.lines, { QStringLiteral("00:01") } } });
        rig.play();
        EXPECT_EQ(rig.controller.timerforlines().Interval(), c.lineIntervalMs);
        EXPECT_EQ(rig.controller.timerforprogress().Interval(), c.progressIntervalMs);
        EXPECT_EQ(rig.controller.timerForEnd().Interval(), quint32(c.lengthMs));
        rig.wait(c.lengthMs / 2);
        // The guard keeps the check from dividing by 0 where scrolling is off. Halfway through the
        // 100999 ms track it expects 50499 / 14428 = 3 lines.
        if (c.lineIntervalMs != 0) {
            EXPECT_EQ(rig.screen.scrolls, qint32(quint32(c.lengthMs / 2) / c.lineIntervalMs));
        }
        rig.wait(c.lengthMs);
        EXPECT_EQ(rig.screen.scrolls, c.scrollsAtEnd);
        EXPECT_EQ(rig.screen.gauge, c.gaugeAtEnd);
    }
}

// A long text is laid out after the start sequence; its scrolling counts from
// the start all the same, so the last line still comes into view with the
// end of the track.
TEST(StopController, TextLaidOutLaterScrollsInStepFromTheStart)
{
    struct Case
    {
        const char *name;
        qint64 countAfterMs; // when the line count arrives
        qint64 pauseAtMs; // -1: no pause
        qint64 resumeAtMs;
        std::vector<qint64> scrollsAtMs; // the first scrolls, from the start
    };
    // 60 s over 30 lines: a line every 2 s.
    const Case cases[] = {
        { "count after 1.5 s", 1500, -1, 0, { 2000, 4000, 6000 } },
        { "count after the first line was due", 5000, -1, 0, { 5000, 6000, 8000 } },
        { "count while paused", 3000, 1000, 10000, { 11000, 13000, 15000 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig({ { 60000, PlaybackScreen::textLaidOutLater, { QStringLiteral("00:50") } } });
        rig.play();
        EXPECT_FALSE(rig.controller.timerforlines().Enabled()) << "nothing to scroll before the count";
        if (c.pauseAtMs >= 0) {
            rig.wait(c.pauseAtMs);
            rig.stop();
        }
        // Both times are counted from the start, and the pause, if there was one, has used up part
        // of the wait: 3000 - 1000 = 2000 ms in the last case. The -1 of the other cases becomes
        // 0.
        rig.wait(c.countAfterMs - std::max<qint64>(c.pauseAtMs, 0));
        rig.controller.textLaidOut(30);
        EXPECT_EQ(rig.controller.timerforlines().Interval(), 2000u);
        if (c.pauseAtMs >= 0) {
            rig.wait(c.resumeAtMs - c.countAfterMs);
            rig.play();
        }
        // Runs every case to 16 s on the clock, past the latest expected scroll at 15 s. Later
        // scrolls may come before that, so only the first three are kept.
        rig.wait(16000 - rig.clock.nowMs());
        std::vector<qint64> scrolls;
        for (const RecordingScreen::Event &e : rig.screen.events) {
            if (e.what == QStringLiteral("scroll") && scrolls.size() < 3)
                scrolls.push_back(e.atMs);
        }
        EXPECT_EQ(scrolls, c.scrollsAtMs);
        EXPECT_TRUE(rig.report.messages().isEmpty());
    }

    // A count that comes for a text no longer loading changes nothing.
    Rig rig({ { 60000, PlaybackScreen::textLaidOutLater, kNoSlides }, { 60000, 10, kNoSlides } });
    // The second stop has its ten lines at once, which gives 6000 ms. Had the late count of 30
    // been taken for it, the interval would fall to 60000 / 30 = 2000.
    rig.play();
    rig.next();
    EXPECT_EQ(rig.controller.timerforlines().Interval(), 6000u);
    rig.controller.textLaidOut(30);
    EXPECT_EQ(rig.controller.timerforlines().Interval(), 6000u);
}

// The pause comes 5 s into the gap from 10 to 25 s, so 10 s are left. Resumed at 45 s on the
// clock, the slide is due at 55 s and not a millisecond earlier, with the audio at 25000, exactly
// the time written for the slide.
TEST(StopController, PauseExampleNextSlideComesWithTheTimeLeftOfItsGap)
{
    Rig rig({ { 600000, 10, { QStringLiteral("00:10"), QStringLiteral("00:25") } } });
    rig.play();
    rig.wait(15000); // 5 s into the 15 s gap
    rig.stop();
    rig.wait(30000);
    rig.play();
    rig.wait(9999);
    EXPECT_EQ(rig.screen.slides().size(), 1u);
    rig.wait(1);
    ASSERT_EQ(rig.screen.slides().size(), 2u);
    EXPECT_EQ(rig.screen.slides()[1].first, 55000);
    EXPECT_EQ(rig.player.positionMs(), 25000);
}

// Compares each event with the audio position logged beside it and not with the clock, so the same
// table of due times holds whatever the pauses were. The second track lets the test see when the
// first one was closed.
TEST(StopController, PresentationStaysInStepWithTheAudioThroughPauses)
{
    // Pauses as (clock time of the press, length); a negative length presses
    // stop a second time midway. On a buffered device every event may come
    // up to its start delay early against the audio, never more.
    struct Case
    {
        const char *name;
        std::vector<std::pair<qint64, qint64>> pauses;
        qint64 playOutMs;
        qint64 startDelayMs;
    };
    const std::vector<std::pair<qint64, qint64>> manyShortPauses { { 1500, 700 },   { 4000, 1 },
                                                                   { 9999, 2 },     { 20000, 333 },
                                                                   { 30000, 5000 }, { 50000, 20 } };
    // With 15 ms of play-out against 5 ms of start delay the audio gains 10 ms at each pause, 60
    // ms over the six short ones. Since no event may come after its place in the audio, the
    // presentation has to take this up at the resume.
    const Case cases[] = {
        { "no pause", {}, 0, 0 },
        { "one pause in a gap", { { 12000, 45000 } }, 0, 0 },
        { "a pause at the moment of a slide", { { 7000, 3000 } }, 0, 0 },
        { "a pause at the start", { { 0, 10000 } }, 0, 0 },
        { "many short pauses", manyShortPauses, 0, 0 },
        { "stop pressed twice in a pause", { { 25000, -8000 } }, 0, 0 },
        { "a pause just before the end", { { 59999, 60000 } }, 0, 0 },
        { "buffered device, many short pauses", manyShortPauses, 15, 5 },
        { "buffered device, a buffer each way", manyShortPauses, 23, 23 },
        { "buffered device, a pause at the start", { { 0, 10000 } }, 23, 10 },
    };
    const QStringList times { QStringLiteral("00:07"), QStringLiteral("00:19"), QStringLiteral("00:19"),
                              QStringLiteral("00:33"), QStringLiteral("00:59") };
    const std::vector<qint64> slideAudioMs { 7000, 19000, 19000, 33000, 59000 };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig({ { 60000, 12, times }, { 30000, 3, kNoSlides } });
        rig.player.playOutMs = c.playOutMs;
        rig.player.startDelayMs = c.startDelayMs;
        rig.play();
        // Press times are clock times that include the earlier pauses, so they have to ascend and
        // lie after the end of the pause before. The first short pause ends at 2200, the next
        // press is at 4000.
        for (const auto &[atMs, forMs] : c.pauses) {
            rig.wait(atMs - rig.clock.nowMs());
            rig.stop();
            if (forMs < 0) {
                rig.wait(-forMs / 2);
                rig.stop();
                rig.wait(-forMs / 2);
            } else {
                rig.wait(forMs);
            }
            EXPECT_EQ(rig.controller.currentStop(), 0);
            rig.play();
        }
        rig.wait(200000);

        // How far the audio stands past where an event is due.
        const auto expectInStep = [&c](qint64 audioMs, qint64 dueMs, const QString &what) {
            // The countdowns start with Play while the sound is heard a start delay later, so an
            // event may find the audio that much short of its due time. Coming after the due time
            // is not allowed for any device here.
            EXPECT_LE(audioMs, dueMs) << what.toStdString();
            EXPECT_GE(audioMs, dueMs - c.startDelayMs) << what.toStdString();
        };
        size_t slide = 0;
        qint32 scrolls = 0;
        for (const RecordingScreen::Event &e : rig.screen.events) {
            if (e.track != QStringLiteral("FULL\\01.mp3"))
                continue;
            if (e.what.startsWith(QStringLiteral("picture Images\\slide"))) {
                ASSERT_LT(slide, slideAudioMs.size());
                expectInStep(e.audioMs, slideAudioMs[slide++], e.what);
            } else if (e.what == QStringLiteral("scroll")) {
                ++scrolls;
                // 60000 ms over 12 lines make 5000 ms a line, so the third scroll is due at 15000.
                // A percent takes 600 ms: "progress 37" belongs to 22200 in the audio.
                expectInStep(e.audioMs, scrolls * 5000, e.what);
            } else if (e.what.startsWith(QStringLiteral("progress "))) {
                expectInStep(e.audioMs, e.what.mid(9).toLongLong() * 600, e.what);
            }
        }
        EXPECT_EQ(slide, slideAudioMs.size());
        EXPECT_EQ(scrolls, 12);
        // The first track ran to its end before the second began.
        ASSERT_EQ(rig.player.closedAtMs.size(), 1u);
        expectInStep(rig.player.closedAtMs[0], 60000, QStringLiteral("end of the first track"));
        EXPECT_EQ(rig.controller.currentStop(), 1);
        EXPECT_EQ(rig.player.mode(), Mode::Stopped);
        EXPECT_FALSE(rig.controller.timerForEnd().Enabled());
        EXPECT_TRUE(rig.report.messages().isEmpty());
    }
}

TEST(StopController, ResumeTrustsItsOwnClockWhenTheAudioPositionIsFarOff)
{
    Rig rig({ { 600000, 10, { QStringLiteral("00:10"), QStringLiteral("00:25") } } });
    // A position that leaps a second at a pause is no timing reference.
    rig.player.playOutMs = 1000;
    // At the pause the audio position jumps from 15000 to 16000. Taking that over would leave 9 s
    // of the gap and bring the slide at 54 s; the presentation keeps its own 10 s, so it comes at
    // 55 s. Small differences, such as the buffers in the test above, are followed instead.
    rig.play();
    rig.wait(15000);
    rig.stop();
    rig.wait(30000);
    rig.play();
    rig.wait(10000);
    ASSERT_EQ(rig.screen.slides().size(), 2u);
    EXPECT_EQ(rig.screen.slides()[1].first, 55000);
}

namespace {

// Plays stop 1, pausing as (clock time of the press, length), then lets the
// tour run out.
void PlayWithPauses(Rig &rig, const std::vector<std::pair<qint64, qint64>> &pauses)
{
    // Press times are absolute on the clock and must not lie before the end of the previous pause,
    // or the wait would be negative. The final 300 s are far more than the 90 s that the two
    // tracks of the callers need.
    rig.play();
    for (const auto &[atMs, forMs] : pauses) {
        rig.wait(atMs - rig.clock.nowMs());
        rig.stop();
        rig.wait(forMs);
        rig.play();
    }
    rig.wait(300000);
}

// The tests below repeat these times in milliseconds as 7000, 19000, 33000 and 59000, so a change
// here has to be made in those lists too.
const QStringList kFollowedSlides { QStringLiteral("00:07"), QStringLiteral("00:19"), QStringLiteral("00:33"),
                                    QStringLiteral("00:59") };

} // namespace

// The tolerance follows from the step between two looks at the audio: 1 % of a 600 ms gauge step
// is 6 ms. Drift that piled up would exceed it soon, as 59000 ms at 1 % come to 590 ms.
TEST(StopController, PresentationFollowsAnAudioClockThatRunsOff)
{
    // Without following, 1 % off would part slide and sound by half a second
    // at the last slide; the presentation looks at the audio at least every
    // percent of the track (600 ms here), so it may drift a few ms between.
    constexpr qint64 kToleranceMs = 7;
    struct Case
    {
        const char *name;
        qint64 pacePermille;
        qint64 startDelayMs;
        qint64 playOutMs;
        qint64 textLoadMs;
        std::vector<std::pair<qint64, qint64>> pauses;
    };
    const std::vector<std::pair<qint64, qint64>> pauses { { 3000, 2000 }, { 20500, 40 }, { 45000, 9000 } };
    const Case cases[] = {
        { "1 % fast", 1010, 0, 0, 0, {} },
        { "1 % slow", 990, 0, 0, 0, {} },
        { "1 % fast, with pauses", 1010, 0, 0, 0, pauses },
        { "1 % slow, with pauses", 990, 0, 0, 0, pauses },
        // Heard a buffer after each Play, with a text that takes 40 ms to
        // load before the countdowns are armed.
        { "in step, late to start, slow text", 1000, 23, 0, 40, pauses },
        { "a little fast on a buffered device", 1002, 23, 23, 40, pauses },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig({ { 60000, 12, kFollowedSlides }, { 30000, 3, kNoSlides } });
        rig.player.pacePermille = c.pacePermille;
        rig.player.startDelayMs = c.startDelayMs;
        rig.player.playOutMs = c.playOutMs;
        // The track is already playing when its text loads, so the stall puts 40 ms between Play
        // and the arming of the countdowns. They have to be shortened by that time, or slides and
        // lines would trail the sound. The hook captures the rig, which outlives the run.
        rig.screen.whileLoadingText = [&rig, &c] {
            rig.clock.stall(c.textLoadMs);
        };
        PlayWithPauses(rig, c.pauses);

        const std::vector<qint64> slideAudioMs { 7000, 19000, 33000, 59000 };
        size_t slide = 0;
        qint32 scrolls = 0;
        qint32 percents = 0;
        for (const RecordingScreen::Event &e : rig.screen.events) {
            if (e.track != QStringLiteral("FULL\\01.mp3"))
                continue;
            // -1 marks events that have no due time, such as the picture of the stop, and the
            // gauge's reset to 0 has 0; both are left out of the comparison. The sum of percents
            // likewise counts the steps above 0, so 100 of them make a full gauge.
            qint64 dueMs = -1;
            if (e.what.startsWith(QStringLiteral("picture Images\\slide"))) {
                ASSERT_LT(slide, slideAudioMs.size());
                dueMs = slideAudioMs[slide++];
            } else if (e.what == QStringLiteral("scroll")) {
                dueMs = ++scrolls * 5000;
            } else if (e.what.startsWith(QStringLiteral("progress "))) {
                dueMs = e.what.mid(9).toLongLong() * 600;
                percents += dueMs > 0;
            }
            // Until the sound of a Play is heard, the presentation cannot know
            // how late it comes.
            if (dueMs > 0) {
                EXPECT_LE(e.audioMs, dueMs + kToleranceMs) << e.what.toStdString() << " at " << e.atMs;
                EXPECT_GE(e.audioMs, dueMs - c.startDelayMs - kToleranceMs)
                    << e.what.toStdString() << " at " << e.atMs;
            }
        }
        EXPECT_EQ(slide, slideAudioMs.size());
        EXPECT_EQ(scrolls, 12);
        EXPECT_EQ(percents, 100);
        // The next stop began as the first track ended.
        ASSERT_EQ(rig.player.closedAtMs.size(), 1u);
        EXPECT_NEAR(rig.player.closedAtMs[0], 60000, kToleranceMs);
        EXPECT_EQ(rig.controller.currentStop(), 1);
        EXPECT_TRUE(rig.report.messages().isEmpty());
    }
}

TEST(StopController, APositionThatDoesNotMoveLeavesTheScheduleAsItIs)
{
    // A device that reports no position must neither hold the tour still nor
    // move it: everything comes when it would with a player in step, also
    // after pauses soon after the start, where the difference is small.
    const std::vector<std::pair<qint64, qint64>> pauses {
        { 150, 100 }, { 260, 30 }, { 400, 5 }, { 12000, 3000 }, { 30000, 240 }
    };
    // Returns what was shown with its clock time but without the audio position, which differs
    // between the two players by design. Equal lists mean the visitor sees the same at the same
    // moments.
    const auto run = [&pauses](qint64 pacePermille) {
        Rig rig({ { 60000, 12, kFollowedSlides }, { 30000, 3, kNoSlides } });
        rig.player.pacePermille = pacePermille;
        PlayWithPauses(rig, pauses);
        std::vector<std::string> timeline;
        for (const RecordingScreen::Event &e : rig.screen.events)
            timeline.push_back(QStringLiteral("%1 %2 %3").arg(e.atMs).arg(e.track, e.what).toStdString());
        return timeline;
    };
    const auto inStep = run(1000);
    // With a pace of 0 the position stays at 0 throughout. A controller that followed it would
    // wind back at each look, so the tour would not get on. The entry looked for below guards
    // against both runs being wrong in the same way: 59000 + 3375 = 62375.
    EXPECT_EQ(run(0), inStep);
    // The last slide comes 59 s into the track, after 3375 ms of pauses.
    EXPECT_NE(std::find(inStep.begin(), inStep.end(), "62375 FULL\\01.mp3 picture Images\\slide1-3.jpg"),
              inStep.end());
}

namespace {

// Every slide, scroll and percent of stop 1 (60 s, 12 lines, kFollowedSlides)
// came when the audio stood at its time, or up to `earlyMs` before it; the
// track played to its end before the next stop began.
void ExpectFirstStopInStepWithItsAudio(const Rig &rig, qint64 earlyMs)
{
    // A fatal assertion in here ends this helper but not the test that called it. Callers have to
    // use the same track length, lines and slides, since the due times are fixed in this function.
    const std::vector<qint64> slideAudioMs { 7000, 19000, 33000, 59000 };
    size_t slide = 0;
    qint32 scrolls = 0;
    qint32 percents = 0;
    for (const RecordingScreen::Event &e : rig.screen.events) {
        if (e.track != QStringLiteral("FULL\\01.mp3"))
            continue;
        qint64 dueMs = -1;
        if (e.what.startsWith(QStringLiteral("picture Images\\slide"))) {
            ASSERT_LT(slide, slideAudioMs.size());
            dueMs = slideAudioMs[slide++];
        } else if (e.what == QStringLiteral("scroll")) {
            dueMs = ++scrolls * 5000;
        } else if (e.what.startsWith(QStringLiteral("progress "))) {
            dueMs = e.what.mid(9).toLongLong() * 600;
            percents += dueMs > 0;
        }
        if (dueMs > 0) {
            // There is no tolerance on the late side: an event logged with the audio past its due
            // time fails. Callers pass the start delay as earlyMs, or 0 where the sound begins
            // with Play.
            EXPECT_LE(e.audioMs, dueMs) << e.what.toStdString() << " at " << e.atMs;
            EXPECT_GE(e.audioMs, dueMs - earlyMs) << e.what.toStdString() << " at " << e.atMs;
        }
    }
    EXPECT_EQ(slide, slideAudioMs.size());
    EXPECT_EQ(scrolls, 12);
    EXPECT_EQ(percents, 100);
    ASSERT_FALSE(rig.player.closedAtMs.empty());
    EXPECT_GE(rig.player.closedAtMs[0], 60000 - earlyMs);
    // The callers let the tour run on, so a later stop may be current by now. What counts is that
    // the first one was left, and not before its sound had reached the end.
    EXPECT_GE(rig.controller.currentStop(), 1);
}

} // namespace

// After a loss at 12345 the next gauge step would be at 12600. That tick has to ask the player
// first and show nothing, because the sound is no longer moving. After the return everything
// continues from the held position, so the time away appears nowhere in the audio positions.
TEST(StopController, ALostSoundDeviceHoldsThePresentationWhereTheSoundStopped)
{
    // Losses as (clock time the device goes, how long it stays away); the
    // player finds out at the next tick and asks again every second.
    struct Case
    {
        const char *name;
        std::vector<std::pair<qint64, qint64>> losses;
        qint64 startDelayMs;
    };
    const Case cases[] = {
        { "in a gap between slides", { { 12345, 7000 } }, 0 },
        { "just before a slide", { { 6990, 4000 } }, 0 },
        { "just after a percent, found a percent later", { { 3001, 2500 } }, 0 },
        { "just before the end", { { 59950, 3000 } }, 0 },
        { "soon after the start", { { 100, 1500 } }, 0 },
        { "three times, each for seconds", { { 5000, 2000 }, { 20000, 12000 }, { 45000, 1000 } }, 0 },
        { "on a device heard a buffer after each start", { { 5000, 2000 }, { 30000, 4000 } }, 23 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig({ { 60000, 12, kFollowedSlides }, { 30000, 3, kNoSlides } });
        rig.player.startDelayMs = c.startDelayMs;
        rig.play();
        qint64 awayMs = 0;
        for (const auto &[atMs, forMs] : c.losses) {
            rig.wait(atMs - rig.clock.nowMs());
            // Taken before the device goes, as the mark the sound has to stay on. The number of
            // events is taken at the same point, so even the tick that discovers the loss must not
            // show anything.
            const qint64 soundMs = rig.player.positionMs();
            const size_t eventsBefore = rig.screen.events.size();
            rig.player.loseDevice();
            rig.wait(forMs);
            // Nothing moved on while the device was away, and the player
            // was asked about it again and again.
            EXPECT_EQ(rig.player.positionMs(), soundMs);
            EXPECT_EQ(rig.controller.currentStop(), 0);
            EXPECT_FALSE(rig.controller.timerForEnd().Enabled());
            EXPECT_TRUE(rig.controller.playing()) << "a kiosk must not take the stop for idle";
            EXPECT_LE(rig.screen.events.size(), eventsBefore + 0);
            // Asking once a second gives at least 7 checks in an absence of 7000 ms. Without this
            // repetition the return of the device would go unnoticed, as nothing else tells the
            // player about it.
            EXPECT_GE(rig.player.outputChecks, forMs / 1000);
            rig.player.deviceBack();
            awayMs += forMs;
        }
        rig.wait(300000);
        ExpectFirstStopInStepWithItsAudio(rig, c.startDelayMs);
        EXPECT_FALSE(rig.controller.timerForEnd().Enabled());
        EXPECT_TRUE(rig.report.messages().isEmpty()) << rig.report.messages().join(u'|').toStdString();
    }
}

TEST(StopController, APausedOrAnotherStopWaitsForTheLostSoundDevice)
{
    // Covers the two ways a lost device meets the buttons: a pause that outlasts the loss, and
    // another stop started during it. All three tracks together last 120 s, so the later wait of
    // 300 s runs the tour to its end.
    Rig rig({ { 60000, 12, kFollowedSlides }, { 30000, 3, kNoSlides }, { 30000, 3, kNoSlides } });
    rig.play();
    rig.wait(10000);
    rig.player.loseDevice();
    rig.wait(2000);
    // Paused and resumed while the device is away: still held.
    rig.stop();
    rig.wait(1000);
    rig.play();
    rig.wait(3000);
    // The resume must not set the countdowns going just because play was pressed: the sound still
    // stands at 10000, where it was lost 6 s before.
    EXPECT_EQ(rig.player.positionMs(), 10000);
    EXPECT_FALSE(rig.controller.timerForEnd().Enabled());
    // Paused when it comes back: it waits for the resume.
    rig.stop();
    // A stop held by a lost device counts as playing, but a pause by the visitor does not, even
    // while the device is away. The returning device therefore must not start the sound again;
    // that takes the play click below.
    EXPECT_FALSE(rig.controller.playing());
    rig.player.deviceBack();
    rig.wait(5000);
    EXPECT_EQ(rig.player.mode(), Mode::Paused);
    EXPECT_EQ(rig.player.positionMs(), 10000);
    EXPECT_TRUE(rig.controller.timerForEnd().suspended());
    rig.play();
    rig.wait(300000);
    ExpectFirstStopInStepWithItsAudio(rig, 0);

    // Another stop started while the device is away waits at its start.
    rig.player.loseDevice();
    // The new track opens normally but its sound is held at 0, so the full 30000 ms have to remain
    // on its countdown after 10 s of waiting.
    rig.select(2);
    rig.play();
    EXPECT_EQ(rig.controller.currentStop(), 2);
    rig.wait(10000);
    EXPECT_EQ(rig.player.positionMs(), 0);
    EXPECT_EQ(rig.screen.gauge, 0);
    EXPECT_EQ(rig.controller.timerForEnd().remainingMs(), 30000);
    rig.player.deviceBack();
    // One second is enough for the next check to fall in, which reopens the device and arms the
    // countdowns. They started no later than the end of this wait, so another 30 s bring the gauge
    // to 100 and the stop to its end.
    rig.wait(1000);
    EXPECT_TRUE(rig.controller.timerForEnd().Enabled());
    const qint64 backAtMs = rig.clock.nowMs();
    rig.wait(30000);
    EXPECT_EQ(rig.screen.gauge, 100);
    EXPECT_FALSE(rig.controller.timerForEnd().Enabled());
    EXPECT_LE(rig.clock.nowMs(), backAtMs + 30000);
    EXPECT_TRUE(rig.report.messages().isEmpty()) << rig.report.messages().join(u'|').toStdString();
}

TEST(StopController, AStoppedProcessGoesOnWhereItsSoundStands)
{
    // The process stops at `atMs` for `forMs` of the clock (SIGSTOP, then
    // SIGCONT): no tick runs, and the sound moves by what the device still
    // had. The ticks that came due meanwhile must neither end the stop nor
    // run ahead of the sound.
    struct Case
    {
        const char *name;
        qint64 atMs;
        qint64 forMs;
        qint64 playedMs;
    };
    const Case cases[] = {
        { "30 s in a gap between slides", 12345, 30000, 0 },
        { "30 s, the device playing out a buffer", 12345, 30000, 23 },
        { "30 s over a slide and many lines", 18000, 30000, 10 },
        { "30 s just before the end", 59500, 30000, 0 },
        { "2 s", 40100, 2000, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig({ { 60000, 12, kFollowedSlides }, { 30000, 3, kNoSlides } });
        rig.play();
        rig.wait(c.atMs - rig.clock.nowMs());
        // Moves the start of the sound along with the clock. Frozen at 12345 for 30000 ms with 23
        // ms played out, the track stands at 12368 when the clock shows 42345. The stall that
        // follows has to be equally long, otherwise the position would jump.
        rig.player.freeze(c.forMs, c.playedMs);
        rig.clock.stall(c.forMs);
        rig.wait(300000);
        ExpectFirstStopInStepWithItsAudio(rig, 0);
        EXPECT_TRUE(rig.report.messages().isEmpty()) << rig.report.messages().join(u'|').toStdString();
    }

    // A loop that was busy while the sound played on changes nothing, and
    // neither does a stall with a position that never moves: the
    // presentation keeps its own clock. (Short of a gauge step, which a
    // longer stall would fold into one tick.)
    for (const qint64 pacePermille : { 1000, 0 }) {
        SCOPED_TRACE(pacePermille);
        // Builds the list of events once with the stall and once without, on otherwise equal rigs,
        // so that the undisturbed run supplies the expected values. Here the player is not frozen:
        // its sound, if it moves at all, goes on during the stall.
        const auto timeline = [pacePermille](bool stalled) {
            Rig rig({ { 60000, 12, kFollowedSlides }, { 30000, 3, kNoSlides } });
            rig.player.pacePermille = pacePermille;
            rig.play();
            rig.wait(20100);
            if (stalled)
                rig.clock.stall(590);
            rig.wait(100000);
            std::vector<std::string> events;
            for (const RecordingScreen::Event &e : rig.screen.events) {
                // The stall lasts from 20100 to 20690 and covers the percent due at 34 * 600 =
                // 20400, which can only come when it is over. That step is left out of the
                // comparison; from the next one, at 21000, both runs have to agree again.
                if (e.atMs > 20690)
                    events.push_back(
                        QStringLiteral("%1 %2 %3").arg(e.atMs).arg(e.track, e.what).toStdString());
            }
            return events;
        };
        EXPECT_EQ(timeline(true), timeline(false));
    }
}
