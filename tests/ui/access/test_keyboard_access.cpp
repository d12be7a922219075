// The player without a mouse, through the real window on the offscreen
// screen: every key of the tour, the focus frame that appears once a key is
// used, the paused look, and the map's focus ring, panning and Enter.
#include "PlayingTour.h"

#include "platform/errors/Error.h"
#include "platform/skin/Skin.h"
#include "ui/access/FocusRing.h"
#include "ui/access/KeyCommands.h"
#include "ui/access/KeyboardAccess.h"
#include "ui/controls/EffectLabel.h"
#include "ui/controls/Gauge.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Panel.h"
#include "ui/controls/SpeedButton.h"
#include "ui/forms/ErrorBox.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <string>

namespace {

std::string rectText(QRect r)
{
    return describe(r);
}

} // namespace

// Adds the key input and the paused-look check to PlayingTour, which supplies the forms, the
// player, the clock and the error report the tests read. A test calls start() first and gives its
// keys to type(), so they pass through Qt's own delivery instead of calling a handler directly.
class KeyboardAccessTest : public PlayingTour
{
protected:
    // A key as the window system delivers it: to the control with the
    // focus, or to the window when none has it.
    // Media keys included, which QTest cannot name by a character.
    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The event carries the text a keyboard would give along with the key code. Key_M has the
        // code of a capital M, so it is lowered to "m"; Return gives a carriage return and Esc
        // character 27. Tab, the arrows, Page Up and Down and the media keys match no branch and
        // go with empty text.
        QString text;
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            text = QStringLiteral("\r");
        else if (key == Qt::Key_Escape)
            text = QString(QChar(27));
        else if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
            text = QString(QChar(key)).toLower();
        // Click sends a press and then a release. The event goes to the main window's handle, not
        // to a widget, so Qt chooses the receiver by focus; sending it to a chosen control would
        // skip what the tests check.
        QTest::sendKeyEvent(QTest::Click, m_form1->windowHandle(), Qt::Key(key), text, modifiers);
    }

    // A control that never had the property gives an invalid QVariant, which reads as false, so
    // this can be asked of any widget.
    bool keyFocusMarked(const QWidget *control) const { return control->property("keyFocus").toBool(); }

    // The paused look and the playback state agree.
    void expectPausedLook(bool paused)
    {
        // The pause is visible in three separate places: the square button held down, the gauge's
        // own flag and the form's answer. Checking them together catches a path that updates one
        // and forgets another.
        const TForm1 &f = *m_form1;
        EXPECT_EQ(f.stopMC->staysDown(), paused);
        EXPECT_EQ(f.progress->paused(), paused);
        EXPECT_EQ(f.pausedShown(), paused);
    }
};

// Checks the mapping from key to command alone, with no window or player. The answer depends on
// four inputs together: Right gives MapNext on the map even while held, while a held Page Down
// gives None, and Tab gives None unless the map is shown.
TEST(KeyCommands, KeysAskForTheirCommands)
{
    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        // True for the repeats a held key sends, false for its first press.
        bool autoRepeat;
        // Switches the meaning of Tab and the arrows: with the map hidden they must give None, so
        // that the focus and the list keep them.
        bool mapShown;
        KeyCommand expected;
    } cases[] = {
        { "Return", Qt::Key_Return, Qt::NoModifier, false, false, KeyCommand::Activate },
        { "Enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier, false, false, KeyCommand::Activate },
        { "Space", Qt::Key_Space, Qt::NoModifier, false, false, KeyCommand::PlayPause },
        { "play/pause key", Qt::Key_MediaTogglePlayPause, Qt::NoModifier, false, false,
          KeyCommand::PlayPause },
        { "play key", Qt::Key_MediaPlay, Qt::NoModifier, false, false, KeyCommand::Play },
        { "pause key", Qt::Key_MediaPause, Qt::NoModifier, false, false, KeyCommand::Pause },
        { "stop key", Qt::Key_MediaStop, Qt::NoModifier, false, false, KeyCommand::Pause },
        { "pause key on the play key's Shift level", Qt::Key_MediaPause, Qt::ShiftModifier, false, false,
          KeyCommand::Pause },
        { "next key with Shift", Qt::Key_MediaNext, Qt::ShiftModifier, false, false, KeyCommand::Next },
        { "Ctrl+pause key belongs to the system", Qt::Key_MediaPause, Qt::ControlModifier, false, false,
          KeyCommand::None },
        { "Page Down", Qt::Key_PageDown, Qt::NoModifier, false, false, KeyCommand::Next },
        { "next key", Qt::Key_MediaNext, Qt::NoModifier, false, false, KeyCommand::Next },
        { "Page Up", Qt::Key_PageUp, Qt::NoModifier, false, false, KeyCommand::Previous },
        { "previous key", Qt::Key_MediaPrevious, Qt::NoModifier, false, false, KeyCommand::Previous },
        { "M", Qt::Key_M, Qt::NoModifier, false, false, KeyCommand::OpenMap },
        { "M in the Russian layout", 0x042C, Qt::NoModifier, false, false, KeyCommand::OpenMap },
        { "F1", Qt::Key_F1, Qt::NoModifier, false, false, KeyCommand::Instructions },
        { "+ typed with Shift", Qt::Key_Plus, Qt::ShiftModifier, false, false, KeyCommand::ZoomIn },
        { "+ on the keypad", Qt::Key_Plus, Qt::KeypadModifier, false, false, KeyCommand::ZoomIn },
        { "= on the + key", Qt::Key_Equal, Qt::NoModifier, false, false, KeyCommand::ZoomIn },
        { "-", Qt::Key_Minus, Qt::NoModifier, false, false, KeyCommand::ZoomOut },
        { "Shift+M is not the map", Qt::Key_M, Qt::ShiftModifier, false, false, KeyCommand::None },
        { "Esc keeps its own meanings", Qt::Key_Escape, Qt::NoModifier, false, true, KeyCommand::None },
        { "Ctrl+M is not the map", Qt::Key_M, Qt::ControlModifier, false, false, KeyCommand::None },
        { "a held Page Down steps once", Qt::Key_PageDown, Qt::NoModifier, true, false, KeyCommand::None },
        { "Tab off the map moves the focus", Qt::Key_Tab, Qt::NoModifier, false, false, KeyCommand::None },
        { "Tab on the map", Qt::Key_Tab, Qt::NoModifier, false, true, KeyCommand::MapNext },
        { "Shift+Tab on the map", Qt::Key_Backtab, Qt::ShiftModifier, false, true, KeyCommand::MapPrevious },
        { "Right on the map", Qt::Key_Right, Qt::NoModifier, false, true, KeyCommand::MapNext },
        { "Down on the map", Qt::Key_Down, Qt::NoModifier, false, true, KeyCommand::MapNext },
        { "Left on the map", Qt::Key_Left, Qt::NoModifier, false, true, KeyCommand::MapPrevious },
        { "Up on the map", Qt::Key_Up, Qt::NoModifier, false, true, KeyCommand::MapPrevious },
        { "a held arrow keeps moving", Qt::Key_Right, Qt::NoModifier, true, true, KeyCommand::MapNext },
        { "Down off the map is the list's", Qt::Key_Down, Qt::NoModifier, false, false, KeyCommand::None },
    };
    // The expectation does not stop the loop, so one wrong row still lets the later ones run; the
    // trace puts the row's name into the failure message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyCommandFor(c.key, c.modifiers, c.autoRepeat, c.mapShown), c.expected);
    }
}

// Each row brings the tour into a starting state with the mouse, sends one key and then compares
// the controller, the list, the player and the paused look. The key under test is thus the only
// key the window has received in that row.
TEST_F(KeyboardAccessTest, EachKeyDrivesTheTourAsItsButtonDoes)
{
    // The state before the key. PlayingFirst and PausedFirst have row 0 started, PlayingSecond has
    // row 1, and Idle has had no stop started.
    enum class Before { Idle, PlayingFirst, PausedFirst, PlayingSecond };
    const struct
    {
        const char *name;
        Before before;
        int key;
        qint32 stop; // currentStop after the key
        bool paused;
        bool restarted; // the track was opened again
    } cases[] = {
        { "Space before any stop starts the selected one", Before::Idle, Qt::Key_Space, 0, false, true },
        { "Space pauses", Before::PlayingFirst, Qt::Key_Space, 0, true, false },
        { "Space resumes", Before::PausedFirst, Qt::Key_Space, 0, false, false },
        { "play/pause key pauses", Before::PlayingFirst, Qt::Key_MediaTogglePlayPause, 0, true, false },
        { "play/pause key resumes", Before::PausedFirst, Qt::Key_MediaTogglePlayPause, 0, false, false },
        { "play key resumes", Before::PausedFirst, Qt::Key_MediaPlay, 0, false, false },
        { "play key while playing changes nothing", Before::PlayingFirst, Qt::Key_MediaPlay, 0, false,
          false },
        { "pause key pauses", Before::PlayingFirst, Qt::Key_MediaPause, 0, true, false },
        { "pause key while paused changes nothing", Before::PausedFirst, Qt::Key_MediaPause, 0, true, false },
        { "stop key pauses", Before::PlayingFirst, Qt::Key_MediaStop, 0, true, false },
        { "Page Down plays the next stop", Before::PlayingFirst, Qt::Key_PageDown, 1, false, true },
        { "next key plays the next stop", Before::PlayingFirst, Qt::Key_MediaNext, 1, false, true },
        { "Page Up plays the previous stop", Before::PlayingSecond, Qt::Key_PageUp, 0, false, true },
        { "previous key plays the previous stop", Before::PlayingSecond, Qt::Key_MediaPrevious, 0, false,
          true },
        { "Page Up on the first stop does nothing", Before::PlayingFirst, Qt::Key_PageUp, 0, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Started anew for each row: the Idle row needs a tour where nothing has played, and a
        // pause left by one row would spoil the next.
        TForm1 &f = start();
        if (c.before != Before::Idle) {
            // PausedFirst takes row 0 here as well; its pause is added by the click on the square
            // below.
            doubleClickRow(c.before == Before::PlayingSecond ? 1 : 0);
            m_clock.advance(3000);
        }
        if (c.before == Before::PausedFirst)
            QTest::mouseClick(f.stopMC, Qt::LeftButton);
        // Forgets the calls made while setting up. Without this the "Open" of the double click
        // would still be listed, and "Space pauses" would look as if it had opened the track
        // again.
        m_player->clearCalls();

        type(c.key);
        EXPECT_EQ(f.controller().currentStop(), c.stop);
        EXPECT_EQ(f.spisokeksk->itemIndex(), c.stop);
        // No row may end with the player stopped: even the stop key has to leave it paused, so
        // that the place in the track can be resumed.
        EXPECT_EQ(m_player->mode(), c.paused ? MediaPlayer::Mode::Paused : MediaPlayer::Mode::Playing);
        // Tells resuming from starting over, which the mode alone cannot: both end in Playing, but
        // only a start opens the file. On failure the recorded calls are printed.
        EXPECT_EQ(m_player->calls().contains(QStringLiteral("Open ") + audioName(c.stop)), c.restarted)
            << m_player->calls().join(QLatin1Char(' ')).toStdString();
        expectPausedLook(c.paused);
        EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
    }
}

TEST_F(KeyboardAccessTest, EnterInTheStopListStartsTheRowTheArrowsChose)
{
    TForm1 &f = start();
    // The arrows reach the list only while it has the focus. Two Downs then lead from row 0 to row
    // 2, so the test relies on row 0 being selected at the start.
    f.spisokeksk->setFocus();
    type(Qt::Key_Down);
    type(Qt::Key_Down);
    // Moving the selection starts nothing.
    EXPECT_EQ(f.controller().currentStop(), -10);
    type(Qt::Key_Return);
    EXPECT_EQ(f.controller().currentStop(), 2);
    EXPECT_EQ(m_player->openFile(), audioName(2));
    // Goes from row 2 to row 1 while stop 2 is playing, so Enter must replace a running stop as
    // well as start a first one. The keypad's Enter has its own key code and modifier and must do
    // the same as Return.
    type(Qt::Key_Up);
    type(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.controller().currentStop(), 1);
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(KeyboardAccessTest, KeysOpenTheMapAndTheInstructionsAndEscStillLeavesTheMap)
{
    TForm1 &f = start();
    doubleClickRow(0);
    type(Qt::Key_F1);
    EXPECT_TRUE(m_form2->isVisible());
    EXPECT_EQ(m_form2->sRichEdit1->toPlainText(), QStringLiteral("Выберите остановку."));
    // The instructions open in a window of their own, so the main window is made active again
    // before the next key. Activation comes through the event loop, hence the wait; going on
    // without it would leave the receiver of the keys uncertain.
    m_form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form1.get()));

    type(Qt::Key_M);
    EXPECT_TRUE(f.karta->isVisible());
    // The panel and the map take turns: the panel is hidden while the map is shown, and Esc must
    // undo both halves.
    EXPECT_FALSE(f.sPanel3->isVisible());
    // Playback goes on behind the map, and its keys still work there.
    type(Qt::Key_PageDown);
    EXPECT_EQ(f.controller().currentStop(), 1);
    EXPECT_TRUE(f.karta->isVisible());
    type(Qt::Key_Escape);
    EXPECT_FALSE(f.karta->isVisible());
    EXPECT_TRUE(f.sPanel3->isVisible());
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(KeyboardAccessTest, PlusAndMinusOpenAndCloseTheEnlargedPictureAsTheMagnifiers)
{
    TForm1 &f = start();
    // Before any picture is too large for the panel there is nothing to enlarge.
    type(Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_FALSE(f.isFullPictureShown());
    doubleClickRow(0); // its picture is too large for the panel
    // The key should work just where the magnifier button does, so the button must be enabled
    // before plus is tried; otherwise a failure below would say nothing about the key.
    ASSERT_TRUE(f.zoom->isEnabled());
    type(Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_TRUE(f.isFullPictureShown());
    EXPECT_TRUE(m_form4->isVisible());
    // The magnifier is disabled while the enlarged view is open, so it cannot be opened twice.
    EXPECT_FALSE(f.zoom->isEnabled());
    type(Qt::Key_Minus);
    EXPECT_FALSE(f.isFullPictureShown());
    EXPECT_FALSE(m_form4->isVisible());
    EXPECT_TRUE(f.picture->isVisible());
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(KeyboardAccessTest, SpaceOnAFocusedButtonPausesAndEnterPressesTheButton)
{
    TForm1 &f = start();
    doubleClickRow(0);
    // Qt's own buttons take Space as a press when they have the focus, so the play/pause command
    // has to get the key first. The focus stays here for the Return below, which must press this
    // same button and open the map.
    f.sButton1->setFocus();
    type(Qt::Key_Space);
    EXPECT_TRUE(f.pausedShown());
    EXPECT_FALSE(f.karta->isVisible()) << "Space must not press the focused button";
    type(Qt::Key_Return);
    EXPECT_TRUE(f.karta->isVisible());
}

TEST_F(KeyboardAccessTest, AnOpenErrorBoxKeepsItsKeys)
{
    TForm1 &f = start();
    doubleClickRow(0);
    ErrorBoxReport boxes;
    // Replaces the fixture's collecting report with one that opens a box, since the test needs a
    // box on the screen.
    ErrorReport::setCurrent(&boxes);
    bool closed = false;
    // Queued before the error is raised: it runs when the event loop turns inside guard(), while
    // the box is open. Code placed after guard() would find the box already closed.
    QTimer::singleShot(0, &f, [&] {
        ASSERT_EQ(ErrorBoxReport::openBoxes().size(), 1);
        // Space closes the box, as its OK does; it pauses nothing.
        ErrorBox *box = ErrorBoxReport::openBoxes().back();
        QObject::connect(box, &ErrorBox::finished, [&closed] { closed = true; });
        type(Qt::Key_Space);
        // Closes the box by its button if the key did not, so that guard() can return and the test
        // ends with a failure at most, not a hang.
        if (!closed)
            QTest::mouseClick(box->okButton(), Qt::LeftButton);
    });
    ErrorReport::guard([] { throw Error(QStringLiteral("Cannot open file TEXT\\02.txt")); });
    // The current report is a pointer to the local object, so the fixture's own must be back in
    // place before `boxes` goes out of scope.
    ErrorReport::setCurrent(&m_report);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(f.pausedShown());
    EXPECT_EQ(m_player->mode(), MediaPlayer::Mode::Playing);
}

TEST_F(KeyboardAccessTest, TheFocusFrameAppearsOnlyOnceAKeyIsUsed)
{
    TForm1 &f = start();
    // The mouse alone never shows it.
    clickRow(1);
    QTest::mouseClick(f.sButton1, Qt::LeftButton);
    type(Qt::Key_Escape);
    // Esc is a key too; only the mouse was used before it.
    EXPECT_FALSE(f.isMapShown());
    // Esc above was a key, and a mouse press takes the mark away, so this click has to come before
    // the check. It goes to the viewport because that is the widget of a list that receives the
    // mouse, and the item's rectangle is given in its coordinates.
    QTest::mouseClick(f.spisokeksk->viewport(), Qt::LeftButton, {},
                      f.spisokeksk->visualItemRect(f.spisokeksk->item(1)).center());
    // Looks at every child widget, not just the list and the button, as a stray mark could be on
    // any of them.
    for (QWidget *control : f.findChildren<QWidget *>())
        EXPECT_FALSE(keyFocusMarked(control)) << control->objectName().toStdString();

    // Focus given by the program, not by a key; the Tab after it then moves on to the exit button
    // and brings the mark with it.
    f.spisokeksk->setFocus();
    type(Qt::Key_Tab);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, f.exit);
    EXPECT_TRUE(keyFocusMarked(focus));
    EXPECT_FALSE(keyFocusMarked(f.spisokeksk));
    // The property on the control and the pointer kept by the keyboard object must name the same
    // widget, since the property is what a control is asked for and the pointer is what is cleared
    // later.
    EXPECT_EQ(f.keyboard().markedControl(), focus);

    // A mouse press takes it away again.
    QTest::mouseClick(f.spisokeksk->viewport(), Qt::LeftButton, {},
                      f.spisokeksk->visualItemRect(f.spisokeksk->item(0)).center());
    EXPECT_EQ(f.keyboard().markedControl(), nullptr);
    EXPECT_FALSE(keyFocusMarked(f.exit));
    EXPECT_FALSE(keyFocusMarked(f.spisokeksk));
}

TEST_F(KeyboardAccessTest, TheSkinsFocusFrameAndPausedBarChangeNoFontOrPlace)
{
    TForm1 &f = start();
    f.sSkinManager1->setSkinDirectory(QStringLiteral(SONAVIA_SOURCE_DIR "/Skins/"));
    f.sSkinManager1->setActive(true);
    // With no skin active the comparison below would pass without testing anything, so the test
    // stops here.
    ASSERT_TRUE(f.sSkinManager1->active());
    // Lets the events posted by the change of skin run, so that the first snapshot shows the
    // settled look.
    QCoreApplication::processEvents();
    // Takes a snapshot as pairs of a control's name and its font and place in one string, so a
    // failure names the control and prints both values. Labels keep an empty place but still have
    // their font compared.
    const auto look = [&f, this] {
        std::vector<std::pair<QString, QString>> controls;
        for (const QWidget *w : f.findChildren<QWidget *>()) {
            // The main window's own controls: the enlarged view inside it
            // sizes itself to each picture.
            if (w == m_form4.get() || m_form4->isAncestorOf(w))
                continue;
            // A caption's size follows its text.
            const QString place = qobject_cast<const EffectLabel *>(w)
                ? QString()
                : QString::fromStdString(describe(w->geometry()));
            // The program's own controls, not the parts Qt makes inside them.
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QStringLiteral("qt_")))
                controls.emplace_back(w->objectName(), w->font().toString() + QLatin1Char(' ') + place);
        }
        return controls;
    };
    const auto before = look();
    doubleClickRow(0);
    f.sMemo1->setFocus();
    // Walks the key focus over several controls, so the frame is put on and taken off more than
    // once and not just for one kind of control.
    for (int i = 0; i < 8; ++i)
        type(Qt::Key_Tab);
    type(Qt::Key_Space);
    ASSERT_TRUE(f.pausedShown());
    // The second Space resumes the stop and the mouse click ends the key focus. The snapshot after
    // them therefore shows whether the frame or the paused bar left a lasting change behind.
    type(Qt::Key_Space);
    clickRow(1);
    const auto after = look();
    // Both lists are read by the same index below, so a difference in length must stop the test.
    // The order matches because findChildren walks the same tree both times.
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].first.toStdString());
        EXPECT_EQ(after[i].second.toStdString(), before[i].second.toStdString());
    }
    f.sSkinManager1->setActive(false);
}

TEST_F(KeyboardAccessTest, PausedStopHoldsTheSquareDownAndColoursTheBarUntilItPlays)
{
    TForm1 &f = start();
    expectPausedLook(false);
    doubleClickRow(0);
    m_clock.advance(4000);
    QTest::mouseClick(f.stopMC, Qt::LeftButton);
    expectPausedLook(true);
    // The pause is also told in words, for those who cannot see the colour; the text must go away
    // again when the stop plays.
    EXPECT_EQ(f.progress->accessibleDescription(), QStringLiteral("Пауза"));
    // A second press on the square keeps it down.
    QTest::mouseClick(f.stopMC, Qt::LeftButton);
    expectPausedLook(true);
    QTest::mouseClick(f.play, Qt::LeftButton);
    expectPausedLook(false);
    EXPECT_TRUE(f.progress->accessibleDescription().isEmpty());

    // Another stop started while paused plays, and so is not shown paused.
    QTest::mouseClick(f.stopMC, Qt::LeftButton);
    doubleClickRow(2);
    expectPausedLook(false);
    EXPECT_EQ(m_player->mode(), MediaPlayer::Mode::Playing);

    // The bar is drawn in the paused colour's hue, and in another one while
    // the stop plays.
    const auto barHue = [&f] {
        // Both samples are taken at the same progress and the same spot, so only the colour can
        // differ. The spot is an eighth of the way along and halfway down: a bar 400 pixels wide
        // is read at x = 50.
        f.progress->setProgress(50);
        const QImage bar = f.progress->grab().toImage();
        return bar.pixelColor(bar.width() / 8, bar.height() / 2).hue();
    };
    const int playingHue = barHue();
    QTest::mouseClick(f.stopMC, Qt::LeftButton);
    const int pausedHue = barHue();
    // The hue may be off by up to 8 degrees, which leaves room for shading; the next check asks
    // for more than 40 between the two states, so the tolerance cannot hide a bar that stays the
    // same.
    EXPECT_NEAR(pausedHue, Gauge::pausedColor().hue(), 8);
    EXPECT_GT(std::abs(playingHue - pausedHue), 40);
}

class MapKeyboard : public KeyboardAccessTest
{
protected:
    // The ring moves with the map, so its own geometry does not tell whether the player can see
    // it. With the map at (-1836, -1192), a spot at (2800, 1900) appears at (964, 708) in the
    // window.
    QRect ringInWindow() const
    {
        const FocusRing *ring = m_form1->mapFocusRing;
        return QRect(ring->mapTo(m_form1.get(), QPoint(0, 0)), ring->size());
    }
    // QRect::center() rounds down for an even size. A ring from 10 with width 40 ends at 49 and
    // gives 29, while its true middle is 30; the added pixel makes up for that.
    QPoint ringCentreOnMap() const { return m_form1->mapFocusRing->geometry().center() + QPoint(1, 1); }
};

TEST_F(MapKeyboard, TabAndArrowsWalkTheHotspotsInCatalogueOrderAndEnterStartsOne)
{
    // The third stop far in the map's corner, so reaching it pans the map.
    m_stops[2].spot = QPoint(2800, 1900);
    // Writes the changed spot to the tour folder, which must happen before start() loads the tour.
    writeTour();
    TForm1 &f = start();
    type(Qt::Key_M);
    ASSERT_TRUE(f.isMapShown());
    EXPECT_FALSE(f.mapFocusRing->isVisible()) << "no ring before a key moves it";

    // These steps build on one another in a single visit, so their order matters. The map pans
    // only as far as the new stop needs from where it stands: stop 1 is seen at (0, 0), (-640,
    // -440) and (-40, -40), depending on what came before.
    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        qint32 focus;
        // The map's position in the window; negative values mean it has slid left and up.
        QPoint mapTopLeft;
    } steps[] = {
        { "Tab stands on the selected row's stop", Qt::Key_Tab, Qt::NoModifier, 0, { 0, 0 } },
        { "Tab", Qt::Key_Tab, Qt::NoModifier, 1, { 0, 0 } },
        // 2800 + 20 + 40 must come within 1024, 1900 + 60 within 768.
        { "Right pans to the far stop", Qt::Key_Right, Qt::NoModifier, 2, { -1836, -1192 } },
        { "Down goes round to the first", Qt::Key_Down, Qt::NoModifier, 0, { -40, -40 } },
        { "Shift+Tab goes round back", Qt::Key_Backtab, Qt::ShiftModifier, 2, { -1836, -1192 } },
        { "Left", Qt::Key_Left, Qt::NoModifier, 1, { -640, -440 } },
        { "Up", Qt::Key_Up, Qt::NoModifier, 0, { -40, -40 } },
        { "Tab", Qt::Key_Tab, Qt::NoModifier, 1, { -40, -40 } },
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        type(s.key, s.modifiers);
        EXPECT_EQ(f.mapFocusIndex(), s.focus);
        EXPECT_EQ(f.karta->pos(), s.mapTopLeft);
        EXPECT_TRUE(f.mapFocusRing->isVisible());
        EXPECT_EQ(ringCentreOnMap(), m_stops[size_t(s.focus)].spot);
        EXPECT_TRUE(f.rect().contains(ringInWindow())) << rectText(ringInWindow());
        // No bare strip may show at an edge. At (-1836, -1192) the 3000 x 2000 map still reaches
        // to 1164 and 808, beyond the window's 1024 x 768.
        EXPECT_TRUE(f.karta->geometry().contains(f.rect())) << "the map still covers the window";
        EXPECT_EQ(f.controller().currentStop(), -10) << "moving the ring starts nothing";
    }
    EXPECT_EQ(f.mapFocusRing->accessibleName(), QStringLiteral("2.Мост"));

    // Enter starts the stop under the ring, as a press there does, and
    // brings the panels back. Only that stop: its hotspot overlaps the next.
    type(Qt::Key_Return);
    EXPECT_FALSE(f.isMapShown());
    EXPECT_TRUE(f.sPanel1->isVisible());
    EXPECT_EQ(f.controller().currentStop(), 1);
    // The whole list is compared, and nothing was cleared before it, so this also shows that
    // walking the ring never touched the player.
    EXPECT_EQ(m_player->calls(),
              (QStringList { QStringLiteral("Open FULL\\02.mp3"), QStringLiteral("Play") }));

    // The ring waits where it was for the next visit.
    type(Qt::Key_M);
    // Unlike on the first visit, the ring is there at once, before any key moves it.
    EXPECT_TRUE(f.mapFocusRing->isVisible());
    EXPECT_EQ(f.mapFocusIndex(), 1);
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(MapKeyboard, EnterWithoutAChosenHotspotStartsNothing)
{
    TForm1 &f = start();
    type(Qt::Key_M);
    type(Qt::Key_Return);
    // Enter has no stop to act on until a key has placed the ring, and must then leave the map
    // open instead of returning to the panels.
    EXPECT_TRUE(f.isMapShown());
    EXPECT_EQ(f.controller().currentStop(), -10);
}

// Adds mouse input at window positions. It goes through the window's handle, so Qt finds the
// widget under the point itself, and a drag stays in fixed coordinates while the map moves beneath
// it.
class MapTouch : public KeyboardAccessTest
{
protected:
    // The mouse in window coordinates, as the window system delivers it.
    void pressAt(QPoint window) { QTest::mousePress(m_form1->windowHandle(), Qt::LeftButton, {}, window); }
    void moveTo(QPoint window) { QTest::mouseMove(m_form1->windowHandle(), window); }
    void releaseAt(QPoint window)
    {
        QTest::mouseRelease(m_form1->windowHandle(), Qt::LeftButton, {}, window);
    }
};

TEST_F(MapTouch, TheBackControlIsOffWithoutATouchScreenAndReturnsLikeTheRightButton)
{
    TForm1 &f = start();
    EXPECT_FALSE(f.mapBackControlShown()) << "the offscreen screen has no touch input";
    type(Qt::Key_M);
    EXPECT_FALSE(f.mapBack->isVisible());
    type(Qt::Key_Escape);

    // With the enlarged view open, the way back brings it back, as the right
    // button does.
    doubleClickRow(0);
    QTest::mouseClick(f.zoom, Qt::LeftButton);
    ASSERT_TRUE(m_form4->isVisible());
    // Switched on by hand, since no touch screen is present to do it, and before the map is
    // opened.
    f.setMapBackControlShown(true);
    QTest::mouseClick(f.sButton1, Qt::LeftButton);
    ASSERT_TRUE(f.mapBack->isVisible());
    EXPECT_FALSE(m_form4->isVisible());
    // A finger-sized control in the window's corner, above the map.
    const QRect back = f.mapBack->geometry();
    EXPECT_GE(back.width(), 48);
    EXPECT_GE(back.height(), 48);
    EXPECT_LE(back.left(), 32);
    EXPECT_LE(back.top(), 32);
    // childAt() returns the topmost child at a point, so this fails if the map covers the control.
    EXPECT_EQ(f.childAt(back.center()), f.mapBack);

    QTest::mouseClick(f.mapBack, Qt::LeftButton);
    EXPECT_FALSE(f.isMapShown());
    EXPECT_FALSE(f.mapBack->isVisible());
    EXPECT_TRUE(f.sPanel1->isVisible());
    EXPECT_TRUE(m_form4->isVisible());
    EXPECT_EQ(f.controller().currentStop(), 0);
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(MapTouch, ATouchScreenShowsTheBackControlOfItself)
{
    // Created before start(), so the form finds a touch screen when it is set up. The pointer owns
    // the device and removes it at the end of the test; the test above expects none to be present.
    std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
    TForm1 &f = start();
    EXPECT_TRUE(f.mapBackControlShown());
    QTest::mouseClick(f.sButton1, Qt::LeftButton);
    EXPECT_TRUE(f.mapBack->isVisible());
    // A tap on it, as a finger gives it.
    const QPoint centre = f.mapBack->rect().center();
    // The temporary sequence sends its event when it is destroyed at the end of the statement, so
    // press and release arrive as two events. Both use point 0, which makes them the same finger.
    QTest::touchEvent(f.mapBack, touchScreen.get()).press(0, centre, f.mapBack);
    QTest::touchEvent(f.mapBack, touchScreen.get()).release(0, centre, f.mapBack);
    EXPECT_FALSE(f.isMapShown());
}

TEST_F(MapTouch, ADragFollowsTheFingerAndIsClampedOnRelease)
{
    const struct
    {
        const char *name;
        QPoint by;
        // The map's position before the button is released. It may leave the allowed range here,
        // as (150, 100) does; only the release brings it back to (0, 0).
        QPoint whileMoving;
        QPoint released;
    } cases[] = {
        { "within the clamp", { -300, -200 }, { -300, -200 }, { -300, -200 } },
        { "past the top left edge", { 150, 100 }, { 150, 100 }, { 0, 0 } },
        { "a long drag within the map", { -900, -700 }, { -900, -700 }, { -900, -700 } },
        { "a small movement is no drag", { 8, -6 }, { 0, 0 }, { 0, 0 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TForm1 &f = start();
        f.setMapBackControlShown(true);
        type(Qt::Key_M);
        const QPoint from(500, 400); // open ground, in the window and on the map
        pressAt(from);
        // The movement comes in two parts, so the map must follow the distance from the press, not
        // add up the moves: for (-300, -200) it passes (-150, -100) and has to end at (-300,
        // -200).
        moveTo(from + c.by / 2);
        moveTo(from + c.by);
        EXPECT_EQ(f.karta->pos(), c.whileMoving);
        releaseAt(from + c.by);
        EXPECT_EQ(f.karta->pos(), c.released);
        EXPECT_TRUE(f.isMapShown());
        // The release that ends a drag must not count as a press on the map and start a stop.
        EXPECT_EQ(f.controller().currentStop(), -10);
    }

    // A drag that goes further than the map on a second visit: clamped to its
    // far edge from where it stood.
    TForm1 &f = start();
    f.setMapBackControlShown(true);
    type(Qt::Key_M);
    pressAt(QPoint(900, 700));
    moveTo(QPoint(100, 100));
    releaseAt(QPoint(100, 100));
    pressAt(QPoint(900, 700));
    moveTo(QPoint(-900, -900));
    // The first drag left the map at (-800, -600), and this one adds (-1800, -1600) without a
    // limit while the button is down.
    EXPECT_EQ(f.karta->pos(), QPoint(-2600, -2200));
    releaseAt(QPoint(-900, -900));
    // The smallest position at which a 3000 x 2000 map still fills the window: (-1976, -1232).
    EXPECT_EQ(f.karta->pos(), QPoint(1024 - 3000, 768 - 2000));
}

TEST_F(MapTouch, WithoutTheTouchControlsADragStillJumpsOnlyOnRelease)
{
    TForm1 &f = start();
    type(Qt::Key_M);
    pressAt(QPoint(500, 400));
    moveTo(QPoint(300, 250));
    // Without the touch controls the map stays still during the drag and takes the whole distance
    // at the release: 300 - 500 and 250 - 400 give (-200, -150).
    EXPECT_EQ(f.karta->pos(), QPoint(0, 0));
    releaseAt(QPoint(300, 250));
    EXPECT_EQ(f.karta->pos(), QPoint(-200, -150));
}
