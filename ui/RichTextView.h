// The read-only rich-text view: the stop's text in the main window (sMemo1),
// which the text timer scrolls one display line at a time, and the text of the
// two information windows, which is a list of catalogue lines.
#pragma once

#include <QTextEdit>

class RichTextView : public QTextEdit
{
    Q_OBJECT

public:
    // Read-only, the vertical scroll bar always shown, words wrapped at the
    // view's width (a word longer than a line is broken anywhere).
    explicit RichTextView(QWidget *parent = nullptr);

    // Replaces the content with the file `builtName` of the tour folder:
    // rich text (RTF) shown formatted, anything else as plain text, UTF-8
    // when the file is valid UTF-8 and Windows-1251 otherwise, in the view's
    // own font (rich text's own sizes multiplied by the text scale). CR LF,
    // LF and a lone CR each end a line. The view then shows the start of
    // the text. Raises "Cannot open file <builtName>" when the
    // file cannot be read, and then keeps its previous content.
    void loadFromFile(const QString &builtName);

    // The number of display lines after word wrapping at the view's current
    // width, not counting a last line that holds no character. A text ending
    // with a line break therefore counts as many lines as the same text
    // without it, an empty text counts 0, and a text of N short paragraphs
    // counts N, each empty paragraph in between counting 1. Valid even while
    // the view has never been shown.
    qint32 displayLineCount() const;

    // Scrolls the content up by one display line, so that the line below the
    // one at the top of the view comes to the top; at the end of the text,
    // where the view cannot scroll further, nothing changes.
    void scrollLineDown();

    // Adds `line` as a new last line, exactly as it is; an empty line stays one.
    void appendLine(const QString &line);
    // Empties the view.
    void clearText();

private:
    // Lays the document out at the viewport's width, also before the view is
    // first shown, when its size is only recorded.
    void layoutNow() const;
    void showStart();
    // Multiplies the sizes the rich text sets itself, for the text scale.
    void scaleFontSizes(double factor);

    bool m_hasLines = false; // appendLine: the first line goes into the empty first paragraph
};
