// Kiosk mode: when the player starts over for the next visitor (virtual
// time), the status file and where it lies, the staff keys, and the whole
// mode on the main window: no visitor can leave it, and the start-up state
// comes back after idleness or at the end of the tour.
#include "PlayingTour.h"

#include "kiosk/IdleWatch.h"
#include "kiosk/KioskSession.h"
#include "kiosk/ProgramUpdate.h"
#include "kiosk/StaffKeys.h"
#include "kiosk/StatusFile.h"
#include "ui/controls/EffectLabel.h"
#include "ui/controls/Gauge.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Panel.h"
#include "ui/controls/SpeedButton.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>
#include <map>

#include <unistd.h>
#include <vector>

namespace {

// Runs a table of timelines against one watch per case and compares the exact times of its resets.
// The watch looks once a second, so a reset falls on the first whole second at which its condition
// holds: the last input at 170500 plus 180000 gives 350500, and the reset comes at 351000. A tour
// that ends at 500000 is noted just after that second's look, so it is acted on at 501000.
TEST(IdleWatch, StartsOverAfterTheIdleTimeWithNothingPlayingOrAtTheTourEnd)
{
    enum What { Input, PlayFrom, PlayUntil, TourEnds };
    struct Event
    {
        // Absolute virtual time. Events must be listed in ascending order, because the loop only
        // moves the clock forward by the difference; two events may share a time.
        qint64 atMs;
        What what;
    };
    struct Case
    {
        const char *name;
        qint32 timeoutMs;
        std::vector<Event> events;
        std::vector<qint64> resets; // times within the first 1000 s
    };
    const Case cases[] = {
        { "untouched since start-up: nothing to undo", 180000, {}, {} },
        { "one input, then idle", 180000, { { 5000, Input } }, { 185000 } },
        { "later input starts the time again", 180000, { { 5000, Input }, { 170500, Input } }, { 351000 } },
        { "a stop playing is not idle; the time counts from its end",
          180000,
          { { 5000, Input }, { 5000, PlayFrom }, { 400000, PlayUntil } },
          { 580000 } },
        { "paused (not playing) counts as idle",
          180000,
          { { 1000, PlayFrom }, { 20000, PlayUntil } },
          { 200000 } },
        { "the tour's end starts over at the next look",
          180000,
          { { 2000, Input }, { 2000, PlayFrom }, { 60300, PlayUntil }, { 60300, TourEnds } },
          { 61000 } },
        { "input after the tour ended keeps the visitor's screen",
          180000,
          { { 60300, TourEnds }, { 60500, Input } },
          { 241000 } },
        { "each visitor once: no second reset without new input",
          30000,
          { { 1000, Input }, { 100000, Input } },
          { 31000, 130000 } },
        { "no idle time: only the tour's end", 0, { { 1000, Input }, { 500000, TourEnds } }, { 501000 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        bool playing = false;
        std::vector<qint64> resets;
        // The watch asks for the playing state through the first callback instead of being told of
        // changes, so PlayFrom and PlayUntil only flip the flag. The second callback stands in for
        // the real start-over and records when it came.
        IdleWatch watch(
            clock, c.timeoutMs, [&] { return playing; }, [&] { resets.push_back(clock.nowMs()); });
        for (const Event &e : c.events) {
            // Time runs up to the event before the event is applied, so a look due at that same
            // moment still sees the old state. With playing ended at 20000, the look at 20000
            // still finds it playing, and 180000 later gives the reset at 200000.
            clock.advance(e.atMs - clock.nowMs());
            switch (e.what) {
            case Input:
                watch.noteInput();
                break;
            case PlayFrom:
                playing = true;
                break;
            case PlayUntil:
                playing = false;
                break;
            case TourEnds:
                watch.noteTourEnded();
                break;
            }
        }
        // Runs on to 1000 s so that a reset too many would show up, such as a second one for the
        // same visitor.
        clock.advance(1000000 - clock.nowMs());
        EXPECT_EQ(resets, c.resets);
        // Holds for the untouched case as well as for those that reset: once nobody is active, the
        // watch counts as being at the start and has nothing left to undo.
        EXPECT_TRUE(watch.atStart());
    }
}

// Uses EXPECT and not ASSERT because a fatal assertion needs a function that returns void. A
// missing or malformed file therefore marks the test as failed and yields an empty object, and the
// caller's own checks go on with that.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

TEST(StatusFile, HoldsTheStatusAsJsonAndIsRewrittenAtMostOnceASecond)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run/sonavia-player/status.json"));
    ManualClock clock(50000);
    // The heartbeat follows the manual clock.
    StatusFile file(clock, path, [&clock] {
        return QDateTime(QDate(2026, 12, 20), QTime(9, 0), Qt::UTC).addMSecs(clock.nowMs());
    });
    KioskStatus status;
    status.startTime = QDateTime(QDate(2026, 12, 20), QTime(9, 0, 0), Qt::UTC);
    status.state = QStringLiteral("waiting");

    file.publish(status);
    // The folders run/sonavia-player do not exist in the fresh temporary folder, so this also
    // checks that publishing creates the whole path.
    EXPECT_EQ(file.writes(), 1) << "the first status at once, its folder made";
    QJsonObject o = readJson(path);
    EXPECT_EQ(o.value(QStringLiteral("startTime")).toString(), QStringLiteral("2026-12-20T09:00:00Z"));
    // The status has no stop yet, and the file says so with a JSON null. Stops in the status count
    // from 1, so a reader need not tell a stop 0 from no stop.
    EXPECT_TRUE(o.value(QStringLiteral("currentStop")).isNull());
    EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("waiting"));
    EXPECT_EQ(o.value(QStringLiteral("errorCount")).toInt(), 0);
    EXPECT_EQ(o.value(QStringLiteral("openErrorBoxes")).toInt(), 0);
    EXPECT_TRUE(o.value(QStringLiteral("lastError")).isNull());

    // Changes within the second wait; the newest is written a second after the last write.
    clock.advance(200);
    status.currentStop = 2;
    status.state = QStringLiteral("playing");
    file.publish(status);
    clock.advance(300);
    status.errorCount = 1;
    status.openErrorBoxes = 1;
    status.lastErrorTime = QDateTime(QDate(2026, 12, 20), QTime(9, 0, 1), Qt::UTC);
    status.lastErrorStop = 2;
    status.lastErrorFile = QStringLiteral("Images\\s02a.jpg");
    status.lastError = QStringLiteral("JPEG error #42.");
    file.publish(status);
    EXPECT_EQ(file.writes(), 1);
    // The first write was at 50000 and the two later statuses came at 50200 and 50500. The limit
    // counts from the write and not from the last publish, so 50999 is still too early and 51000
    // is due.
    clock.advance(499);
    EXPECT_EQ(file.writes(), 1);
    // No publish comes here: the file must write the waiting status by itself when its second is
    // over, or the last change before a quiet time would never reach the disk.
    clock.advance(1);
    EXPECT_EQ(file.writes(), 2);
    o = readJson(path);
    EXPECT_EQ(o.value(QStringLiteral("currentStop")).toInt(), 2);
    EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("playing"));
    EXPECT_EQ(o.value(QStringLiteral("errorCount")).toInt(), 1);
    EXPECT_EQ(o.value(QStringLiteral("openErrorBoxes")).toInt(), 1);
    const QJsonObject e = o.value(QStringLiteral("lastError")).toObject();
    EXPECT_EQ(e.value(QStringLiteral("time")).toString(), QStringLiteral("2026-12-20T09:00:01Z"));
    EXPECT_EQ(e.value(QStringLiteral("stop")).toInt(), 2);
    EXPECT_EQ(e.value(QStringLiteral("file")).toString(), QStringLiteral("Images\\s02a.jpg"));
    EXPECT_EQ(e.value(QStringLiteral("message")).toString(), QStringLiteral("JPEG error #42."));

    // The same status again writes nothing until the heartbeat is due; a
    // change a second later goes at once.
    clock.advance(2000);
    file.publish(status);
    EXPECT_EQ(file.writes(), 2);
    status.state = QStringLiteral("paused");
    file.publish(status);
    // The last write was 2 s ago, so the one-second limit is already over and the changed state is
    // not held back.
    EXPECT_EQ(file.writes(), 3);
    const QString beat = readJson(path).value(QStringLiteral("heartbeat")).toString();
    // Counts from the third write, which has just happened at this same clock time. One
    // millisecond short of the interval an unchanged status is still skipped.
    clock.advance(StatusFile::kHeartbeatMs - 1);
    file.publish(status);
    EXPECT_EQ(file.writes(), 3);
    clock.advance(1);
    file.publish(status);
    EXPECT_EQ(file.writes(), 4) << "the heartbeat is rewritten with nothing else changed";
    EXPECT_NE(readJson(path).value(QStringLiteral("heartbeat")).toString(), beat);
    // Only the file itself is in its folder: each write replaced it whole.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files),
              QStringList { QStringLiteral("status.json") });
}

// Checks the order of precedence: the option first, then the service's runtime folder, then the
// user's. The last two are looked at only in the kiosk, so a player started normally leaves no
// file unless told to.
TEST(StatusFile, LiesWhereTheOptionsOrTheRuntimeFolderSay)
{
    struct Case
    {
        const char *name;
        bool kiosk;
        const char *option;
        // The environment is passed in as a lookup, so the cases neither depend on the variables
        // of the machine running the tests nor change them.
        std::map<std::string, QString> env;
        const char *expected;
    };
    const Case cases[] = {
        { "the option wins",
          true,
          "/srv/s.json",
          { { "RUNTIME_DIRECTORY", QStringLiteral("/run/k") } },
          "/srv/s.json" },
        { "the option outside the kiosk", false, "s.json", {}, "s.json" },
        { "no kiosk, no option: none",
          false,
          "",
          { { "XDG_RUNTIME_DIR", QStringLiteral("/run/user/1") } },
          "" },
        { "systemd's runtime folder",
          true,
          "",
          { { "RUNTIME_DIRECTORY", QStringLiteral("/run/sonavia-kiosk:/run/other") },
            { "XDG_RUNTIME_DIR", QStringLiteral("/run/user/1") } },
          "/run/sonavia-kiosk/status.json" },
        { "the user's runtime folder",
          true,
          "",
          { { "XDG_RUNTIME_DIR", QStringLiteral("/run/user/1") } },
          "/run/user/1/sonavia-player/status.json" },
        { "no runtime folder at all", true, "", {}, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = StatusFilePath(c.kiosk, QString::fromUtf8(c.option), [&](const char *name) {
            const auto it = c.env.find(name);
            return it == c.env.end() ? QString() : it->second;
        });
        EXPECT_EQ(path, QString::fromUtf8(c.expected));
    }
}

// Both keys are required, and further modifiers do no harm: Shift on top still counts as staff, so
// the check must test for the two bits and not for equality.
TEST(StaffKeys, AreCtrlAndAltTogether)
{
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        bool staff;
    } cases[] = {
        { Qt::NoModifier, false },
        { Qt::ControlModifier, false },
        { Qt::AltModifier, false },
        { Qt::ControlModifier | Qt::ShiftModifier, false },
        { Qt::ControlModifier | Qt::AltModifier, true },
        { Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsStaffCombination(c.modifiers), c.staff) << int(c.modifiers);
}

// The program in kiosk mode on the three-stop tour, its status in a file.
class KioskMode : public PlayingTour
{
protected:
    // Builds the window first and then the session around it. The start time is fixed so that
    // tests can compare it, and the status goes to a temporary folder. The idle time is in seconds
    // here, while the watch takes milliseconds.
    TForm1 &startKiosk(qint32 idleSeconds = 180)
    {
        TForm1 &f = start();
        PlayerOptions options;
        options.kiosk = true;
        options.idleTimeoutSeconds = idleSeconds;
        m_session
            = std::make_unique<KioskSession>(f, options, m_statusDir.filePath(QStringLiteral("status.json")),
                                             nullptr, QDateTime(QDate(2026, 12, 20), QTime(9, 0)));
        return f;
    }

    void TearDown() override
    {
        // The session was given the window by reference, so it must be gone before the base
        // fixture clears up.
        m_session.reset();
        PlayingTour::TearDown();
    }

    // Everything the start-up state is made of, in one comparable text.
    std::string screenState() const
    {
        const TForm1 &f = *m_form1;
        const auto flag = [](const char *name, bool on) {
            return std::string(on ? "+" : "-") + name + " ";
        };
        // Hidden windows and disabled buttons count too, since a reset that left one of them wrong
        // would strand the next visitor. The picture is represented by its natural size alone, so
        // two pictures of the same size read alike here.
        return flag("map", f.karta->isVisible()) + flag("panels", f.sPanel1->isVisible())
            + flag("Form2", m_form2->isVisible()) + flag("Form3", m_form3->isVisible())
            + flag("Form4", m_form4->isVisible()) + flag("fullPictureShown", f.isFullPictureShown())
            + flag("zoom", f.zoom->isEnabled()) + flag("dezoom", f.dezoom->isEnabled())
            + flag("stop", f.stop->isEnabled()) + "row " + std::to_string(f.spisokeksk->currentRow())
            + " gauge " + std::to_string(f.progress->progress()) + " text '"
            + f.sMemo1->toPlainText().toStdString() + "' caption '" + f.soprpicture->caption().toStdString()
            + "' picture " + describe(QRect(QPoint(), f.picture->naturalSize())) + " map at "
            + describe(f.karta->geometry()) + " stop " + std::to_string(f.controller().currentStop())
            + flag(" paused", f.controller().paused()) + flag("playing", f.controller().playing())
            + flag("Form2 text", !m_form2->sRichEdit1->toPlainText().isEmpty());
    }

    QTemporaryDir m_statusDir;
    // Declared after the temporary folder and so destroyed before it, which keeps the status
    // file's folder in place for as long as a session can write.
    std::unique_ptr<KioskSession> m_session;
};

} // namespace

TEST_F(KioskMode, AVisitorCannotLeaveButStaffCan)
{
    TForm1 &f = startKiosk();
    // The clicks go to the native window handle, so Qt finds the widget under the point as it does
    // for a real click. That needs the button's centre in window coordinates.
    const QPoint exit = f.exit->mapTo(&f, f.exit->rect().center());
    QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, exit);
    EXPECT_TRUE(f.isVisible()) << "\"Выход\" ended the kiosk";
    // Closing does not go through the button, so the kiosk has to refuse it separately. A window
    // that accepted the close would be hidden, which is why visibility is what the test looks at.
    f.close();
    EXPECT_TRUE(f.isVisible()) << "the close command ended the kiosk";
    for (const Qt::KeyboardModifiers m :
         { Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier) }) {
        QTest::mouseClick(f.windowHandle(), Qt::LeftButton, m, exit);
        EXPECT_TRUE(f.isVisible()) << int(m);
    }

    // The same point as in the refused clicks, so the modifiers are the only difference.
    QTest::mouseClick(f.windowHandle(), Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, exit);
    EXPECT_FALSE(f.isVisible()) << "staff could not leave";
}

// Kiosks are mostly touch screens: the map offers its back control whether or
// not the system reports touch input.
TEST_F(KioskMode, TheMapHasItsBackControlInTheKiosk)
{
    TForm1 &f = startKiosk();
    EXPECT_TRUE(f.mapBackControlShown());
}

TEST_F(KioskMode, OutsideTheKioskExitEndsTheProgramAsAlways)
{
    TForm1 &f = start();
    PlayerOptions options;
    options.statusFile = m_statusDir.filePath(QStringLiteral("s.json"));
    // A session also exists outside the kiosk, here only to write the status file. It then has no
    // idle watch, so code that uses idleWatch() must allow for null. Being local, it ends before
    // the fixture takes down the window.
    KioskSession session(f, options, options.statusFile, nullptr);
    EXPECT_EQ(session.idleWatch(), nullptr);
    QTest::mouseClick(f.exit, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(KioskMode, AfterTheIdleTimeThePlayerIsBackInItsStartUpState)
{
    TForm1 &f = startKiosk();
    // Taken with the session already running, so the later comparison covers what the kiosk itself
    // sets on the window too.
    const std::string atStart = screenState();

    // A visitor plays stop 1, opens the enlarged view and the instructions,
    // opens the map, pans it, and pauses; then walks away.
    doubleClickRow(0);
    m_clock.advance(3000);
    QTest::mouseClick(f.zoom, Qt::LeftButton);
    QTest::mouseClick(f.audioexp, Qt::LeftButton);
    QTest::mouseClick(f.sButton1, Qt::LeftButton);
    QTest::mousePress(f.windowHandle(), Qt::LeftButton, {}, QPoint(600, 400));
    QTest::mouseMove(f.windowHandle(), QPoint(300, 200));
    QTest::mouseRelease(f.windowHandle(), Qt::LeftButton, {}, QPoint(300, 200));
    QTest::keyClick(f.windowHandle(), Qt::Key_Escape);
    QTest::mouseClick(f.stopMC, Qt::LeftButton);
    // Guards against an empty test: if the clicks above had changed nothing, the comparison after
    // the idle time would pass without any reset.
    ASSERT_TRUE(f.controller().paused());
    ASSERT_NE(screenState(), atStart);
    const std::string left = screenState();

    // Virtual time stood still during the clicks, so the last input and the pause fall on the same
    // moment. 179 s later is one look before the limit of 180 s, and the next second reaches it.
    m_clock.advance(179000);
    EXPECT_EQ(screenState(), left) << "too early";
    m_clock.advance(1000);
    EXPECT_EQ(screenState(), atStart);
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();

    // The next visitor finds a tour that starts from the first stop.
    QTest::mouseClick(f.play, Qt::LeftButton);
    EXPECT_EQ(f.controller().currentStop(), 0);
    EXPECT_TRUE(f.controller().playing());
}

TEST_F(KioskMode, ATourPlayedToItsEndStartsOverAndPlayingIsNeverIdle)
{
    // An idle time of 30 s is shorter than the tour, so counting a playing stop as idle would
    // interrupt it well before the third stop.
    TForm1 &f = startKiosk(30);
    const std::string atStart = screenState();
    // A stop that plays is not idle time, however long the tour.
    doubleClickRow(0);
    // The stops last 20, 10 and 15 s. After 44 s without input the third has one second left.
    m_clock.advance(20000 + 10000 + 14000);
    EXPECT_EQ(f.controller().currentStop(), 2);
    EXPECT_TRUE(f.controller().playing());
    // One second for the last stop to end and one for the watch to look again. The 30 s of
    // idleness are not waited for after a tour's end.
    m_clock.advance(1000 + 1000);
    EXPECT_EQ(screenState(), atStart);
}

TEST_F(KioskMode, TheStatusFileFollowsThePlayerAndCountsErrors)
{
    TForm1 &f = startKiosk();
    const QString path = m_statusDir.filePath(QStringLiteral("status.json"));
    QJsonObject o = readJson(path);
    EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("waiting"));
    EXPECT_EQ(o.value(QStringLiteral("startTime")).toString(),
              QDateTime(QDate(2026, 12, 20), QTime(9, 0)).toString(Qt::ISODate));

    doubleClickRow(1);
    // The status file is rewritten at most once a second, so a second must pass before the new
    // state can be relied on in the file.
    m_clock.advance(1000);
    o = readJson(path);
    EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("playing"));
    // The second row is index 1 for the list and the controller, but stop 2 in the status.
    EXPECT_EQ(o.value(QStringLiteral("currentStop")).toInt(), 2);

    QTest::mouseClick(f.stopMC, Qt::LeftButton);
    // Removed only now, while stop 2 is on screen, so that moving on to stop 3 is what meets the
    // missing file.
    remove(QStringLiteral("Images/03.jpg"));
    QTest::mouseClick(f.nexttrac, Qt::LeftButton); // stop 3's picture is missing
    ASSERT_EQ(m_report.messages(), QStringList { QStringLiteral("Cannot open file Images\\03.jpg.") });
    m_clock.advance(1000);
    o = readJson(path);
    // By now the kiosk has also started over, so these values show that the error count and the
    // last error outlive a reset. They belong to the session, not to a visitor.
    EXPECT_EQ(o.value(QStringLiteral("errorCount")).toInt(), 1);
    const QJsonObject e = o.value(QStringLiteral("lastError")).toObject();
    EXPECT_EQ(e.value(QStringLiteral("stop")).toInt(), 3);
    EXPECT_EQ(e.value(QStringLiteral("file")).toString(), QStringLiteral("Images\\03.jpg"));
    EXPECT_EQ(e.value(QStringLiteral("message")).toString(),
              QStringLiteral("Cannot open file Images\\03.jpg."));
    // The last stop could not start: the tour ended there, and started over.
    EXPECT_EQ(m_session->status().currentStop, 0);
    EXPECT_EQ(m_session->status().state, QStringLiteral("waiting"));
}

TEST_F(KioskMode, HideCursorBlanksThePointerUntilTheSessionEnds)
{
    TForm1 &f = start();
    // Override cursors form a stack in the application, shared by the whole process. One left over
    // from elsewhere would make the checks below meaningless.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    PlayerOptions options;
    options.hideCursor = true;
    {
        KioskSession session(f, options, QString(), nullptr);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BlankCursor);
        EXPECT_FALSE(f.kioskMode()) << "the pointer alone makes no kiosk";
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(KioskMode, AStopThatCannotStartIsPassedOverInTheKioskOnly)
{
    const QByteArray picture = encodedPicture(QSize(400, 300), "JPEG");
    // The text has no full stop, because the error report adds one; the expected messages in the
    // table therefore append it.
    const QString notMpeg
        = MediaPlayer::cannotPlayMessage(audioName(1), QStringLiteral("it holds no MPEG audio"));
    enum class Broken { PictureCutShort, TrackNotMpeg };
    const struct
    {
        const char *name;
        Broken broken;
        bool kiosk;
        // Left empty where only the number of messages is checked and not the wording.
        QString message;
    } cases[] = {
        { "picture cut short, kiosk", Broken::PictureCutShort, true, QString() },
        { "picture cut short, no kiosk", Broken::PictureCutShort, false, QString() },
        { "track not MPEG, kiosk", Broken::TrackNotMpeg, true, notMpeg + QLatin1Char('.') },
        { "track not MPEG, no kiosk", Broken::TrackNotMpeg, false, notMpeg + QLatin1Char('.') },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The old session must go before the next window is made. The assignment in startKiosk
        // would build the new session while the old one still lived, and the cases without a kiosk
        // would never replace it.
        m_session.reset();
        // Writes the tour anew, so that a picture cut short in an earlier case does not spoil this
        // one.
        writeTour();
        if (c.broken == Broken::PictureCutShort)
            m_tour.write(QStringLiteral("Images/02.jpg"), picture.left(picture.size() / 2));
        m_report.clear();
        TForm1 &f = c.kiosk ? startKiosk() : start();
        if (c.broken == Broken::TrackNotMpeg)
            m_player->setOpenFailure(audioName(1), notMpeg);

        // Stop 1 plays to its end; stop 2 cannot start.
        doubleClickRow(0);
        m_clock.advance(20000);
        ASSERT_EQ(m_report.messages().size(), 1) << errors();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(m_report.messages().front(), c.message);
        }
        if (c.kiosk) {
            // Stop 3 follows as after a track's end.
            EXPECT_EQ(f.controller().currentStop(), 2);
            EXPECT_TRUE(f.controller().playing());
            EXPECT_EQ(m_player->openFile(), audioName(2));
            EXPECT_EQ(f.picture->naturalSize(), m_stops[2].picture);
            EXPECT_EQ(f.spisokeksk->itemIndex(), 2);
            // And the tour ends after it as always.
            m_clock.advance(15000 + 1000);
            // 15 s of stop 3 and one look of the watch. A negative stop means that the tour is at
            // no stop, as after start-up.
            EXPECT_EQ(f.controller().currentStop(), -10);
        } else {
            // The tour stays at the stop that failed, for good.
            m_clock.advance(600000);
            EXPECT_EQ(f.controller().currentStop(), 1);
            EXPECT_FALSE(f.controller().playing());
            EXPECT_NE(m_player->openFile(), audioName(2));
        }
        EXPECT_EQ(m_report.messages().size(), 1) << errors();
    }
}

TEST_F(KioskMode, ATourBrokenThroughoutIsTriedOncePerStopAndStartsOver)
{
    TForm1 &f = startKiosk();
    const std::string atStart = screenState();
    for (qint32 i = 0; i < 3; ++i)
        m_player->setOpenFailure(audioName(i),
                                 QStringLiteral("Cannot play file %1: broken").arg(audioName(i)));
    QTest::mouseClick(f.play, Qt::LeftButton);
    // Moves no virtual time but runs what is due now, so the three attempts must all fit into the
    // moment of the click.
    m_clock.advance(0);
    // The complete list of calls: one Open per stop, in tour order, and no attempt to play a track
    // that did not open.
    EXPECT_EQ(m_player->calls(),
              (QStringList { QStringLiteral("Open ") + audioName(0), QStringLiteral("Open ") + audioName(1),
                             QStringLiteral("Open ") + audioName(2) }));
    EXPECT_EQ(m_report.messages().size(), 3) << errors();
    // The last stop's failure ends the tour: the kiosk starts over at its next look.
    m_clock.advance(1000);
    EXPECT_EQ(screenState(), atStart);
    // And waits for the next visitor.
    m_player->clearCalls();
    // With no visitor since the reset, the kiosk must not start the broken tour again by itself,
    // which would repeat the same errors without end.
    m_clock.advance(600000);
    EXPECT_TRUE(m_player->calls().isEmpty()) << m_player->calls().join(u' ').toStdString();
    EXPECT_EQ(m_report.messages().size(), 3) << errors();
}

TEST_F(KioskMode, ABrokenSlideCountsOncePerStartOfItsStop)
{
    QStringList log;
    ErrorReport::setLog([&](const QString &line) { log.append(line); });
    // The log is global to the process and the function set above refers to a local list. The
    // guard puts a harmless one in its place before that list is gone, even when an ASSERT leaves
    // the test early.
    const auto restore = qScopeGuard([] { ErrorReport::setLog([](const QString &) {}); });
    remove(QStringLiteral("Images/s2a.jpg"));
    startKiosk();
    // Stop 2 (10 s) tries its slide at 3, 6 and 9 s.
    doubleClickRow(1);
    // One millisecond before the stop's end, so the three attempts have been made and stop 3 has
    // not begun. The report gets all three messages, but the status and the log take the repeated
    // fault once.
    m_clock.advance(9999);
    EXPECT_EQ(m_report.messages().size(), 3) << errors();
    EXPECT_EQ(m_session->status().errorCount, 1);
    EXPECT_EQ(m_session->status().lastErrorFile, QStringLiteral("Images\\s2a.jpg"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(
        log[0].endsWith(QStringLiteral(" stop 2 file Images\\s2a.jpg: Cannot open file Images\\s2a.jpg.")))
        << log[0].toStdString();

    // A new start of the stop reports it again, once.
    doubleClickRow(1);
    // Long enough for the attempts at 3 and 6 s, so two messages join the earlier three, while the
    // count and the log grow by one.
    m_clock.advance(6000);
    EXPECT_EQ(m_report.messages().size(), 5) << errors();
    EXPECT_EQ(m_session->status().errorCount, 2);
    EXPECT_EQ(log.size(), 2);
}

TEST_F(KioskMode, ATourFolderGoneIsReportedOnceWhileEachResetTriesAgain)
{
    TForm1 &f = startKiosk(30);
    const QString coverMissing = QStringLiteral("Cannot open file Images\\oblozhka.jpg.");
    // A visitor, then 30 s of nobody: the kiosk starts over.
    const auto visitorLeaves = [&] {
        // A click on an empty corner serves only as input. Without it the watch would still be at
        // the start and would not reset again.
        QTest::mouseClick(f.sPanel2, Qt::LeftButton, {}, QPoint(2, 2));
        // The idle time of 30 s plus one second for the look that notices it.
        m_clock.advance(31000);
        ASSERT_TRUE(m_session->idleWatch()->atStart());
    };
    const auto tourGoes = [&] {
        ASSERT_TRUE(QDir(m_tour.path()).removeRecursively());
    };
    const auto tourComesBack = [&] {
        writeTour();
        // The process still stands in the deleted folder. A new folder at the same path is a
        // different one, so relative file names work again only after changing into it.
        ASSERT_TRUE(QDir::setCurrent(m_tour.path()));
    };
    const struct
    {
        const char *name;
        std::function<void()> before;
        // The running total after this row, not the number it adds. The rows build on each other
        // and must stay in order: a reset that finds the cover again ends the old fault, so the
        // second deletion counts as a new one and the total goes from 1 to 2.
        qint32 errors;
    } resets[] = {
        { "the tour there", [] {}, 0 },
        { "the tour folder deleted", tourGoes, 1 },
        { "still gone", [] {}, 1 },
        { "gone for good", [] {}, 1 },
        { "the tour put back", tourComesBack, 1 },
        { "deleted again", tourGoes, 2 },
        { "and still gone", [] {}, 2 },
    };
    for (const auto &r : resets) {
        SCOPED_TRACE(r.name);
        r.before();
        visitorLeaves();
        EXPECT_EQ(m_report.messages(), QStringList(r.errors, coverMissing));
        EXPECT_EQ(m_session->status().errorCount, r.errors);
    }
    // Put back, the cover shows again at the next reset.
    tourComesBack();
    visitorLeaves();
    EXPECT_EQ(f.picture->naturalSize(), QSize(640, 480));
}

TEST_F(KioskMode, AReplacedProgramEndsAtTheNextIdleMomentNeverDuringAStop)
{
    TForm1 &f = startKiosk(5);
    QTemporaryDir dir;
    const QString installed = dir.filePath(QStringLiteral("sonavia-player"));
    const QString running = dir.filePath(QStringLiteral("running"));
    const auto make = [](const QString &name) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    make(installed);
    // A hard link keeps the old program file alive under a second name, as a running program does.
    // Once the installed name is removed and made again, the two names are surely different files.
    ASSERT_EQ(::link(QFile::encodeName(installed).constData(), QFile::encodeName(running).constData()), 0);
    m_session->setProgramUpdate(ProgramUpdate(running, installed));
    int ended = 0;
    m_session->onProgramReplaced = [&ended] {
        ++ended;
    };

    doubleClickRow(1);
    ASSERT_TRUE(f.controller().playing());
    // Removed and made anew instead of overwritten: writing into the existing file would change
    // the one that both names share, and nothing would have been replaced.
    ASSERT_TRUE(QFile::remove(installed));
    make(installed);
    m_clock.advance(3000);
    EXPECT_EQ(ended, 0) << "the upgrade cut a visitor's stop short";
    QTest::mouseClick(f.stopMC, Qt::LeftButton);
    // Three seconds after the pause, still under the idle time of 5 s.
    m_clock.advance(3000);
    EXPECT_EQ(ended, 0) << "a paused visitor may come back";
    // Seven seconds after the pause. The idle time ran out at five, so the player has started over
    // and the replaced program may end with nobody using it.
    m_clock.advance(4000);
    EXPECT_LT(f.controller().currentStop(), 0) << "the kiosk is back in its start-up state";
    EXPECT_EQ(ended, 1);
    m_clock.advance(3000);
    EXPECT_EQ(ended, 1) << "ended once";
}

TEST_F(KioskMode, AnErrorOfTheTourStartUpIsInTheStatusFromTheStart)
{
    // The session is made before the window, as the program makes it.
    remove(QStringLiteral("karta.jpg"));
    PlayerOptions options;
    options.kiosk = true;
    const QString path = m_statusDir.filePath(QStringLiteral("status.json"));
    // This constructor takes the clock and no window, so the session can already collect errors
    // and write a first status while the window is still to be built.
    m_session = std::make_unique<KioskSession>(m_clock, options, path, nullptr,
                                               QDateTime(QDate(2026, 12, 20), QTime(9, 0)));
    EXPECT_EQ(readJson(path).value(QStringLiteral("state")).toString(), QStringLiteral("waiting"));
    ResetCatalogue();
    m_form1 = std::make_unique<TForm1>(&m_clock,
                                       std::make_unique<FakeMediaPlayer>([this] { return m_clock.nowMs(); }));
    ASSERT_EQ(m_report.messages(), QStringList { QStringLiteral("Cannot open file karta.jpg.") });
    // Attached only after the missing map was reported, so the count below can only come from a
    // session that was listening before it knew the window.
    m_session->attach(*m_form1);
    m_clock.advance(1000);
    const QJsonObject o = readJson(path);
    EXPECT_EQ(o.value(QStringLiteral("errorCount")).toInt(), 1);
    EXPECT_EQ(o.value(QStringLiteral("lastError")).toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("Cannot open file karta.jpg."));
    EXPECT_FALSE(o.value(QStringLiteral("heartbeat")).toString().isEmpty());
}
