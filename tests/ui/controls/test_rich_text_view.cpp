// The rich-text view: loading a stop's text from the tour folder, the display
// line count the text timer divides the track by, the one-line scroll of its
// tick, and the line list of the information windows.
#include "ui/controls/RichTextView.h"

#include "TestHelpers.h"
#include "TourFolder.h"
#include "platform/errors/Error.h"
#include "platform/text/RtfReader.h"
#include "platform/text/TextCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(SONAVIA_FIXTURES "/rtf/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The main window's text view at 1024 x 768: 447 x 427 with the 16-pixel
// font, never shown unless a test shows it.
class RichTextViewTest : public ::testing::Test
{
protected:
    RichTextViewTest()
    {
        QFont font = m_view->font();
        font.setPixelSize(16);
        m_view->setFont(font);
        m_view->resize(447, 427);
    }

    // Loads `bytes` as the stop text TEXT\01.txt.
    void load(const QByteArray &bytes)
    {
        m_folder.write(QStringLiteral("TEXT/01.txt"), bytes);
        m_view->loadFromFile(QStringLiteral("TEXT\\01.txt"));
    }

    // The lines of one paragraph of `text` in the view's font at `width`,
    // laid out here without the view.
    int linesOfParagraph(const QString &text, qreal width) const
    {
        QTextLayout layout(text, m_view->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        while (layout.createLine().isValid()) {
            layout.lineAt(lines).setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        return lines;
    }

    // The width the text wraps at: the viewport less the document's margins.
    qreal textWidth() const { return m_view->viewport()->width() - 2 * m_view->document()->documentMargin(); }

    // The top of every display line, in the scroll bar's units.
    std::vector<int> lineTops() const
    {
        std::vector<int> tops;
        for (QTextBlock block = m_view->document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i)
                tops.push_back(qCeil(layout->position().y() + layout->lineAt(i).y()));
        }
        return tops;
    }

    TourFolder m_folder;
    std::unique_ptr<RichTextView> m_view = std::make_unique<RichTextView>();
};

} // namespace

TEST_F(RichTextViewTest, IsReadOnlyWithTheScrollBarAlwaysShownAndWordWrap)
{
    EXPECT_TRUE(m_view->isReadOnly());
    EXPECT_EQ(m_view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(m_view->lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_EQ(m_view->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

TEST_F(RichTextViewTest, ShortParagraphsCountOneLineEachWithoutAFinalEmptyLine)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        qint32 lines;
    } cases[] = {
        { "empty file", "", 0 },
        { "one line without a line end", "one", 1 },
        { "one line with a line end", "one\r\n", 1 },
        { "three lines", "a\r\nb\r\nc", 3 },
        { "three lines, final line end", "a\r\nb\r\nc\r\n", 3 },
        { "empty line in between counts", "a\r\n\r\nb\r\n", 3 },
        { "only the last empty line is dropped", "a\r\n\r\n", 2 },
        { "a lone line end", "\r\n", 1 },
        { "LF and lone CR end lines too", "a\nb\rc\n", 3 },
        { "RTF with a final \\par", "{\\rtf1 a\\par b\\par}", 2 },
        { "RTF without one", "{\\rtf1 a\\par b}", 2 },
        { "RTF line break", "{\\rtf1 a\\line b\\par}", 2 },
        { "empty RTF", "{\\rtf1}", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.text);
        EXPECT_EQ(m_view->displayLineCount(), c.lines);
    }
}

TEST_F(RichTextViewTest, LongParagraphsCountTheirWrappedLines)
{
    const QString words
        = QStringLiteral("Перед вами икона пятнадцатого века из собора. ").repeated(12).trimmed();
    const QString unbroken = QString(300, u'ж');
    load((words + QStringLiteral("\n") + unbroken + QStringLiteral("\nend\n")).toUtf8());
    const qint32 count = m_view->displayLineCount(); // also places the viewport of the hidden view
    const int wordLines = linesOfParagraph(words, textWidth());
    const int unbrokenLines = linesOfParagraph(unbroken, textWidth());
    ASSERT_GT(wordLines, 5);
    ASSERT_GT(unbrokenLines, 5); // a word longer than a line breaks anywhere
    EXPECT_EQ(count, wordLines + unbrokenLines + 1);

    // A narrower view wraps into more lines, counted at the new width.
    m_view->resize(300, 427);
    const qint32 narrower = m_view->displayLineCount();
    EXPECT_EQ(narrower, linesOfParagraph(words, textWidth()) + linesOfParagraph(unbroken, textWidth()) + 1);
    EXPECT_GT(narrower, count);
}

TEST_F(RichTextViewTest, CountIsTheSameBeforeAndAfterTheViewIsShown)
{
    load(QStringLiteral("Слово за словом идёт рассказ экскурсовода. ").repeated(40).toUtf8());
    const qint32 hidden = m_view->displayLineCount();
    EXPECT_EQ(m_view->document()->pageSize().width(), m_view->viewport()->width());
    m_view->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_view->displayLineCount(), hidden);
    EXPECT_GT(hidden, 10);
}

TEST_F(RichTextViewTest, RichTextFilesCountTheirDisplayLines)
{
    // Every paragraph of these files fits the view's width; the LibreOffice
    // file has a line break in its third paragraph, and both end with \par.
    load(fixture("libreoffice-cyrillic.rtf"));
    EXPECT_EQ(m_view->displayLineCount(), 5);
    load(fixture("wordpad-cp1251-fcharset204.rtf"));
    EXPECT_EQ(m_view->displayLineCount(), 2);
    EXPECT_EQ(m_view->toPlainText(), u("Зал второй\nПеред вами красная звезда ★, café.\n"));
}

TEST_F(RichTextViewTest, PlainTextIsUtf8WhenValidElseWindows1251InTheViewsFont)
{
    // Loaded after a bold, large RTF so that nothing of its formats may linger.
    load("{\\rtf1 {\\b\\fs48 bold}}");
    struct Case
    {
        const char *file;
        QString text;
    } cases[] = {
        { "plain-cp1251-crlf.txt", u("Зал первый\nИкона XV века.\n") },
        { "plain-utf8-lf.txt", u("Зал первый\nИкона XV века — ёлка.\n") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        load(fixture(c.file));
        EXPECT_EQ(m_view->toPlainText(), c.text);
        EXPECT_EQ(m_view->displayLineCount(), 2);
        const QTextCharFormat format = m_view->document()->begin().begin().fragment().charFormat();
        EXPECT_NE(format.fontWeight(), QFont::Bold);
        EXPECT_FALSE(format.hasProperty(QTextFormat::FontPointSize));
        EXPECT_EQ(m_view->document()->defaultFont().pixelSize(), 16);
    }
}

TEST_F(RichTextViewTest, MissingFileRaisesAndKeepsThePreviousText)
{
    load("{\\rtf1 kept\\par}");
    try {
        m_view->loadFromFile(QStringLiteral("TEXT\\02.txt"));
        FAIL() << "no error";
    } catch (const Error &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cannot open file TEXT\\02.txt"));
    }
    EXPECT_EQ(m_view->toPlainText(), QStringLiteral("kept\n"));
    EXPECT_EQ(m_view->displayLineCount(), 1);
}

TEST_F(RichTextViewTest, ScrollLineDownBringsTheNextDisplayLineToTheTop)
{
    // A paragraph that wraps, then thirty short ones: the scroll goes line by
    // line, also inside a paragraph.
    QString text = QStringLiteral("длинный абзац ").repeated(40) + QStringLiteral("\n");
    for (int i = 1; i <= 30; ++i)
        text += QStringLiteral("Строка %1\n").arg(i);
    load(text.toUtf8());
    const qint32 lines = m_view->displayLineCount();
    const std::vector<int> tops = lineTops();
    ASSERT_EQ(static_cast<qint32>(tops.size()), lines + 1); // with the final empty line
    const int wrapped = m_view->document()->begin().layout()->lineCount();
    ASSERT_GT(wrapped, 3);
    QScrollBar *bar = m_view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), tops[static_cast<size_t>(wrapped)]) << "the short lines must be reachable";
    EXPECT_EQ(bar->value(), 0);

    size_t line = 0;
    while (tops[line + 1] <= bar->maximum()) {
        m_view->scrollLineDown();
        ++line;
        ASSERT_EQ(bar->value(), tops[line]) << "after " << line << " ticks";
    }
    // The last lines are in view: one more tick goes to the end, further ones
    // change nothing.
    m_view->scrollLineDown();
    EXPECT_EQ(bar->value(), bar->maximum());
    m_view->scrollLineDown();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_LT(static_cast<qint32>(line), lines);
}

// A scroll step moves the lines already drawn and draws only the new ones:
// the window then shows what drawing it all again shows, and the page's own
// colour fills the viewport over a window of another colour.
TEST(RichTextViewScrolling, StepsDrawWhatAFullRepaintDraws)
{
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::red);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(480, 460);
    RichTextView view(&window);
    view.setGeometry(16, 16, 447, 427);
    for (int i = 1; i <= 120; ++i)
        view.appendLine(
            QStringLiteral("Строка %1 of the stop's text, long enough to wrap once in the view").arg(i));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto shown = [&window] {
        QCoreApplication::processEvents();
        return window.screen()->grabWindow(window.winId()).toImage();
    };
    shown();
    for (int step = 1; step <= 6; ++step) {
        view.scrollLineDown();
        const QImage stepped = shown();
        window.repaint();
        const QImage repainted = shown();
        ASSERT_FALSE(stepped.isNull());
        EXPECT_TRUE(stepped == repainted) << "after step " << step;
    }
    const QPoint corner = view.viewport()->mapTo(&window, QPoint(0, 0));
    EXPECT_EQ(shown().pixelColor(corner), view.palette().color(QPalette::Base));
}

TEST_F(RichTextViewTest, ScrollLineDownChangesNothingWhenTheTextFits)
{
    load("one\r\ntwo\r\n");
    m_view->scrollLineDown();
    EXPECT_EQ(m_view->verticalScrollBar()->value(), 0);
    load("");
    m_view->scrollLineDown();
    EXPECT_EQ(m_view->verticalScrollBar()->value(), 0);
}

TEST_F(RichTextViewTest, LoadingShowsTheStartOfTheNewText)
{
    load(QByteArray("line\r\n").repeated(100));
    for (int i = 0; i < 10; ++i)
        m_view->scrollLineDown();
    ASSERT_GT(m_view->verticalScrollBar()->value(), 0);
    load(QByteArray("again\r\n").repeated(100));
    EXPECT_EQ(m_view->verticalScrollBar()->value(), 0);
}

TEST_F(RichTextViewTest, AppendedLinesStayAsTheyAreUntilCleared)
{
    const QString lines[] = { u("Нажмите кнопку."), QString(), u("  <b>not markup</b> "), QString() };
    for (const QString &line : lines)
        m_view->appendLine(line);
    EXPECT_EQ(m_view->document()->blockCount(), 4);
    EXPECT_EQ(m_view->toPlainText(), u("Нажмите кнопку.\n\n  <b>not markup</b> \n"));

    m_view->clearText();
    EXPECT_TRUE(m_view->toPlainText().isEmpty());
    m_view->appendLine(QString());
    m_view->appendLine(u("after"));
    EXPECT_EQ(m_view->toPlainText(), u("\nafter"));
}

namespace {

// A word processor's RTF of `bytes` bytes: Cyrillic paragraphs with bold,
// italic and colour, as many as fill the size.
QByteArray longRtf(qint64 bytes)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}"
                     "{\\colortbl;\\red192\\green0\\blue0;}\\f0\\fs24 ";
    const QByteArray paragraph = "\\pard\\qj {\\b \\'c7\\'e0\\'eb} \\'cf\\'e5\\'f0\\'e5\\'e4 {\\i "
                                 "\\'e8\\'ea\\'ee\\'ed\\'e0} {\\cf1 XV} \\'e2\\'e5\\'ea\\'e0 "
                                 "\\'e8 \\'f1\\'f2\\'e5\\'ed\\'fb.\\par\n";
    while (rtf.size() < bytes)
        rtf += paragraph;
    return rtf + "}";
}

QByteArray longPlain(qint64 bytes, const QByteArray &lineEnd = "\r\n")
{
    QByteArray text;
    const QByteArray line = "\xcf\xe5\xf0\xe5\xe4 \xe2\xe0\xec\xe8 \xe8\xea\xee\xed\xe0 XV \xe2\xe5\xea\xe0.";
    while (text.size() < bytes)
        text += line + lineEnd;
    return text.left(bytes);
}

} // namespace

TEST_F(RichTextViewTest, StopTextsInEveryEncodingShowTheSameText)
{
    const QString text = u("Ратуша\r\nЧасы на башне\r\n");
    const QString bom(QChar(0xFEFF));
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        { "Windows-1251", iconvEncoded(text, "CP1251") },
        { "UTF-8", iconvEncoded(text, "UTF-8") },
        { "UTF-8 with its mark", iconvEncoded(bom + text, "UTF-8") },
        { "UTF-16 as Notepad's Unicode", iconvEncoded(text, "UTF-16") },
        { "UTF-16 big endian with its mark", iconvEncoded(bom + text, "UTF-16BE") },
        // A word processor's UTF-8 mark before RTF still makes it rich text.
        { "RTF after a UTF-8 mark",
          "\xEF\xBB\xBF{\\rtf1\\ansi\\ansicpg1251 \\'d0\\'e0\\'f2\\'f3\\'f8\\'e0\\par \\'d7\\'e0\\'f1\\'fb "
          "\\'ed\\'e0 "
          "\\'e1\\'e0\\'f8\\'ed\\'e5\\par}" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        load(c.bytes);
        EXPECT_EQ(m_view->toPlainText(), u("Ратуша\nЧасы на башне\n"));
        EXPECT_EQ(m_view->displayLineCount(), 2);
    }
}

// A text laid out in steps must count exactly the lines the same text has
// when it is laid out in one go, as the view always did before: in the
// steps of a long text, and in the short steps of a load all in steps.
TEST_F(RichTextViewTest, TextLaidOutInStepsCountsExactlyTheLinesOfOneLayout)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool allInSteps;
    } cases[] = {
        { "RTF", longRtf(600 << 10), false },
        { "plain CR LF", longPlain(600 << 10), false },
        { "plain LF, a step boundary inside CR LF impossible", longPlain(300 << 10, "\n"), false },
        { "RTF in short steps", longRtf(80 << 10), true },
        { "plain CR LF in short steps", longPlain(80 << 10), true },
    };
    m_view->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_view->setAllInSteps(c.allInSteps);
        m_folder.write(QStringLiteral("TEXT/01.txt"), c.bytes);
        qint32 counted = -2;
        const auto connection
            = QObject::connect(m_view.get(), &RichTextView::laidOut, [&](qint32 n) { counted = n; });
        ASSERT_EQ(m_view->loadFromFile(QStringLiteral("TEXT\\01.txt")), -1);
        EXPECT_TRUE(m_view->isLoading());
        EXPECT_TRUE(QTest::qWaitFor([&] { return counted != -2; }, 60000));
        QObject::disconnect(connection);
        EXPECT_FALSE(m_view->isLoading());
        EXPECT_TRUE(m_view->cutMessage().isEmpty());

        QTextDocument whole;
        whole.setDefaultFont(m_view->font());
        whole.setDefaultTextOption(m_view->document()->defaultTextOption());
        whole.setPageSize(m_view->document()->pageSize());
        if (RtfReader::isRtf(c.bytes)) {
            RtfReader::read(c.bytes, &whole);
        } else {
            QString text = TextCodec::decode(c.bytes);
            text.replace(u("\r\n"), u("\n"));
            whole.setPlainText(text);
        }
        whole.documentLayout()->documentSize();
        qint32 lines = 0;
        for (QTextBlock block = whole.begin(); block.isValid(); block = block.next())
            lines += block.layout()->lineCount();
        if (whole.lastBlock().length() == 1)
            --lines; // the last empty line is not counted
        EXPECT_GT(counted, 400);
        EXPECT_EQ(counted, lines);
        EXPECT_EQ(m_view->displayLineCount(), counted);
        EXPECT_EQ(m_view->toPlainText(), whole.toPlainText());
    }
}

TEST_F(RichTextViewTest, AllInStepsReadsAtOnceAndReplacesTheTextInALaterStep)
{
    load("{\\rtf1 kept\\par}");
    m_view->setAllInSteps(true);
    const struct
    {
        const char *name;
        QByteArray bytes;
        qint32 lines;
    } cases[] = {
        { "plain", "one\r\ntwo\r\nthree\r\n", 3 },
        { "RTF", "{\\rtf1 first\\par second\\par}", 2 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.write(QStringLiteral("TEXT/01.txt"), c.bytes);
        const QString before = m_view->toPlainText();
        qint32 counted = -2;
        const auto connection
            = QObject::connect(m_view.get(), &RichTextView::laidOut, [&](qint32 n) { counted = n; });
        ASSERT_EQ(m_view->loadFromFile(QStringLiteral("TEXT\\01.txt")), -1);
        // The previous text stays until the step.
        EXPECT_TRUE(m_view->isLoading());
        EXPECT_EQ(m_view->toPlainText(), before);
        EXPECT_TRUE(QTest::qWaitFor([&] { return counted != -2; }, 5000));
        QObject::disconnect(connection);
        EXPECT_EQ(counted, c.lines);
        EXPECT_EQ(m_view->displayLineCount(), c.lines);
        EXPECT_EQ(m_view->verticalScrollBar()->value(), 0);
    }
    // A file that cannot be read is still raised by the load itself.
    EXPECT_THROW(m_view->loadFromFile(QStringLiteral("TEXT\\02.txt")), Error);
    EXPECT_FALSE(m_view->isLoading());
    EXPECT_EQ(m_view->toPlainText(), QStringLiteral("first\nsecond\n"));
    // finishLoading completes a load that has not begun.
    m_folder.write(QStringLiteral("TEXT/01.txt"), "alone");
    m_view->loadFromFile(QStringLiteral("TEXT\\01.txt"));
    m_view->finishLoading();
    EXPECT_EQ(m_view->toPlainText(), QStringLiteral("alone"));
}

// A huge text is read and laid out in steps with the event loop turning
// between them, and cut at the limit. The test counts the turns of the loop
// (the ticks of a 0 ms timer) while the load goes on: a load done in one go,
// or in a few large pieces, gives far fewer than one tick per step. It also
// checks that no paragraph exceeds the cap, since one paragraph is laid out
// in one go. How long the steps take is measured by bench-stop_text, not here.
TEST_F(RichTextViewTest, AHugeTextKeepsTheEventLoopTurningAndIsCutAtTheLimit)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        { "30 MB of RTF", longRtf(30 << 20) },
        { "30 MB of plain text", longPlain(30 << 20) },
        { "30 MB of plain text in one paragraph", QByteArray(30 << 20, 'x') },
    };
    m_view->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.write(QStringLiteral("TEXT/01.txt"), c.bytes);
        qint32 counted = -2;
        const auto connection
            = QObject::connect(m_view.get(), &RichTextView::laidOut, [&](qint32 n) { counted = n; });
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start();
        ASSERT_EQ(m_view->loadFromFile(QStringLiteral("TEXT\\01.txt")), -1);
        EXPECT_TRUE(m_view->isLoading());
        EXPECT_TRUE(QTest::qWaitFor([&] { return counted != -2; }, 120000));
        ticker.stop();
        QObject::disconnect(connection);
        // The shown 2 MiB take 128 steps of 16 KiB (a little fewer for RTF,
        // whose markup is read in the same steps but not shown): at least
        // one turn of the loop for each 32 KiB.
        EXPECT_GE(ticks, 64);
        int longestBlock = 0;
        for (QTextBlock b = m_view->document()->begin(); b.isValid(); b = b.next())
            longestBlock = std::max(longestBlock, b.length() - 1);
        EXPECT_LE(longestBlock, RichTextView::maxParagraphChars);
        EXPECT_EQ(m_view->cutMessage(),
                  u("Stop text TEXT\\01.txt is too long (%1 bytes): only its first 2 MiB are shown")
                      .arg(c.bytes.size()));
        EXPECT_GT(counted, 10000);
        EXPECT_EQ(m_view->displayLineCount(), counted);
        // Scrolling the shown part stays a step of one line.
        const int before = m_view->verticalScrollBar()->value();
        m_view->scrollLineDown();
        EXPECT_GT(m_view->verticalScrollBar()->value(), before);
        EXPECT_LT(m_view->verticalScrollBar()->value(), before + 3 * QFontMetrics(m_view->font()).height());
    }
}

TEST_F(RichTextViewTest, ANewLoadAbandonsOneInProgress)
{
    m_folder.write(QStringLiteral("TEXT/01.txt"), longPlain(1 << 20));
    m_folder.write(QStringLiteral("TEXT/02.txt"), "short\r\n");
    int laidOut = 0;
    QObject::connect(m_view.get(), &RichTextView::laidOut, [&] { ++laidOut; });
    ASSERT_EQ(m_view->loadFromFile(QStringLiteral("TEXT\\01.txt")), -1);
    EXPECT_EQ(m_view->loadFromFile(QStringLiteral("TEXT\\02.txt")), 1);
    EXPECT_FALSE(m_view->isLoading());
    QTest::qWait(100);
    EXPECT_EQ(laidOut, 0);
    EXPECT_EQ(m_view->toPlainText(), u("short\n"));

    // A tool without an event loop finishes a load at once.
    ASSERT_EQ(m_view->loadFromFile(QStringLiteral("TEXT\\01.txt")), -1);
    m_view->finishLoading();
    EXPECT_FALSE(m_view->isLoading());
    EXPECT_EQ(m_view->toPlainText().size(), TextCodec::decode(longPlain(1 << 20)).remove(u'\r').size());
    QTest::qWait(50);
    EXPECT_EQ(laidOut, 0);
}
