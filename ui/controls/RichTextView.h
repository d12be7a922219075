// The read-only rich-text view: the stop's text in the main window (sMemo1),
// which the text timer scrolls one display line at a time, and the text of the
// two information windows, which is a list of catalogue lines.
#pragma once

#include <QTextEdit>
#include <QTimer>

#include <memory>

class RichTextView : public QTextEdit
{
    Q_OBJECT

public:
    // A stop text is read up to this size; a larger file is cut there (far
    // above any real text: a thick book in plain text is about 1 MiB).
    static constexpr qint64 maxTextBytes = qint64(2) << 20;
    // Files up to this size are read and laid out at once; larger ones in
    // steps between the events of the GUI thread, so that the window keeps
    // responding while a long text is laid out.
    static constexpr qint64 synchronousBytes = qint64(16) << 10;
    // What one step reads: bytes of rich text, or characters of plain text.
    static constexpr qsizetype stepBytes = qsizetype(16) << 10;
    // What one step of a load all in steps (setAllInSteps) reads: small, so
    // that no step holds the GUI thread for more than about a millisecond.
    static constexpr qsizetype shortStepBytes = qsizetype(2) << 10;
    // A paragraph is laid out in one go; a longer one goes on in a new
    // paragraph after a space near this length, to bound that time.
    static constexpr int maxParagraphChars = 16384;

    // Read-only, the vertical scroll bar always shown, words wrapped at the
    // view's width (a word longer than a line is broken anywhere).
    explicit RichTextView(QWidget *parent = nullptr);
    ~RichTextView() override;

    // Replaces the content with the file `builtName` of the tour folder:
    // rich text (RTF) shown formatted, anything else as plain text in the
    // encoding TextCodec finds (UTF-16 or UTF-8 by their marks, UTF-8 when
    // the file is valid UTF-8, Windows-1251 otherwise), in the view's own
    // font (rich text's own sizes multiplied by the text scale). CR LF, LF
    // and a lone CR each end a line. The view shows the start of the text.
    // Raises "Cannot open file <builtName>" when the file cannot be read,
    // and then keeps its previous content (and a load in progress).
    //
    // Returns the display-line count (as displayLineCount()) when the text
    // was laid out at once, which a file up to synchronousBytes always is.
    // A larger one is read and laid out in steps from the event loop, shown
    // as it grows; the call returns -1 and laidOut() gives the count when the
    // last step is done. A new load or clearText() abandons a load in
    // progress, whose laidOut() then never comes. A file above maxTextBytes
    // is cut there, and cutMessage() says so.
    qint32 loadFromFile(const QString &builtName);

    // Every load, however small, is read at once (its errors raised then)
    // but laid out in steps from the event loop, returning -1 and giving
    // its count with laidOut(); the previous text stays shown until the
    // first step. For a caller whose own work should not wait for the
    // layout. Off by default.
    void setAllInSteps(bool allInSteps) { m_allInSteps = allInSteps; }

    // A load is in progress: laidOut() is still to come.
    bool isLoading() const { return m_loading != nullptr; }
    // Does the rest of a load in progress at once, for a program that runs no
    // event loop (laidOut() is not emitted then); nothing when none is.
    void finishLoading();

    // The error of a text the last load cut at maxTextBytes, naming the
    // file; empty when the text was read whole.
    const QString &cutMessage() const { return m_cutMessage; }
    // The built name of the file that load cut; empty as cutMessage().
    const QString &cutFile() const { return m_cutFile; }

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

protected:
    void paintEvent(QPaintEvent *event) override;

signals:
    // The text of a load that returned -1 is laid out: its display-line count.
    void laidOut(qint32 lines);

private:
    struct Loading;
    // Reads and lays out one step of the load; true when it is complete.
    bool step();
    void beginLoading(Loading &loading);
    void stepLater();
    void abandonLoading();
    qint32 countLines() const;
    // Lays the document out at the viewport's width, also before the view is
    // first shown, when its size is only recorded.
    void layoutNow() const;
    void showStart();
    // Multiplies the sizes the rich text sets itself from character `from`
    // on, for the text scale.
    void scaleFontSizes(int from, double factor);

    bool m_allInSteps = false;
    bool m_hasLines = false; // appendLine: the first line goes into the empty first paragraph
    std::unique_ptr<Loading> m_loading;
    QTimer m_steps;
    QString m_cutMessage;
    QString m_cutFile;
};
