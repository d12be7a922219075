// Our own reader of rich text (RTF), in which a stop's text may be written: it
// shows what a word processor wrote as formatted text in a QTextDocument, and
// it takes any bytes at all without crashing, looping or growing without bound.
#pragma once

#include <QByteArray>

#include <memory>

class QTextDocument;

class RtfReader
{
public:
    // What the reader understands, and nothing more: groups; bold, italic,
    // underline, strike-through, hidden text, super- and subscript; font size
    // (\fs, in half-points; text without one keeps the document's own font
    // size); colour from the colour table; paragraphs and their alignment and
    // indents; line breaks, tabs and the special characters; \'hh and 8-bit
    // text in the code page of the current font's character set (204 Cyrillic
    // 1251, 0 Western 1252, 238, 161, 162, 186, 177, 178, 222, 128, 134, 136),
    // or of \ansicpg for a font with no or the default character set (1252
    // when the document names none); \uN with its \ucN fallback skipped, and
    // surrogate pairs joined. Font and colour tables are read; style sheets,
    // document information, pictures, objects, headers, footers, footnotes,
    // field instructions and every destination marked \* are skipped. Font
    // faces are not applied: the text keeps the document's own face.
    //
    // Limits that keep hostile input harmless (each is counted per document):
    static constexpr int maxGroupDepth = 1000; // deeper braces still nest, but are read as flat text
    static constexpr int maxWordLetters = 32; // a longer control word is ignored whole
    static constexpr int maxParameterDigits = 10; // further digits are consumed and ignored
    static constexpr int maxFonts = 4096; // later font-table entries decode as \ansicpg
    static constexpr int maxColours = 4096; // later colour-table entries show in the default colour
    static constexpr int maxUnicodeSkip = 10; // \ucN is clamped to 0..10

    // True when `content` is rich text, as the text view decides it: it starts
    // with "{\rtf".
    static bool isRtf(const QByteArray &content);

    // Replaces the content of `into` with the text of `rtf`. Never fails:
    // malformed input gives whatever text could be read. Text after the brace
    // that closes the outermost group is not part of the document and is
    // dropped; a file cut short keeps everything up to its end. The document
    // gets at most one character or paragraph per byte of input.
    static void read(const QByteArray &rtf, QTextDocument *into);

    // The same reading in steps, so that a long text is read between the
    // events of the GUI thread: each step reads on for a number of input
    // bytes and puts what it read into the document, which is then the text
    // read so far. The document must not be changed by anything else while
    // the steps run. A paragraph longer than `maxParagraphChars` (0: no cap)
    // goes on in a new paragraph, broken after the last space in its second
    // half where there is one: a text layout lays out a paragraph in one go,
    // so a cap bounds that time.
    class Steps
    {
    public:
        Steps(const QByteArray &rtf, QTextDocument *into, int maxParagraphChars);
        ~Steps();
        Steps(const Steps &) = delete;
        Steps &operator=(const Steps &) = delete;

        // Reads about `bytes` more bytes (0: all the rest); true when done.
        bool step(qsizetype bytes);
        // How many input bytes have been read.
        qsizetype position() const;

    private:
        class Impl;
        std::unique_ptr<Impl> m_impl;
    };
};
