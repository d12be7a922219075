#include "ui/RichTextView.h"

#include "platform/ContentFolder.h"
#include "platform/RtfReader.h"
#include "platform/TextCodec.h"
#include "ui/Appearance.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

RichTextView::RichTextView(QWidget *parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab stops every half inch, as word processors place them by default.
    setTabStopDistance(48);
}

void RichTextView::loadFromFile(const QString &builtName)
{
    const QByteArray content = ContentFolder::readAll(builtName);
    if (RtfReader::isRtf(content)) {
        RtfReader::read(content, document());
        // The text's own sizes grow with the view's font.
        if (Appearance::textScale() != 1.0)
            scaleFontSizes(Appearance::textScale());
    } else {
        QString text = TextCodec::decode(content);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        document()->setPlainText(text);
    }
    m_hasLines = !document()->isEmpty();
    showStart();
}

void RichTextView::scaleFontSizes(double factor)
{
    QTextCursor cursor(document());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!fragment.isValid() || !format.hasProperty(QTextFormat::FontPointSize))
                continue;
            QTextCharFormat scaled;
            scaled.setFontPointSize(format.fontPointSize() * factor);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(scaled);
        }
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
    document()->clear();
    m_hasLines = false;
    showStart();
}

void RichTextView::showStart()
{
    moveCursor(QTextCursor::Start);
    verticalScrollBar()->setValue(0);
}
