/*
 * Drives the two information windows directly, without the main window, against a small catalogue
 * placed in the shared configLines. A call to showSection(header) shows the window and copies the
 * lines after that index into its text view until a line equal to [END]; the header itself is left
 * out. Windows read configLines at the call, so a test may replace the list after set-up. Text
 * gathers over repeated calls and is emptied by closing. A section without its end raises an index
 * error, with the window and the lines copied so far left in place.
 */
#include "catalogue/Catalogue.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "platform/Skin.h"
#include "ui/RichTextView.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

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

// Gives each test both windows, freshly made and hidden, over tourLines. configLines is shared by
// the whole process, so the fixture saves it and puts it back.
class InfoWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedLines = configLines;
        configLines = StringList(tourLines);
        m_form2 = std::make_unique<TForm2>();
        m_form3 = std::make_unique<TForm3>();
    }

    // Also undoes a list that a test put into configLines itself, so the next test does not
    // inherit it.
    void TearDown() override
    {
        m_form3.reset();
        m_form2.reset();
        configLines = m_savedLines;
    }

    static QString text(const RichTextView *view) { return view->toPlainText(); }

    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;

private:
    StringList m_savedLines;
};

} // namespace

TEST_F(InfoWindows, AreCreatedHiddenWithTheirLook)
{
    struct Case
    {
        const char *name;
        QDialog *window;
        RichTextView *view;
        QString caption;
        QSize client;
    } cases[] = {
        { "instructions", m_form2.get(), m_form2->sRichEdit1, QStringLiteral("ИНСТРУКЦИИ"), { 386, 360 } },
        { "about", m_form3.get(), m_form3->sRichEdit1, QStringLiteral("О ПРОГРАММЕ"), { 378, 326 } },
    };
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The positions expected below are worked out from 1024 x 768, so on another screen the test
    // stops here rather than fail on each position.
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.window->isVisible());
        EXPECT_EQ(c.window->windowTitle(), c.caption);

        const Qt::WindowFlags flags = c.window->windowFlags();
        EXPECT_EQ(c.window->windowType(), Qt::Dialog);
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        // The flag is off on a new window; showSection turns it on, as the next test checks.
        EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
        // Equal minimum and maximum sizes fix the window, so the visitor cannot resize it.
        EXPECT_EQ(c.window->minimumSize(), c.client);
        EXPECT_EQ(c.window->maximumSize(), c.client);
        // With the attribute off, closing this window does not count towards Qt's quit on the last
        // window closed.
        EXPECT_FALSE(c.window->testAttribute(Qt::WA_QuitOnClose));

        EXPECT_EQ(c.window->palette().color(QPalette::Window), QColor(0xBF, 0xCD, 0xDB));
        EXPECT_EQ(c.window->font().pixelSize(), 11);
        EXPECT_EQ(Skin::section(c.window), QStringLiteral("FORM"));
        EXPECT_EQ(Skin::section(c.view), QStringLiteral("BUTTON"));
        EXPECT_TRUE(c.view->isReadOnly());
        EXPECT_EQ(c.view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_TRUE(text(c.view).isEmpty());

        // Size, layout and position are read once the window is shown. The 386 x 360 window
        // belongs at (512 - 193, 384 - 180) = (319, 204), the 378 x 326 one at (323, 221).
        c.window->show();
        EXPECT_EQ(c.window->size(), c.client);
        EXPECT_EQ(c.view->geometry(), QRect(QPoint(0, 0), c.client));
        // Centred by halves: the screen's half minus the window's half.
        EXPECT_EQ(c.window->pos(), QPoint(1024 / 2 - c.client.width() / 2, 768 / 2 - c.client.height() / 2));
        c.window->hide();
    }
}

TEST_F(InfoWindows, ShowSectionShowsTheLinesUpToTheExactEndLine)
{
    m_form2->showSection(1);
    EXPECT_TRUE(m_form2->isVisible());
    EXPECT_TRUE(m_form2->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The window floats above the others but is modeless, so it must not block input to the main
    // window.
    EXPECT_FALSE(m_form2->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A blank after the marker and other letter case are text; empty lines and
    // markup stay as they are.
    EXPECT_EQ(text(m_form2->sRichEdit1), instructionsText);
    EXPECT_TRUE(m_form2->sRichEdit1->isReadOnly());
}

TEST_F(InfoWindows, HeaderFollowedByEndShowsAnEmptyWindow)
{
    // Index 9 is [About] and index 10 is already [END], so the copying ends before the first line.
    m_form3->showSection(9);
    EXPECT_TRUE(m_form3->isVisible());
    EXPECT_TRUE(text(m_form3->sRichEdit1).isEmpty());
}

TEST_F(InfoWindows, MissingHeaderShowsTheCatalogueFromItsSecondLine)
{
    // instructionsLine keeps its initial 0 when there is no header.
    m_form2->showSection(0);
    // Copying starts at index 1, so the [Instructions] header appears as text, and it still ends
    // at the [END] of index 8.
    EXPECT_EQ(text(m_form2->sRichEdit1), QStringLiteral("[Instructions]\n") + instructionsText);
}

TEST_F(InfoWindows, EachPressAppendsTheSectionAgainWithoutReshowingTheWindow)
{
    m_form2->showSection(1);
    // Taken after the first showing. Setting window flags again can recreate the native window, so
    // an unchanged id shows that the second call left it alone.
    const WId id = m_form2->winId();
    m_form2->showSection(1);
    EXPECT_TRUE(m_form2->isVisible());
    EXPECT_EQ(m_form2->winId(), id);
    EXPECT_EQ(text(m_form2->sRichEdit1), instructionsText + QLatin1Char('\n') + instructionsText);
}

TEST_F(InfoWindows, EveryWayOfClosingHidesAndEmpties)
{
    struct Case
    {
        const char *name;
        // A plain function pointer is enough, as the lambdas capture nothing and get the window as
        // their argument.
        void (*closeIt)(TForm2 *);
    } cases[] = {
        { "frame button or Alt+F4",
          [](TForm2 *w) {
              w->close();
          } },
        { "rejected",
          [](TForm2 *w) {
              w->reject();
          } },
        { "Esc in the text",
          [](TForm2 *w) {
              // The key goes to the text view, which has to let it through for the dialog to
              // close.
              QTest::keyClick(w->sRichEdit1, Qt::Key_Escape);
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_form2->showSection(1);
        // Shown twice, so that closing has doubled text to clear and not just one copy.
        m_form2->showSection(1);
        c.closeIt(m_form2.get());
        EXPECT_FALSE(m_form2->isVisible());
        EXPECT_TRUE(text(m_form2->sRichEdit1).isEmpty());

        // A closed window must start over: one copy of the section, and on top again.
        m_form2->showSection(1);
        EXPECT_TRUE(m_form2->isVisible());
        EXPECT_TRUE(m_form2->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(text(m_form2->sRichEdit1), instructionsText);
        m_form2->close();
    }
}

TEST_F(InfoWindows, ClosingOneLeavesTheOtherShownAndFilled)
{
    m_form2->showSection(1);
    // Header 0 gives this window some text to lose; header 9 would leave it empty and the
    // comparison below would prove nothing.
    m_form3->showSection(0);
    const QString aboutText = text(m_form3->sRichEdit1);
    ASSERT_FALSE(aboutText.isEmpty());

    m_form2->close();
    EXPECT_FALSE(m_form2->isVisible());
    EXPECT_TRUE(m_form3->isVisible());
    EXPECT_EQ(text(m_form3->sRichEdit1), aboutText);

    // The same check the other way round: closing the second window must leave the first one
    // shown.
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
        // The window is shown before the failing read, so the error leaves it open with the lines
        // already copied.
        EXPECT_TRUE(m_form3->isVisible());
        EXPECT_EQ(text(m_form3->sRichEdit1), c.shown);
        // Closing empties the text; otherwise the lines of this case would show up in the next
        // one.
        m_form3->close();
    }
}

TEST_F(InfoWindows, MissingEndIsReportedAndTheProgramGoesOn)
{
    configLines = StringList({ QStringLiteral("[Instructions]"), QStringLiteral("only line") });
    RecordingReport recorder;
    ErrorReport::setCurrent(&recorder);
    EXPECT_FALSE(ErrorReport::guard([&] { m_form2->showSection(0); }));
    // The recorder is a local object, so it is withdrawn before it goes out of scope.
    ErrorReport::setCurrent(nullptr);
    EXPECT_EQ(recorder.messages(), QStringList { QStringLiteral("List index out of bounds (2)") });
    EXPECT_TRUE(m_form2->isVisible());
    EXPECT_EQ(text(m_form2->sRichEdit1), QStringLiteral("only line"));
}

TEST_F(InfoWindows, GlobalsNameTheLiveWindows)
{
    EXPECT_EQ(Form2, m_form2.get());
    EXPECT_EQ(Form3, m_form3.get());
    // Destroying a window must clear its own global and leave the other one as it is.
    m_form2.reset();
    EXPECT_EQ(Form2, nullptr);
    EXPECT_EQ(Form3, m_form3.get());
}
