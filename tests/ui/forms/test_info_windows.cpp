/*
 * Checks the two windows that show a section of the catalogue: their look, dragging, text and
 * closing. The fixture puts tourLines into the global configLines and builds both windows inside a
 * screen-sized host; a test then calls showSection() with a header's index and reads the text view
 * back. Each call appends the lines after that index up to an exact "[END]", and closing empties
 * the view, so the text depends on the calls made since the window was last closed. Tests of a
 * missing end replace configLines, which TearDown() restores.
 */
#include "catalogue/Catalogue.h"
#include "platform/errors/Error.h"
#include "platform/errors/ErrorReport.h"
#include "platform/skin/Skin.h"
#include "ui/controls/RichTextView.h"
#include "ui/forms/Unit2.h"
#include "ui/forms/Unit3.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A catalogue with both text sections, as LoadCatalogue keeps its lines.
//  0 Name=Old town        5 [END]<blank>   10 [END]
//  1 [Instructions]       6 [End]          11 [ENDCONFIG]
//  2 Choose a stop.       7 Last line.
//  3 (empty)              8 [END]
//  4   <b>kept</b>        9 [About]
const QStringList tourLines {
    QStringLiteral("Name=Old town"),  QStringLiteral("[Instructions]"),
    QStringLiteral("Choose a stop."), QString(),
    QStringLiteral("  <b>kept</b>"),  QStringLiteral("[END] "),
    QStringLiteral("[End]"),          QStringLiteral("Last line."),
    QStringLiteral("[END]"),          QStringLiteral("[About]"),
    QStringLiteral("[END]"),          QStringLiteral("[ENDCONFIG]"),
};
const QString instructionsText = QStringLiteral("Choose a stop.\n\n  <b>kept</b>\n[END] \n[End]\nLast line.");

// Counts the times a widget is shown and hidden.
class ShowCounter : public QObject
{
public:
    // The counter sees only what happens after it is installed, so a test creates it once the
    // window is already shown.
    explicit ShowCounter(QWidget *watched) { watched->installEventFilter(this); }
    int shows = 0;
    int hides = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        shows += event->type() == QEvent::Show ? 1 : 0;
        hides += event->type() == QEvent::Hide ? 1 : 0;
        // False passes the event on, so the widget watched behaves as it would without the
        // counter.
        return false;
    }
};

// The two windows inside a screen-sized stand-in for the main window.
class InfoWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // configLines is a global that outlives the fixture, so its content is kept here and put
        // back in TearDown().
        m_savedLines = configLines;
        configLines = StringList(tourLines);
        m_host = std::make_unique<QWidget>();
        m_host->setGeometry(QGuiApplication::primaryScreen()->geometry());
        m_host->show();
        // The windows are children of the host, and a child counts as visible only while its
        // parent is shown. The visibility and focus checks therefore need the host on the screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
        m_form2 = std::make_unique<TForm2>(m_host.get());
        m_form3 = std::make_unique<TForm3>(m_host.get());
    }

    // The windows go before the host: a QWidget deletes its children, so resetting the host first
    // would leave both pointers to be deleted a second time. A pointer already reset by a test, or
    // never set because SetUp() failed, is null and does no harm here.
    void TearDown() override
    {
        m_form3.reset();
        m_form2.reset();
        m_host.reset();
        configLines = m_savedLines;
    }

    // Plain text as the view holds it. Had a line been taken as HTML, its tags would be missing
    // here, so finding <b>kept</b> shows that the markup was inserted literally.
    static QString text(const RichTextView *view) { return view->toPlainText(); }

    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;

private:
    StringList m_savedLines;
};

} // namespace

// Looks at both windows before any section is shown, then shows each one directly, without
// showSection(), so that its view stays empty while the geometry is measured.
TEST_F(InfoWindows, AreCreatedHiddenWithTheirLook)
{
    struct Case
    {
        const char *name;
        FramedOverlay *window;
        RichTextView *view;
        QString caption;
        QSize client;
    } cases[] = {
        { "instructions", m_form2.get(), m_form2->sRichEdit1, QStringLiteral("ИНСТРУКЦИИ"), { 386, 360 } },
        { "about", m_form3.get(), m_form3->sRichEdit1, QStringLiteral("О ПРОГРАММЕ"), { 378, 326 } },
    };
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The centred position expected below is worked out from 1024 x 768, so another screen size
    // ends the test here.
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.window->isVisible());
        EXPECT_EQ(c.window->windowTitle(), c.caption);
        EXPECT_EQ(c.window->caption(), c.caption);

        // Inside the main window, with a close button and no minimise or
        // maximise: the caption bar holds that one button.
        EXPECT_FALSE(c.window->isWindow());
        EXPECT_EQ(c.window->parentWidget(), m_host.get());
        const auto buttons = c.window->captionBar()->findChildren<QAbstractButton *>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons.front(), static_cast<QAbstractButton *>(c.window->closeButton()));
        EXPECT_FALSE(c.window->isStayOnTop());
        // Equal minimum and maximum sizes mean that the window cannot be resized.
        EXPECT_EQ(c.window->minimumSize(), c.window->maximumSize());
        EXPECT_EQ(c.window->clientGeometry().size(), c.client);

        EXPECT_EQ(c.window->palette().color(QPalette::Window), QColor(0xBF, 0xCD, 0xDB));
        EXPECT_EQ(c.window->font().pixelSize(), 11);
        EXPECT_EQ(Skin::section(c.window), QStringLiteral("FORM"));
        EXPECT_EQ(Skin::section(c.view), QStringLiteral("BUTTON"));
        EXPECT_TRUE(c.view->isReadOnly());
        EXPECT_EQ(c.view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_TRUE(text(c.view).isEmpty());

        // The client size is compared again after showing, because Qt may still lay out or resize
        // a widget at that moment.
        c.window->show();
        EXPECT_EQ(c.window->clientGeometry().size(), c.client);
        EXPECT_EQ(c.view->geometry(), QRect(QPoint(0, 0), c.client));
        // The frame lies around the client area, the caption bar above it.
        const QRect client = c.window->clientGeometry();
        // QRect::right() and bottom() are the last pixel inside, one less than left plus width or
        // top plus height. Both rectangles count that way, so the differences are exactly the
        // border.
        const QRect frame = c.window->geometry();
        EXPECT_EQ(frame.left() + FramedOverlay::kBorderPx, client.left());
        EXPECT_EQ(frame.right() - FramedOverlay::kBorderPx, client.right());
        EXPECT_EQ(frame.bottom() - FramedOverlay::kBorderPx, client.bottom());
        EXPECT_EQ(client.top() - frame.top(), FramedOverlay::kBorderPx + FramedOverlay::kCaptionPx);
        // The whole window centred by halves: the screen's half minus the window's half.
        EXPECT_EQ(c.window->pos(), QPoint(1024 / 2 - frame.width() / 2, 768 / 2 - frame.height() / 2));
        c.window->hide();
    }
}

// Each step presses at the grip, moves once and releases. The window follows the pointer by the
// same distance until an edge meets the screen's, so a pull of 2000 to the right and down ends at
// the screen size minus the window size.
TEST_F(InfoWindows, CaptionDragsTheWindowWithinTheScreen)
{
    m_form2->showSection(1);
    QWidget *bar = m_form2->captionBar();
    const QPoint start = m_form2->pos();
    const QPoint grip(40, 10);
    struct Step
    {
        const char *name;
        QPoint by; // pointer movement from the press
        QPoint expected;
    } steps[] = {
        { "a little", { -30, 25 }, start + QPoint(-30, 25) },
        { "past the top left", { -2000, -2000 }, { 0, 0 } },
        { "past the bottom right", { 2000, 2000 }, { 1024 - m_form2->width(), 768 - m_form2->height() } },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        m_form2->move(start);
        QTest::mousePress(bar, Qt::LeftButton, {}, grip);
        // Built by hand so that it reports the left button as held during the move. The button
        // argument before it is NoButton because a move itself presses nothing. The global
        // position is taken while the bar is still where it was pressed.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + step.by),
                         bar->mapToGlobal(QPointF(grip + step.by)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        // The point is relative to the bar, which has moved by now, so on the screen the release
        // lies further on than the move did. The window must stay where the move put it all the
        // same.
        QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + step.by);
        EXPECT_EQ(m_form2->pos(), step.expected);
    }
    // The client area does not drag.
    m_form2->move(start);
    QTest::mousePress(m_form2->client(), Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseMove(m_form2->client(), QPoint(90, 90));
    QTest::mouseRelease(m_form2->client(), Qt::LeftButton, {}, QPoint(90, 90));
    EXPECT_EQ(m_form2->pos(), start);
}

TEST_F(InfoWindows, ShowSectionShowsTheLinesUpToTheExactEndLine)
{
    // Shown first so that the second window has something to come up above.
    m_form3->showSection(9);
    m_form2->showSection(1);
    EXPECT_TRUE(m_form2->isVisible());
    EXPECT_TRUE(m_form2->isStayOnTop());
    // Above everything else in the main window, the other window included,
    // with the keyboard in its text.
    EXPECT_EQ(m_host->childAt(m_form2->geometry().center()), m_form2->sRichEdit1->viewport());
    EXPECT_TRUE(m_form2->sRichEdit1->hasFocus());
    // Not modal, so the host and the other window still take input while this one is open.
    EXPECT_FALSE(m_form2->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A blank after the marker and other letter case are text; empty lines and
    // markup stay as they are.
    EXPECT_EQ(text(m_form2->sRichEdit1), instructionsText);
    EXPECT_TRUE(m_form2->sRichEdit1->isReadOnly());
}

TEST_F(InfoWindows, HeaderFollowedByEndShowsAnEmptyWindow)
{
    m_form3->showSection(9);
    EXPECT_TRUE(m_form3->isVisible());
    EXPECT_TRUE(text(m_form3->sRichEdit1).isEmpty());
}

TEST_F(InfoWindows, MissingHeaderShowsTheCatalogueFromItsSecondLine)
{
    // instructionsLine keeps its initial 0 when there is no header.
    m_form2->showSection(0);
    EXPECT_EQ(text(m_form2->sRichEdit1), QStringLiteral("[Instructions]\n") + instructionsText);
}

TEST_F(InfoWindows, EachPressAppendsTheSectionAgainWithoutReshowingTheWindow)
{
    m_form2->showSection(1);
    const ShowCounter counter(m_form2.get());
    m_form2->showSection(1);
    EXPECT_TRUE(m_form2->isVisible());
    EXPECT_EQ(counter.hides, 0);
    // The second copy starts on a line of its own, with nothing removed from the first.
    EXPECT_EQ(text(m_form2->sRichEdit1), instructionsText + QLatin1Char('\n') + instructionsText);
}

TEST_F(InfoWindows, EveryWayOfClosingHidesAndEmpties)
{
    struct Case
    {
        const char *name;
        // A plain function pointer is enough because the lambdas capture nothing; each gets the
        // window as its argument.
        void (*closeIt)(TForm2 *);
    } cases[] = {
        { "close command",
          [](TForm2 *w) {
              w->close();
          } },
        { "close button",
          [](TForm2 *w) {
              QTest::mouseClick(static_cast<QWidget *>(w->closeButton()), Qt::LeftButton);
          } },
        { "rejected",
          [](TForm2 *w) {
              w->reject();
          } },
        { "Esc in the text",
          [](TForm2 *w) {
              QTest::keyClick(w->sRichEdit1, Qt::Key_Escape);
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_form2->showSection(1);
        // Two copies are in the view, so closing has to remove all the text and not just the last
        // section.
        m_form2->showSection(1);
        c.closeIt(m_form2.get());
        EXPECT_FALSE(m_form2->isVisible());
        EXPECT_TRUE(text(m_form2->sRichEdit1).isEmpty());

        m_form2->showSection(1);
        EXPECT_TRUE(m_form2->isVisible());
        EXPECT_TRUE(m_form2->isStayOnTop());
        // Exactly one copy: nothing from before the closing has come back.
        EXPECT_EQ(text(m_form2->sRichEdit1), instructionsText);
        m_form2->close();
    }
}

TEST_F(InfoWindows, ClosingOneLeavesTheOtherShownAndFilled)
{
    m_form2->showSection(1);
    // Index 0 and not 9, because the section at 9 is empty and could not show whether the text
    // survives.
    m_form3->showSection(0);
    const QString aboutText = text(m_form3->sRichEdit1);
    ASSERT_FALSE(aboutText.isEmpty());

    m_form2->close();
    EXPECT_FALSE(m_form2->isVisible());
    EXPECT_TRUE(m_form3->isVisible());
    EXPECT_EQ(text(m_form3->sRichEdit1), aboutText);

    // Adds no text, but shows the window again for the check in the other direction.
    m_form2->showSection(9);
    m_form3->close();
    EXPECT_TRUE(m_form2->isVisible());
    EXPECT_TRUE(text(m_form3->sRichEdit1).isEmpty());
}

TEST_F(InfoWindows, MissingEndRaisesTheIndexErrorAfterTheLinesSoFar)
{
    struct Case
    {
        const char *name;
        qint32 header;
        const char *message;
        QString shown;
    } cases[] = {
        { "section runs to the last line", 0, "List index out of bounds (4)",
          QStringLiteral("one\n\nthree") },
        { "header is the last line", 3, "List index out of bounds (4)", QString() },
        { "header past the end", 7, "List index out of bounds (8)", QString() },
    };
    // Four lines in the end, with indexes 0 to 3, so 4 is the first one out of bounds.
    configLines = StringList({ QStringLiteral("[About]"), QStringLiteral("one"), QString() });
    configLines.append(QStringLiteral("three"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            m_form3->showSection(c.header);
            ADD_FAILURE() << "no error raised";
        } catch (const Error &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
        EXPECT_TRUE(m_form3->isVisible());
        EXPECT_EQ(text(m_form3->sRichEdit1), c.shown);
        // Empties the view for the next case; otherwise the lines shown for header 0 would still
        // be there when an empty text is expected.
        m_form3->close();
    }
}

TEST_F(InfoWindows, MissingEndIsReportedAndTheProgramGoesOn)
{
    configLines = StringList({ QStringLiteral("[Instructions]"), QStringLiteral("only line") });
    RecordingReport recorder;
    ErrorReport::setCurrent(&recorder);
    // guard() returns false when it has caught an error and passed it to the current report.
    // EXPECT and not ASSERT, so that the line below is reached in any case.
    EXPECT_FALSE(ErrorReport::guard([&] { m_form2->showSection(0); }));
    // The recorder is local to this test, so the global pointer to it must be cleared before it
    // goes out of scope.
    ErrorReport::setCurrent(nullptr);
    EXPECT_EQ(recorder.messages(), QStringList { QStringLiteral("List index out of bounds (2)") });
    EXPECT_TRUE(m_form2->isVisible());
    EXPECT_EQ(text(m_form2->sRichEdit1), QStringLiteral("only line"));
}

TEST_F(InfoWindows, GlobalsNameTheLiveWindows)
{
    EXPECT_EQ(Form2, m_form2.get());
    EXPECT_EQ(Form3, m_form3.get());
    // Destroying one window clears its own global and leaves the other's alone. TearDown() later
    // resets the same pointer again, which has no effect on null.
    m_form2.reset();
    EXPECT_EQ(Form2, nullptr);
    EXPECT_EQ(Form3, m_form3.get());
}
