// The RTF reader: what text comes out (code pages, \u with its fallback,
// special characters), which formats it carries, what is skipped, the files
// real word processors wrote, and that hostile input ends quickly and small.
#include "platform/text/RtfReader.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace {

// The macro must expand to a string literal, because it is joined with the text around it at
// compile time. A file that does not open is recorded as a failure without stopping the test. The
// bytes are then empty, and the comparison of paragraphs that follows fails as well.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(SONAVIA_FIXTURES "/rtf/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The text of each paragraph, as stored: line separators, no-break spaces and
// tabs stay as they are.
QStringList paragraphs(const QTextDocument &doc)
{
    QStringList texts;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        texts << block.text();
    return texts;
}

// Reads into a document of its own, so nothing left over from an earlier case can reach this
// result.
QStringList paragraphsOf(const QByteArray &rtf)
{
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    return paragraphs(doc);
}

// The format of the first fragment holding `text` in full.
QTextCharFormat formatOf(const QTextDocument &doc, const QString &text)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of characters with one format, so a search text that crosses a
            // format change is not found. Tests use this as proof: finding "xy" as one piece shows
            // that both letters share their format. The first match in document order wins, so a
            // text that also occurs inside a later word must come before that word.
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat();
        }
    }
    // A miss is recorded as a failure and an empty format goes back, so the caller's remaining
    // checks still run.
    ADD_FAILURE() << "no fragment holds " << text.toStdString();
    return {};
}

// Searches the paragraph's whole text, not its fragments, so here the search text may cross a
// change of character format. The first paragraph that matches wins.
QTextBlockFormat blockFormatOf(const QTextDocument &doc, const QString &text)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(text))
            return block.blockFormat();
    }
    ADD_FAILURE() << "no paragraph holds " << text.toStdString();
    return {};
}

// One row of a table test: the RTF bytes and the exact list of paragraphs they must give. A
// trailing empty paragraph counts and has to be listed.
struct TextCase
{
    const char *name;
    QByteArray rtf;
    QStringList paragraphs;
};

// Takes a pointer and a count because the length of an array is lost when it is passed on; callers
// supply it with std::size. A failed row does not stop the rows after it, and the trace puts the
// row's name in the failure message.
void expectParagraphs(const TextCase *cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(paragraphsOf(cases[i].rtf), cases[i].paragraphs);
    }
}

// Decodes the literals explicitly as UTF-8, so expected letters outside ASCII do not depend on a
// default conversion.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// The test is on the very first bytes and is case-sensitive: a leading space, a UTF-8 byte-order
// mark or capital letters make the content plain text. The version digit is not required, as the
// bare "{\rtf" shows.
TEST(RtfReader, IsRtfOnlyWhenContentStartsWithTheRtfGroup)
{
    struct Case
    {
        QByteArray content;
        bool rtf;
    } cases[] = {
        { "{\\rtf1\\ansi hello}", true }, { "{\\rtf", true },
        { " {\\rtf1 x}", false },         { "\xEF\xBB\xBF{\\rtf1 x}", false },
        { "{\\RTF1 x}", false },          { "{\\urtf1 x}", false },
        { "plain text", false },          { "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content.constData());
        EXPECT_EQ(RtfReader::isRtf(c.content), c.rtf);
    }
}

TEST(RtfReader, HexEscapesFollowTheFontCharsetElseTheDocumentCodePage)
{
    // The byte CF is the probe in many rows: it is П in Windows-1251 and Ï in Windows-1252, so the
    // letter that comes out tells which code page was used. The order the rows pin down is \cpg,
    // then the font's charset, then \ansicpg, then 1252. The two bytes 82 A0 form one Shift-JIS
    // letter, so neighbouring escapes must be gathered before they are decoded. In "\'4}" the
    // brace is not swallowed by the broken escape, and in "\'zz" the two letters stay as text.
    const TextCase cases[] = {
        { "ansicpg 1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", { u("При") } },
        { "no code page named means 1252", "{\\rtf1\\ansi \\'e9}", { u("é") } },
        { "fcharset 204 under ansicpg 1252",
          "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 A;}{\\f1\\fcharset0 "
          "B;}}\\f0\\'cf\\f1\\'cf}",
          { u("ПÏ") } },
        { "fcharset 0 is Western even under ansicpg 1251",
          "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 A;}}\\f0 caf\\'e9}",
          { u("café") } },
        { "font without charset follows ansicpg",
          "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 A;}}\\f0\\'cf}",
          { u("П") } },
        { "text before any \\f uses \\deff",
          "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\'cf}",
          { u("П") } },
        { "font table without inner groups",
          "{\\rtf1{\\fonttbl\\f0\\fcharset0 A;\\f1\\fcharset204 B;}\\f1\\'cf\\f0\\'cf}",
          { u("ПÏ") } },
        { "font restored at group end",
          "{\\rtf1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\f0{\\f1\\'cf}\\'cf}",
          { u("ПÏ") } },
        { "\\cpg overrides the charset",
          "{\\rtf1{\\fonttbl{\\f0\\fcharset0\\cpg1251 A;}}\\f0\\'cf}",
          { u("П") } },
        { "Greek 161", "{\\rtf1{\\fonttbl{\\f0\\fcharset161 G;}}\\f0\\'e1}", { u("α") } },
        { "Central European 238", "{\\rtf1{\\fonttbl{\\f0\\fcharset238 E;}}\\f0\\'b9}", { u("ą") } },
        { "Shift-JIS pair decoded together",
          "{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\f0\\'82\\'a0}",
          { u("あ") } },
        { "literal 8-bit text in the font's code page",
          "{\\rtf1{\\fonttbl{\\f0\\fcharset204 A;}}\\f0 \xcf\xf0}",
          { u("Пр") } },
        { "unknown ansicpg keeps 1252", "{\\rtf1\\ansi\\ansicpg99999 \\'e9}", { u("é") } },
        { "byte the code page leaves undefined", "{\\rtf1\\ansi\\ansicpg1251 a\\'98b}", { u("a\uFFFDb") } },
        { "incomplete escape dropped", "{\\rtf1 a\\'4}", { u("a") } },
        { "escape without hex digits dropped", "{\\rtf1 a\\'zz}", { u("azz") } },
    };
    expectParagraphs(cases, std::size(cases));
}

TEST(RtfReader, UnicodeEscapesSkipTheirFallbackAsUcSays)
{
    const TextCase cases[] = {
        { "default \\uc1 skips one character", "{\\rtf1 \\u1055?\\u1088?}", { u("Пр") } },
        { "\\uc0 skips nothing", "{\\rtf1\\uc0 \\u1055 x}", { u("Пx") } },
        { "\\uc2 skips two hex escapes", "{\\rtf1\\uc2 \\u1055\\'cf\\'cfx}", { u("Пx") } },
        { "a control word counts as one fallback character", "{\\rtf1 \\u1055\\b x}", { u("Пx") } },
        { "nested \\uc restored at group end", "{\\rtf1\\uc1 {\\uc2 \\u1055??}\\u1088?x}", { u("Прx") } },
        { "a brace ends the fallback", "{\\rtf1\\uc3 \\u1055?{x}y}", { u("Пxy") } },
        { "\\uc clamped to 10", "{\\rtf1\\uc99999 \\u1055??????????x}", { u("Пx") } },
        { "negative values are 16-bit", "{\\rtf1 \\u-3913?}", { QString(QChar(0xF0B7)) } },
        { "surrogate pair joined", "{\\rtf1 \\u-10179?\\u-8704?}", { u("\U0001F600") } },
        { "lone high surrogate", "{\\rtf1 \\u-10179?x}", { u("\uFFFDx") } },
        { "lone low surrogate", "{\\rtf1 \\u56832?x}", { u("\uFFFDx") } },
        { "out of range", "{\\rtf1 \\u99999?x}", { u("\uFFFDx") } },
    };
    expectParagraphs(cases, std::size(cases));
}

TEST(RtfReader, SpecialCharactersBreaksAndTabs)
{
    // A line break is stored as U+2028 inside its paragraph, while \par starts a new one. That is
    // why text ending in \par leaves an empty fourth paragraph in the list. Control characters are
    // dropped even when written as hex escapes, apart from the tab: \'07 vanishes and \'09 stays.
    // Of the two spaces after \b, the first ends the control word and the second is text.
    const TextCase cases[] = {
        { "escaped symbols", "{\\rtf1 a\\~b\\-c\\_d\\{\\}\\\\}", { u("a\u00A0b\u00ADc\u2011d{}\\") } },
        { "named characters",
          "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
          { u("—–•‘’“”") } },
        { "tab", "{\\rtf1 a\\tab b}", { u("a\tb") } },
        { "line break stays in its paragraph", "{\\rtf1 a\\line b}", { u("a\u2028b") } },
        { "\\par and backslash-newline end paragraphs",
          "{\\rtf1 a\\par b\\\nc\\par}",
          { u("a"), u("b"), u("c"), u("") } },
        { "literal line ends are no text", "{\\rtf1 a\r\nb\nc}", { u("abc") } },
        { "one space after a control word is its delimiter", "{\\rtf1\\b  two}", { u(" two") } },
        { "control characters dropped", "{\\rtf1 a\x01\\'07\\'09b}", { u("a\tb") } },
    };
    expectParagraphs(cases, std::size(cases));
}

TEST(RtfReader, DestinationsThatAreNotTextAreSkipped)
{
    // Rows with \bin prove that raw bytes are counted and not parsed. After "\bin4 " the four
    // bytes are two closing braces, an opening brace and a backslash; the next brace then closes
    // the picture, and "ok" is text again. Reading them as syntax would end the document early. An
    // unknown word hides its group when \* stands before it, and without \* the text is kept.
    const TextCase cases[] = {
        { "font table", "{\\rtf1{\\fonttbl{\\f0\\fswiss Hidden;}}ok}", { u("ok") } },
        { "colour table", "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}ok}", { u("ok") } },
        { "style sheet", "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\b Heading;}}ok}", { u("ok") } },
        { "info", "{\\rtf1{\\info{\\title Hidden}{\\author Hidden}}ok}", { u("ok") } },
        { "picture", "{\\rtf1{\\pict\\pngblip 89504e47}ok}", { u("ok") } },
        { "picture with binary braces", "{\\rtf1{\\pict\\bin4 }}{\\}ok}", { u("ok") } },
        { "object", "{\\rtf1{\\object{\\*\\objdata 0102}{\\result{\\pict 00}}}ok}", { u("ok") } },
        { "header and footer", "{\\rtf1{\\header Hidden\\par}{\\footer Hidden}ok}", { u("ok") } },
        { "footnote", "{\\rtf1 ok{\\footnote Hidden}}", { u("ok") } },
        { "any \\* destination",
          "{\\rtf1{\\*\\generator Hidden;}{\\*\\unknownthing {\\b Hidden}}ok}",
          { u("ok") } },
        { "unknown word without \\* is ignored, its text shown", "{\\rtf1{\\unknownthing ok}}", { u("ok") } },
        { "field shows its result only",
          "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}} ok}",
          { u("link ok") } },
        { "hidden text", "{\\rtf1 o{\\v Hidden}k\\v Hidden\\v0}", { u("ok") } },
        { "text outside the document", "before{\\rtf1 ok}after", { u("ok") } },
        { "binary data outside a picture", "{\\rtf1 o\\bin3 }{\\k}", { u("ok") } },
    };
    expectParagraphs(cases, std::size(cases));
}

TEST(RtfReader, CharacterFormatsFollowGroupsAndToggles)
{
    QTextDocument doc;
    // The colour table begins with an empty entry, so \cf1 is red, \cf2 is green and \cf0 means no
    // colour of its own. \cf9 lies past the table's end and sets none either. Sizes are in half
    // points, so \fs36 is 18 points, and \fs without a number leaves the size unset.
    RtfReader::read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
                    "plain {\\b bold}{\\i italic}{\\ul under}{\\ul\\ulnone notunder}{\\uld dotted}"
                    "{\\strike struck}\\b on\\b0 off {\\fs36 big}{\\fs size} "
                    "{\\cf1 red}{\\cf2 green}{\\cf1\\cf0 auto}{\\cf9 unknown}"
                    "{\\b\\i\\cf1\\fs40\\plain reset}{\\super up}}",
                    &doc);
    // The texts are looked up with formatOf, which returns the first fragment holding them.
    // "under" is also part of "notunder" and is found correctly because it stands earlier in the
    // document. Keep that in mind when adding words to the input.
    struct Case
    {
        const char *text;
        bool bold, italic, underline, strike;
        qreal pointSize; // 0: none set, the document's own size
        QColor colour; // invalid: none set
    } cases[] = {
        { "plain", false, false, false, false, 0, {} },
        { "bold", true, false, false, false, 0, {} },
        { "italic", false, true, false, false, 0, {} },
        { "under", false, false, true, false, 0, {} },
        { "notunder", false, false, false, false, 0, {} },
        { "dotted", false, false, true, false, 0, {} },
        { "struck", false, false, false, true, 0, {} },
        { "on", true, false, false, false, 0, {} },
        { "off", false, false, false, false, 0, {} },
        { "big", false, false, false, false, 18, {} },
        { "size", false, false, false, false, 0, {} },
        { "red", false, false, false, false, 0, QColor(255, 0, 0) },
        { "green", false, false, false, false, 0, QColor(0, 128, 0) },
        { "auto", false, false, false, false, 0, {} },
        { "unknown", false, false, false, false, 0, {} },
        { "reset", false, false, false, false, 0, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QTextCharFormat format = formatOf(doc, QString::fromLatin1(c.text));
        // Comparing with Bold folds an unset weight and a normal weight into the same answer,
        // which is what the table means by "not bold".
        EXPECT_EQ(format.fontWeight() == QFont::Bold, c.bold);
        EXPECT_EQ(format.fontItalic(), c.italic);
        EXPECT_EQ(format.fontUnderline(), c.underline);
        EXPECT_EQ(format.fontStrikeOut(), c.strike);
        // Asks whether the property exists, since "no size given" must leave the document's own
        // size in force. An explicit size, even one equal to the default, would be a different
        // result.
        EXPECT_EQ(format.hasProperty(QTextFormat::FontPointSize), c.pointSize > 0);
        if (c.pointSize > 0) {
            EXPECT_EQ(format.fontPointSize(), c.pointSize);
        }
        // A format without a foreground still returns a brush whose colour is black, so the colour
        // alone could not tell "none set" from black. The presence of the property can.
        EXPECT_EQ(format.hasProperty(QTextFormat::ForegroundBrush), c.colour.isValid());
        if (c.colour.isValid()) {
            EXPECT_EQ(format.foreground().color(), c.colour);
        }
    }
    EXPECT_EQ(formatOf(doc, QStringLiteral("up")).verticalAlignment(), QTextCharFormat::AlignSuperScript);
}

TEST(RtfReader, ParagraphFormatsApplyToTheParagraphTheyEnd)
{
    QTextDocument doc;
    // The alignment in force when \par arrives is the one the paragraph gets. "{\qr grouped}\par"
    // therefore comes out justified: the closing brace has already brought back the \qj from
    // before the group. \par itself resets nothing, so "plain" needs \pard to lose the right
    // alignment.
    RtfReader::read(
        "{\\rtf1\\qc centred\\par\\qr right\\par\\pard plain\\par\\qj\\li300\\ri150\\fi-150 justified\\par"
        "{\\qr grouped}\\par\\qc last}",
        &doc);
    EXPECT_EQ(
        paragraphs(doc),
        (QStringList { u("centred"), u("right"), u("plain"), u("justified"), u("grouped"), u("last") }));
    struct Case
    {
        const char *text;
        Qt::Alignment alignment;
    } cases[] = {
        { "centred", Qt::AlignHCenter },
        { "right", Qt::AlignRight },
        { "plain", Qt::AlignLeft },
        { "justified", Qt::AlignJustify },
        { "grouped", Qt::AlignJustify }, // the group had closed before
                                         // \par
        { "last", Qt::AlignHCenter }, // no \par: the document's end closes it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The alignment belongs to the whole block, so finding the paragraph by one of its words
        // is enough.
        EXPECT_EQ(blockFormatOf(doc, QString::fromLatin1(c.text)).alignment(), c.alignment);
    }
    const QTextBlockFormat justified = blockFormatOf(doc, QStringLiteral("justified"));
    // A twip is 1/1440 of an inch, so 300 twips are 300 * 96 / 1440 = 20 pixels. The same sum
    // turns 150 into 10, and the negative first-line indent of -150 into -10, a hanging indent.
    EXPECT_EQ(justified.leftMargin(), 20); // 300 twips at 96 dots per inch
    EXPECT_EQ(justified.rightMargin(), 10);
    EXPECT_EQ(justified.textIndent(), -10);
}

TEST(RtfReader, ReadReplacesTheWholeDocument)
{
    QTextDocument doc;
    RtfReader::read("{\\rtf1 {\\b first}\\par second}", &doc);
    // The second read goes into the document that already holds text and bold. Both the old
    // paragraphs and the old character format have to go, hence the check on the weight as well as
    // on the text.
    RtfReader::read("{\\rtf1 third}", &doc);
    EXPECT_EQ(paragraphs(doc), QStringList { u("third") });
    EXPECT_NE(formatOf(doc, QStringLiteral("third")).fontWeight(), QFont::Bold);
}

TEST(RtfReader, LibreOfficeFileReadsWithItsFormats)
{
    QTextDocument doc;
    RtfReader::read(fixture("libreoffice-cyrillic.rtf"), &doc);
    // The empty string at the end is a real last paragraph. The third paragraph holds a tab and a
    // U+2028, so a line break inside it must not split it in two.
    EXPECT_EQ(paragraphs(doc),
              (QStringList { u("Зал первый"), u("Перед вами икона XV века, красная краска."),
                             u("Ёлка\tкрупно\u2028вторая строка"), u("Конец."), u("") }));
    EXPECT_EQ(formatOf(doc, u("Зал первый")).fontWeight(), QFont::Bold);
    EXPECT_EQ(blockFormatOf(doc, u("Зал первый")).alignment(), Qt::AlignHCenter);
    EXPECT_TRUE(formatOf(doc, u("икона")).fontItalic());
    EXPECT_FALSE(formatOf(doc, u("Перед вами")).fontItalic());
    EXPECT_EQ(formatOf(doc, u("красная")).foreground().color(), QColor(192, 0, 0));
    EXPECT_TRUE(formatOf(doc, u("Ёлка")).fontUnderline());
    // This word and "Ёлка" share a paragraph, so the size is looked up on the fragment and not on
    // the block.
    EXPECT_EQ(formatOf(doc, u("крупно")).fontPointSize(), 18);
    EXPECT_EQ(formatOf(doc, u("Перед вами")).fontPointSize(), 12);
    EXPECT_EQ(blockFormatOf(doc, u("Конец.")).alignment(), Qt::AlignRight);
}

TEST(RtfReader, WordPadFileDecodesPerFontCharset)
{
    QTextDocument doc;
    RtfReader::read(fixture("wordpad-cp1251-fcharset204.rtf"), &doc);
    // Windows-1251 has no é, and ★ is in neither Windows-1251 nor Windows-1252. One code page for
    // the whole file could therefore not give the second paragraph.
    EXPECT_EQ(paragraphs(doc),
              (QStringList { u("Зал второй"), u("Перед вами красная звезда ★, café."), u("") }));
    EXPECT_EQ(formatOf(doc, u("Зал второй")).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatOf(doc, u("Зал второй")).fontPointSize(), 14);
    EXPECT_EQ(blockFormatOf(doc, u("Зал второй")).alignment(), Qt::AlignHCenter);
    EXPECT_EQ(blockFormatOf(doc, u("Перед")).alignment(), Qt::AlignLeft);
    EXPECT_EQ(formatOf(doc, u("красная")).foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(formatOf(doc, u("звезда")).fontItalic());
}

TEST(RtfReader, WordFileSkipsGeneratorPicturesAndFieldInstructions)
{
    QTextDocument doc;
    RtfReader::read(fixture("word-generator-pict-bin-field.rtf"), &doc);
    // Comparing the full list is what proves the skipping: a leaked generator name, picture digit
    // or field instruction would show up as extra text.
    EXPECT_EQ(paragraphs(doc),
              (QStringList { u("Старый город."), u("Рисунок выше."), u("ссылка № — конец."), u("") }));
    EXPECT_TRUE(formatOf(doc, u("ссылка")).fontUnderline());
    EXPECT_EQ(formatOf(doc, u("ссылка")).foreground().color(), QColor(192, 0, 0));
    // This word stands in the same paragraph as the underlined link, so the link's format has to
    // end with the field's result.
    EXPECT_FALSE(formatOf(doc, u("конец")).fontUnderline());
}

TEST(RtfReader, BrokenFilesKeepWhatCouldBeRead)
{
    // Whatever was read before the damage is kept. A high surrogate still waiting for its partner
    // at the end comes out as U+FFFD, and half a control word adds no text. Empty input gives one
    // empty paragraph, because a QTextDocument has at least one block. In the NUL row the length
    // is passed because the constructor would otherwise stop at the zero byte; ten bytes reach as
    // far as the k, so that group is left open too.
    const TextCase cases[] = {
        { "cut inside an escape", fixture("truncated-inside-escape.rtf"), { u("Привет мир") } },
        { "groups never closed", fixture("unclosed-groups.rtf"), { u("one two three") } },
        { "extra closing brace ends the document", fixture("extra-closing-brace.rtf"), { u("one two") } },
        { "cut after a backslash", "{\\rtf1 ab\\", { u("ab") } },
        { "cut inside a control word", "{\\rtf1 ab\\pa", { u("ab") } },
        { "cut inside a \\u fallback", "{\\rtf1\\uc2 ab\\u1055?", { u("abП") } },
        { "cut after a high surrogate", "{\\rtf1 ab\\u-10179", { u("ab\uFFFD") } },
        { "stray closing braces before the document", "}}{\\rtf1 ok}", { u("ok") } },
        { "empty", "", { u("") } },
        { "NUL bytes", QByteArray("{\\rtf1 o\0k}", 10), { u("ok") } },
    };
    expectParagraphs(cases, std::size(cases));
}

TEST(RtfReader, DeepNestingIsReadFlatBeyondTheLimit)
{
    const int depth = 100000;
    // With this many levels, a reader that called itself for each brace could run out of stack,
    // and one that stored a format for each would grow with the input.
    const QByteArray deep = "{\\rtf1 " + QByteArray(depth, '{') + "\\b x" + QByteArray(depth, '}') + "y}z";
    QTextDocument doc;
    RtfReader::read(deep, &doc);
    // Every brace is still counted: y is back in the outermost group, not bold,
    // and z lies after the document's end.
    EXPECT_EQ(paragraphs(doc), QStringList { u("xy") });
    EXPECT_EQ(formatOf(doc, u("x")).fontWeight(), QFont::Bold);
    EXPECT_NE(formatOf(doc, u("y")).fontWeight(), QFont::Bold);

    // Beyond the limit braces do not save formatting: bold set in a flat group
    // lasts until the deepest real group closes.
    const int open = RtfReader::maxGroupDepth + 10;
    // The nesting goes ten levels past the limit, so the five closing braces after x undo only
    // flat groups, and y is still bold. The remaining braces also close the real groups, which
    // brings back the format from before \b in time for z. The numbers depend on each other:
    // closing more than the flat groups before y would change the result.
    const QByteArray flat = "{\\rtf1" + QByteArray(open, '{') + "\\b x" + QByteArray(5, '}') + "y"
        + QByteArray(open - 5, '}') + "z}";
    RtfReader::read(flat, &doc);
    EXPECT_EQ(paragraphs(doc), QStringList { u("xyz") });
    EXPECT_EQ(formatOf(doc, u("xy")).fontWeight(), QFont::Bold);
    EXPECT_NE(formatOf(doc, u("z")).fontWeight(), QFont::Bold);
}

TEST(RtfReader, OversizedNumbersAndWordsAreBounded)
{
    const TextCase cases[] = {
        { "\\bin larger than the file", "{\\rtf1 a{\\pict\\bin2147483647 xyz}}", { u("a") } },
        { "\\bin beyond 32 bits", "{\\rtf1 a\\bin99999999999999999999 xyz}", { u("a") } },
        { "negative \\bin skips nothing", "{\\rtf1 \\bin-5 b}", { u("b") } },
        { "control word of 100000 letters", "{\\rtf1 \\" + QByteArray(100000, 'a') + " x}", { u("x") } },
        { "parameter of 100000 digits", "{\\rtf1 \\fs" + QByteArray(100000, '9') + " x}", { u("x") } },
        { "negative \\uc", "{\\rtf1\\uc-4 \\u1055 x}", { u("Пx") } },
        { "\\u at the 32-bit minimum", "{\\rtf1 \\u-2147483648?x}", { u("\uFFFDx") } },
    };
    expectParagraphs(cases, std::size(cases));

    QTextDocument doc;
    RtfReader::read("{\\rtf1 \\fs99999999 huge}", &doc);
    // Taken literally, 99999999 half points would be almost 50 million points. The check sets an
    // upper limit and leaves the exact size to the reader.
    EXPECT_LE(formatOf(doc, u("huge")).fontPointSize(), 1638);
}

TEST(RtfReader, TablesStopGrowingAtTheirCaps)
{
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl";
    // Runs up to and including maxFonts, which defines one font more than the table may hold.
    // Fonts 0 to maxFonts - 1 are kept and the last one is not.
    for (int i = 0; i <= RtfReader::maxFonts; ++i)
        rtf += "{\\f" + QByteArray::number(i) + "\\fcharset204 F;}";
    rtf += "}{\\colortbl;";
    // The lone semicolon above is already entry 0, so these maxColours entries bring the total to
    // one over the cap. Index maxColours - 1 is the last that exists.
    for (int i = 1; i <= RtfReader::maxColours; ++i)
        rtf += "\\red255\\green0\\blue0;";
    rtf += "}\\f0\\'cf\\f" + QByteArray::number(RtfReader::maxFonts) + "\\'cf";
    rtf += "{\\cf" + QByteArray::number(RtfReader::maxColours - 1) + " inside}";
    rtf += "{\\cf" + QByteArray::number(RtfReader::maxColours) + " beyond}}";
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    // The same byte CF is written twice: once under font 0, which has its Cyrillic charset, and
    // once under the font that found no room.
    EXPECT_EQ(paragraphs(doc), QStringList { u("ПÏinsidebeyond") }); // the last font decodes as 1252
    EXPECT_EQ(formatOf(doc, u("inside")).foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(formatOf(doc, u("beyond")).hasProperty(QTextFormat::ForegroundBrush));
}

TEST(RtfReader, RandomInputEndsWithAtMostOneCharacterPerByte)
{
    // Bytes drawn mostly from the characters that drive the reader.
    const char alphabet[] = "{}{}\\\\\\\\'u-0123456789abcdefuc bin par fs ul*;\xcf\xf0 ";
    // A fixed seed gives the same inputs on each run, so a failing round can be repeated from its
    // number.
    QRandomGenerator random(20240601);
    for (int round = 0; round < 20; ++round) {
        QByteArray input = "{\\rtf1 ";
        const int size = 20000 + random.bounded(20000);
        // About one byte in eight is drawn from the full range, NUL and high bytes included. The
        // rest come from the alphabet, where repeated braces and backslashes are drawn more often;
        // the -1 leaves out the literal's closing NUL.
        for (int i = 0; i < size; ++i)
            input += random.bounded(8) == 0 ? char(random.bounded(256))
                                            : alphabet[random.bounded(int(sizeof alphabet) - 1)];
        // Random letters would seldom spell these words, so they are planted. The position may
        // even fall inside the opening "{\rtf1 ", which tests damaged starts too.
        for (const char *word : { "\\pict", "\\*", "\\u-10179", "\\bin9", "\\fonttbl", "\\colortbl" })
            input.insert(random.bounded(int(input.size())), word);
        SCOPED_TRACE(round);
        QTextDocument doc;
        RtfReader::read(input, &doc);
        // characterCount includes the separator that closes the last paragraph, so an empty
        // document already counts 1. That is the extra one allowed here.
        EXPECT_LE(doc.characterCount(), input.size() + 1);
    }
}
