// The enlarged view on the offscreen 1024 x 768 screen: how the zoom buttons,
// the clicks and keys of both windows, the close command and new pictures
// open, close and set aside the view, and where the enlarged window lies.
#include "PictureWindows.h"

#include "ui/controls/ListBox.h"

#include "ui/controls/ImageView.h"
#include "ui/controls/SpeedButton.h"

#include <QTest>
#include <QWindow>

#include <vector>

namespace {

// The rows below are plain data: apply() turns each value into a call and name() turns it into
// trace text, so a new value needs a case in both.
enum class Event {
    showLarge, // a picture too large for the panel, 1600 x 1200
    showOtherLarge, // another one, 900 x 500
    showFitting, // a picture that fits the panel, 360 x 270
    zoom, // a click on zoom (nothing happens while it is disabled)
    dezoom,
    clickPicture, // a click on the enlarged picture
    clickWindow, // a click on the enlarged window itself
    escInEnlarged,
    escInMain,
    otherKeyInEnlarged,
    otherKeyInMain,
    closeCommand, // the system's close command to the enlarged window
};

// Used in SCOPED_TRACE, so that a failure says which event led to it. The switch has no default,
// which lets a compiler warn about an enumerator without a case; the "?" covers a value that
// matches none.
const char *name(Event event)
{
    switch (event) {
    case Event::showLarge:
        return "showLarge";
    case Event::showOtherLarge:
        return "showOtherLarge";
    case Event::showFitting:
        return "showFitting";
    case Event::zoom:
        return "zoom";
    case Event::dezoom:
        return "dezoom";
    case Event::clickPicture:
        return "clickPicture";
    case Event::clickWindow:
        return "clickWindow";
    case Event::escInEnlarged:
        return "escInEnlarged";
    case Event::escInMain:
        return "escInMain";
    case Event::otherKeyInEnlarged:
        return "otherKeyInEnlarged";
    case Event::otherKeyInMain:
        return "otherKeyInMain";
    case Event::closeCommand:
        return "closeCommand";
    }
    return "?";
}

// The flags are kept apart because they do not always change together: after Esc in the main
// window fullPictureShown is still true although Form4 is hidden. The braces in the rows follow
// the order of these fields, and two swapped bools would still compile.
struct ViewState
{
    bool enlargedVisible;
    bool pictureVisible;
    bool fullPictureShown;
    bool zoomEnabled;
    bool dezoomEnabled;

    // One labelled line lets a failed comparison print both states in full. The closed view with a
    // large picture, for instance, reads "-Form4 +picture -fullPictureShown +zoom -dezoom".
    std::string text() const
    {
        const auto flag = [](const char *label, bool on) {
            return std::string(on ? "+" : "-") + label;
        };
        return flag("Form4 ", enlargedVisible) + flag("picture ", pictureVisible)
            + flag("fullPictureShown ", fullPictureShown) + flag("zoom ", zoomEnabled)
            + flag("dezoom", dezoomEnabled);
    }
};

// `after` is the whole state expected, not just the change, so a flag the event must leave alone
// is checked as well.
struct Step
{
    Event event;
    ViewState after;
};

class EnlargedView : public PictureWindows
{
protected:
    void SetUp() override
    {
        PictureWindows::SetUp();
        // A failed ASSERT in the base SetUp() returns only from that function, so the failure has
        // to be asked for here before the pictures are written.
        if (HasFatalFailure())
            return;
        m_large = writePicture(QStringLiteral("large.jpg"), QSize(1600, 1200), QColor(200, 40, 40));
        m_otherLarge = writePicture(QStringLiteral("other.jpg"), QSize(900, 500), QColor(40, 200, 40));
        m_fitting = writePicture(QStringLiteral("fits.jpg"), QSize(360, 270), QColor(40, 40, 200));
    }

    // Clicks and keys go straight to the widget named, whichever has the focus, so the main window
    // need not be active. ASSERT_TRUE returns only from this function: when a picture cannot be
    // shown, the calling test still runs on to its next check.
    void apply(Event event)
    {
        TForm1 &f = form();
        TForm4 &f4 = form4();
        switch (event) {
        case Event::showLarge:
            ASSERT_TRUE(show(m_large));
            break;
        case Event::showOtherLarge:
            ASSERT_TRUE(show(m_otherLarge));
            break;
        case Event::showFitting:
            ASSERT_TRUE(show(m_fitting));
            break;
        case Event::zoom:
            f.zoom->click();
            break;
        case Event::dezoom:
            f.dezoom->click();
            break;
        case Event::clickPicture:
            QTest::mouseClick(f4.fullpicture, Qt::LeftButton);
            break;
        case Event::clickWindow:
            // The picture covers the whole enlarged window, but QTest delivers the click to the
            // widget it is given, not to the child lying at that point. That is how the window's
            // own click handling is reached.
            QTest::mouseClick(&f4, Qt::LeftButton, {}, QPoint(1, 1));
            break;
        case Event::escInEnlarged:
            QTest::keyClick(&f4, Qt::Key_Escape);
            break;
        case Event::escInMain:
            QTest::keyClick(&f, Qt::Key_Escape);
            break;
        case Event::otherKeyInEnlarged:
            QTest::keyClick(&f4, Qt::Key_A);
            break;
        case Event::otherKeyInMain:
            QTest::keyClick(&f, Qt::Key_A);
            break;
        case Event::closeCommand:
            f4.close();
            break;
        }
    }

    // isVisibleTo() tells whether a widget would be visible if the main window were, so the flags
    // mean the same whether or not the main window is on the screen. With isVisible() they would
    // all be false under a hidden main window.
    ViewState state()
    {
        TForm1 &f = form();
        return { form4().isVisibleTo(&form()), f.picture->isVisibleTo(&f), f.isFullPictureShown(),
                 f.zoom->isEnabled(), f.dezoom->isEnabled() };
    }

    QString m_large;
    QString m_otherLarge;
    QString m_fitting;
};

} // namespace

// Replays each row step by step on the same windows. The ways of closing differ in what they leave
// behind: a click on the picture restores largeOff, a click on the window leaves both buttons
// disabled, and Esc in the enlarged window leaves only dezoom, which then enables zoom again.
TEST_F(EnlargedView, EventsOpenCloseAndSetAsideTheView)
{
    // Columns: Form4 visible, picture visible, fullPictureShown, zoom and
    // dezoom enabled, after each event.
    constexpr ViewState largeOff { false, true, false, true, false };
    // The exact opposite of largeOff in each flag. Any other mix in the rows is therefore a state
    // in which the event changed only part of the view.
    constexpr ViewState open { true, false, true, false, true };
    const struct
    {
        const char *name;
        // Each step starts from the state the one before it left. In the row for Esc in the main
        // window, fullPictureShown stays true while the view is hidden; the next large picture
        // then appears neither in the panel nor enlarged, but it enables zoom, and zoom opens the
        // view.
        std::vector<Step> steps;
    } rows[] = {
        { "zoom opens, dezoom closes",
          { { Event::showLarge, largeOff }, { Event::zoom, open }, { Event::dezoom, largeOff } } },
        { "a click on the enlarged picture closes it",
          { { Event::showLarge, largeOff }, { Event::zoom, open }, { Event::clickPicture, largeOff } } },
        { "a click on the enlarged window closes it and leaves zoom alone",
          { { Event::showLarge, largeOff },
            { Event::zoom, open },
            { Event::clickWindow, { false, true, false, false, false } } } },
        { "Esc in the enlarged window leaves both buttons; dezoom re-enables zoom",
          { { Event::showLarge, largeOff },
            { Event::zoom, open },
            { Event::escInEnlarged, { false, true, false, false, true } },
            { Event::dezoom, largeOff } } },
        { "Esc in the main window sets the view aside: the next large picture stays hidden",
          { { Event::showLarge, largeOff },
            { Event::zoom, open },
            { Event::escInMain, { false, true, true, false, false } },
            { Event::showOtherLarge, { false, false, true, true, false } },
            { Event::zoom, open } } },
        { "Esc in the main window with the view closed does nothing",
          { { Event::showLarge, largeOff }, { Event::escInMain, largeOff } } },
        { "other keys do nothing in either window",
          { { Event::showLarge, largeOff },
            { Event::zoom, open },
            { Event::otherKeyInEnlarged, open },
            { Event::otherKeyInMain, open } } },
        { "the close command clears the flag only; Esc in the main window then does nothing",
          { { Event::showLarge, largeOff },
            { Event::zoom, open },
            { Event::closeCommand, { false, false, false, false, true } },
            { Event::escInMain, { false, false, false, false, true } },
            { Event::dezoom, largeOff } } },
        { "after the close command the next picture shows in the panel",
          { { Event::showLarge, largeOff },
            { Event::zoom, open },
            { Event::closeCommand, { false, false, false, false, true } },
            { Event::showOtherLarge, { false, true, false, true, true } } } },
        { "a fitting picture closes the view",
          { { Event::showLarge, largeOff },
            { Event::zoom, open },
            { Event::showFitting, { false, true, false, false, false } },
            { Event::zoom, { false, true, false, false, false } } } },
        { "a large picture keeps the view open and enables zoom, which changes nothing",
          { { Event::showLarge, largeOff },
            { Event::zoom, open },
            { Event::showOtherLarge, { true, false, true, true, true } },
            { Event::zoom, open } } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts from the picture that fits: the view off, both
        // buttons disabled.
        apply(Event::showFitting);
        // A row may end with flags still set, such as dezoom enabled after the close command, and
        // the fitting picture has to clear them. If it does not, the test ends here, since the
        // steps would start from the wrong state.
        ASSERT_EQ(state().text(), (ViewState { false, true, false, false, false }).text());
        for (const Step &step : row.steps) {
            SCOPED_TRACE(name(step.event));
            apply(step.event);
            EXPECT_EQ(state().text(), step.after.text());
        }
    }
    EXPECT_TRUE(m_report.messages().isEmpty()) << m_report.messages().join(QLatin1Char('|')).toStdString();
}

TEST_F(EnlargedView, OpenViewIsOnTopAndHasTheKeyboardUntilItCloses)
{
    TForm1 &f = form();
    TForm4 &f4 = form4();
    f.show();
    // Qt gives the keyboard focus only inside the active window, so without this wait the
    // hasFocus() checks below could fail whatever the view does.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    apply(Event::showLarge);
    // A large picture alone does not raise the view; that comes with zoom.
    EXPECT_FALSE(f4.isStayOnTop());
    // Gives the focus a known place to return to when the view closes.
    f.spisokeksk->setFocus();

    apply(Event::zoom);
    EXPECT_TRUE(f4.isStayOnTop());
    EXPECT_TRUE(f4.windowFlags() & Qt::FramelessWindowHint);
    // Inside the main window and above everything in it, with the keyboard.
    EXPECT_EQ(f4.parentWidget(), &f);
    EXPECT_FALSE(f4.isWindow());
    // childAt() returns the topmost child at a point, and the geometry is in the main window's
    // coordinates because f4 is its child. Finding fullpicture there shows that nothing else
    // covers the centre of the view.
    EXPECT_EQ(f.childAt(f4.geometry().center()), f4.fullpicture);
    EXPECT_TRUE(f4.hasFocus());
    EXPECT_EQ(describe(f4.geometry()), describe(QRect(103, 77, 819, 614)));

    // Closing it gives the keyboard back to where it was.
    QTest::keyClick(f.windowHandle(), Qt::Key_Escape);
    // The key was sent to the native window, not to a widget, so it took the route of a real key
    // press to whatever had the focus. That it closed the view confirms that the view held the
    // keyboard.
    EXPECT_FALSE(f4.isVisible());
    EXPECT_TRUE(f.spisokeksk->hasFocus());
}

TEST_F(EnlargedView, WindowIsSizedToThePictureAndCentredOnTheScreen)
{
    // The limits are 0.8 of 1024 x 768, cut to 819 x 614. A picture beyond either one is scaled by
    // the tighter: 900 x 500 becomes 819 wide and 500 * 819 / 900 = 455 high. The position
    // subtracts whole halves, 512 - 409 = 103 and 384 - 227 = 157; halving the difference 1024 -
    // 819 instead would give 102.
    const struct
    {
        const char *name;
        QSize natural;
        QRect window;
        bool stretch;
    } cases[] = {
        { "within 0.8 of the screen", { 800, 600 }, { 112, 84, 800, 600 }, false },
        { "too large, width-bound", { 1600, 1200 }, { 103, 77, 819, 614 }, true },
        { "only the width too large", { 900, 500 }, { 103, 157, 819, 455 }, true },
        { "too high, height-bound", { 600, 900 }, { 308, 77, 409, 614 }, true },
    };
    TForm4 &f4 = form4();
    // First held ready behind a closed view, then changed within an open one.
    for (const bool opened : { false, true }) {
        if (opened) {
            apply(Event::showLarge);
            apply(Event::zoom);
        }
        // All four sizes are too large for the panel. One that fitted would close the view and
        // break the second pass, which expects it to stay open throughout.
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (opened ? ", view open" : ", view closed"));
            // The hue comes from the width, giving 80, 160, 180 and 240, so a picture left over
            // from another case is recognised by its colour. The name p.jpg is the same each time
            // and could not tell them apart.
            const QColor color = QColor::fromHsv(c.natural.width() % 360, 200, 200);
            ASSERT_TRUE(show(writePicture(QStringLiteral("p.jpg"), c.natural, color)));
            EXPECT_EQ(f4.isVisibleTo(&form()), opened);
            EXPECT_EQ(describe(f4.geometry()), describe(c.window));
            EXPECT_EQ(describe(f4.fullpicture->geometry()), describe(QRect(QPoint(0, 0), c.window.size())));
            EXPECT_EQ(f4.fullpicture->stretch(), c.stretch);
            // The size of the picture as loaded, which stays 1600 x 1200 even where the image
            // drawn is 819 x 614.
            EXPECT_EQ(f4.fullpicture->naturalSize(), c.natural);
            // The new picture itself, already at the window's size.
            const QImage drawn = f4.fullpicture->image();
            // Has to hold before the centre pixel is read, because the coordinates below come from
            // this image.
            ASSERT_EQ(drawn.size(), c.window.size());
            const QColor centre = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
            // JPEG does not keep colours exactly, hence the tolerance. It is well below 20, the
            // smallest distance between two of the hues, and none of them lies near 0 or 360,
            // where a plain difference would go wrong.
            EXPECT_LT(qAbs(centre.hue() - color.hue()), 6) << centre.name().toStdString();
            // While the view is open the panel's picture stays hidden.
            EXPECT_EQ(form().picture->isVisibleTo(&form()), !opened);
        }
    }
}
