#include "ui/controls/RichTextView.h"

#include "platform/content/ContentFolder.h"
#include "platform/text/RtfReader.h"
#include "platform/text/TextCodec.h"
#include "ui/rules/Appearance.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <vector>

namespace {

// The text of a plain file as the view shows it: every line break one LF,
// and a line longer than the cap broken after a space near it (or at the cap
// when it has none in its second half).
QString plainTextOf(const QByteArray &content)
{
    QString text = TextCodec::decode(content);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    const qsizetype cap = RichTextView::maxParagraphChars;
    QString capped;
    qsizetype lineStart = 0;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n') {
            lineStart = i + 1;
        } else if (i - lineStart >= cap) {
            qsizetype breakAt = i;
            const qsizetype space = QStringView(text).sliced(lineStart, i - lineStart).lastIndexOf(u' ');
            if (space >= cap / 2)
                breakAt = lineStart + space + 1;
            capped += QStringView(text).sliced(copied, breakAt - copied);
            capped += u'\n';
            copied = breakAt;
            lineStart = breakAt;
        }
    }
    if (copied == 0)
        return text;
    capped += QStringView(text).sliced(copied);
    return capped;
}

} // namespace

struct RichTextView::Loading
{
    // The file as read, until the first step turns it into text.
    QByteArray content;
    // What each step reads.
    qsizetype stepSize = RichTextView::stepBytes;
    bool begun = false;
    std::unique_ptr<RtfReader::Steps> rtf;
    QString plain;
    qsizetype plainDone = 0;
};

RichTextView::RichTextView(QWidget *parent) : QTextEdit(parent)
{
    m_steps.setInterval(0);
    connect(&m_steps, &QTimer::timeout, this, [this] {
        if (!step())
            return;
        m_steps.stop();
        m_loading.reset();
        emit laidOut(countLines());
    });
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab stops every half inch, as word processors place them by default.
    setTabStopDistance(48);
    // The page paints every pixel of the viewport itself (paintEvent), so a
    // scroll step moves the lines already drawn and draws only the new
    // ones, instead of drawing the panel, the frame and every line again.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void RichTextView::paintEvent(QPaintEvent *event)
{
    // The page's background, as the view drew it beneath the viewport.
    QPainter(viewport()).fillRect(event->rect(), palette().brush(QPalette::Base));
    QTextEdit::paintEvent(event);
}

RichTextView::~RichTextView() = default;

qint32 RichTextView::loadFromFile(const QString &builtName)
{
    qint64 fileBytes = 0;
    QByteArray content = ContentFolder::readStart(builtName, maxTextBytes, &fileBytes);
    abandonLoading();
    m_cutMessage.clear();
    m_cutFile.clear();
    if (fileBytes > maxTextBytes) {
        m_cutMessage = QStringLiteral("Stop text %1 is too long (%2 bytes): only its first %3 MiB are shown")
                           .arg(builtName)
                           .arg(fileBytes)
                           .arg(maxTextBytes >> 20);
        m_cutFile = builtName;
    }
    // Laid out at the width it is shown at, also before the view is shown.
    layoutNow();
    auto loading = std::make_unique<Loading>();
    loading->content = std::move(content);
    m_loading = std::move(loading);
    if (m_allInSteps) {
        m_loading->stepSize = shortStepBytes;
        // The previous text stays until the first step replaces it.
        m_steps.start();
        return -1;
    }

    const bool atOnce = fileBytes <= synchronousBytes;
    bool done = step();
    while (!done && atOnce)
        done = step();
    showStart();
    if (done) {
        m_loading.reset();
        return countLines();
    }
    m_steps.start();
    return -1;
}

void RichTextView::beginLoading(Loading &loading)
{
    loading.begun = true;
    const QByteArray &content = loading.content;
    const QByteArray afterMark = content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content;
    if (RtfReader::isRtf(afterMark)) {
        loading.rtf = std::make_unique<RtfReader::Steps>(afterMark, document(), maxParagraphChars);
    } else {
        document()->clear();
        loading.plain = plainTextOf(content);
    }
    loading.content.clear();
    m_hasLines = false;
    showStart();
}

bool RichTextView::step()
{
    Loading &loading = *m_loading;
    if (!loading.begun)
        beginLoading(loading);
    bool done = false;
    if (loading.rtf) {
        const int from = document()->characterCount() - 1;
        done = loading.rtf->step(loading.stepSize);
        // The text's own sizes grow with the view's font.
        if (Appearance::textScale() != 1.0)
            scaleFontSizes(from, Appearance::textScale());
    } else {
        const qsizetype n = std::min<qsizetype>(loading.stepSize, loading.plain.size() - loading.plainDone);
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(loading.plain.sliced(loading.plainDone, n), QTextCharFormat());
        loading.plainDone += n;
        done = loading.plainDone >= loading.plain.size();
    }
    // The text added by this step is laid out now, within the step.
    QTextDocument *doc = document();
    doc->documentLayout()->blockBoundingRect(doc->lastBlock());
    if (!m_hasLines && !doc->isEmpty()) {
        m_hasLines = true;
        showStart();
    }
    return done;
}

void RichTextView::finishLoading()
{
    if (!m_loading)
        return;
    while (!step()) { }
    abandonLoading();
}

void RichTextView::abandonLoading()
{
    m_steps.stop();
    m_loading.reset();
}

void RichTextView::scaleFontSizes(int from, double factor)
{
    // The runs are found first and changed afterwards: a changed run may
    // merge with its neighbour, which would make a walk over them meet a run
    // twice.
    struct Run
    {
        int start;
        int end;
        qreal pointSize;
    };
    std::vector<Run> runs;
    for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int end = fragment.position() + fragment.length();
            const QTextCharFormat format = fragment.charFormat();
            if (end > from && format.hasProperty(QTextFormat::FontPointSize))
                runs.push_back({ std::max(from, fragment.position()), end, format.fontPointSize() });
        }
    }
    QTextCursor cursor(document());
    for (const Run &run : runs) {
        QTextCharFormat scaled;
        scaled.setFontPointSize(run.pointSize * factor);
        cursor.setPosition(run.start);
        cursor.setPosition(run.end, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(scaled);
    }
}

void RichTextView::layoutNow() const
{
    auto *self = const_cast<RichTextView *>(this);
    self->ensurePolished();
    // A view that was resized while hidden has not yet placed its viewport and
    // scroll bar; do now what its first showing would do.
    if (testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent resized(size(), QSize());
        QCoreApplication::sendEvent(self, &resized);
        self->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    QTextDocument *doc = document();
    const qreal width = viewport()->width();
    if (doc->pageSize().width() != width)
        doc->setPageSize(QSizeF(width, -1));
    doc->documentLayout()->documentSize(); // finishes the layout of every block
}

qint32 RichTextView::displayLineCount() const
{
    layoutNow();
    return countLines();
}

qint32 RichTextView::countLines() const
{
    qint32 lines = 0;
    QTextLine last;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (layout == nullptr || layout->lineCount() == 0)
            continue;
        lines += layout->lineCount();
        last = layout->lineAt(layout->lineCount() - 1);
    }
    if (last.isValid() && last.textLength() == 0)
        --lines;
    return lines;
}

void RichTextView::scrollLineDown()
{
    layoutNow();
    QScrollBar *bar = verticalScrollBar();
    const int value = bar->value();
    // The line at the top of the view is the last one that starts at or above
    // the view's top; the first line counts as starting at the very top, so
    // that the document's margin above it is not taken for a line.
    bool first = true;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (layout == nullptr)
            continue;
        const qreal blockTop = layout->position().y();
        for (int i = 0; i < layout->lineCount(); ++i) {
            if (first) {
                first = false;
                continue;
            }
            // Rounded up, so that the line found next time is this one.
            const int top = qCeil(blockTop + layout->lineAt(i).y());
            if (top > value) {
                bar->setValue(std::min(top, bar->maximum()));
                return;
            }
        }
    }
}

void RichTextView::appendLine(const QString &line)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (m_hasLines)
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(line, QTextCharFormat());
    m_hasLines = true;
}

void RichTextView::clearText()
{
    abandonLoading();
    m_cutMessage.clear();
    m_cutFile.clear();
    document()->clear();
    m_hasLines = false;
    showStart();
}

void RichTextView::showStart()
{
    moveCursor(QTextCursor::Start);
    verticalScrollBar()->setValue(0);
}
