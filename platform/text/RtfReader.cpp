/*
 * Turns RTF bytes into formatted paragraphs of a QTextDocument in one forward pass that can be
 * split into steps. Reader::step() sorts the input into braces, control words and text: braces
 * push and pop a GroupState, control words change the top one, and its destination decides whether
 * text is kept. Kept text gathers in m_bytes, still encoded, and in m_run, already decoded, until
 * flushRun() inserts it with one format. Font and colour tables are looked up as text arrives, so
 * they must come before the text that uses them. RtfReader::read() does it all in one call, while
 * RtfReader::Steps keeps a Reader between calls.
 */
#include "platform/text/RtfReader.h"

#include <QColor>
#include <QHash>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The code pages of the Windows character sets a font table may name.
int codePageOfCharset(int charset)
{
    // The result goes into m_fontCodePages through setFontCodePage(), where 0 makes codePage()
    // fall back to m_ansiCodePage. So \fcharset128 decodes the font's text as 932, while
    // \fcharset1 leaves it to the document's own page.
    switch (charset) {
    case 0:
        return 1252; // ANSI is the Western set, whatever \ansicpg says
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return 0; // ANSI, default, symbol and unknown sets follow \ansicpg
    }
}

// In these pages a byte below 0x80 may be the second half of a character, so textByte() buffers
// even ASCII for them and step() holds back undecoded bytes between steps.
bool isDoubleByteCodePage(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// A decoder for each code page met in one document; an unknown code page
// decodes as Windows-1252.
class CodePages
{
public:
    // Each call decodes `bytes` by itself, so the caller must pass whole characters; half of a
    // double-byte pair is not carried over to the next call.
    QString decode(int codePage, const QByteArray &bytes)
    {
        QStringDecoder *use = &decoder(codePage);
        if (!use->isValid())
            use = &decoder(1252);
        QString text = use->decode(bytes);
        // Bytes a code page leaves undefined come back as C1 controls, which
        // no text means; show them as the replacement character.
        for (QChar &c : text) {
            if (c.unicode() >= 0x80 && c.unicode() <= 0x9f)
                c = QChar::ReplacementCharacter;
        }
        return text;
    }

    // True when `codePage` can be decoded here.
    bool known(int codePage) { return decoder(codePage).isValid(); }

private:
    // An invalid decoder is stored as well, so the names of an unknown code page are tried once
    // per document. References into a std::map stay good when more entries are added.
    QStringDecoder &decoder(int codePage)
    {
        auto found = m_decoders.find(codePage);
        if (found == m_decoders.end())
            found = m_decoders.emplace(codePage, open(codePage)).first;
        return found->second;
    }

    // Decoder names differ between platforms and converter libraries, so several spellings are
    // tried in turn: 1251 is looked up as windows-1251, cp1251 and IBM1251. The result is an
    // invalid decoder when none of them is known.
    static QStringDecoder open(int codePage)
    {
        if (codePage <= 0)
            return QStringDecoder();
        const QByteArray number = QByteArray::number(codePage);
        QByteArray names[3] = { "windows-" + number, "cp" + number, "IBM" + number };
        if (codePage == 10000)
            names[0] = "macintosh";
        for (const QByteArray &name : names) {
            QStringDecoder made(name.constData(), QStringConverter::Flag::Stateless);
            if (made.isValid())
                return made;
        }
        // Latin-1 turns 0x80 to 0x9f into C1 controls, so with this fallback decode() shows those
        // bytes as replacement characters.
        if (codePage == 1252) // without ICU: close enough for the ASCII and Latin letters
            return QStringDecoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
        return QStringDecoder();
    }

    std::map<int, QStringDecoder> m_decoders;
};

// Where the text of a group goes. Text reaches the document, Skip is dropped, and the two tables
// take their entries from control words, with a semicolon ending each entry.
enum class Destination : quint8 { Text, Skip, FontTable, ColourTable };

// Everything a group saves at its opening brace and restores at its closing one.
struct GroupState
{
    // Copied into nested groups like the rest of the state, so everything inside a skipped group
    // or a table stays out of the document until the brace that opened it closes.
    Destination destination = Destination::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    qint8 script = 0; // 1 superscript, -1 subscript
    int fontSizeHalfPoints = 0; // 0: the document's own size
    int colour = 0; // index into the colour table; 0 and unknown ones: the default colour
    int font = -1; // -1: the default font \deff
    int unicodeSkip = 1;
    Qt::Alignment alignment = Qt::AlignLeft;
    int leftIndentTwips = 0;
    int rightIndentTwips = 0;
    int firstIndentTwips = 0;

    // Serves \plain. The destination, unicodeSkip and the paragraph fields stay as they are,
    // because \plain resets character formatting alone.
    void resetCharacter()
    {
        bold = italic = underline = strike = hidden = false;
        script = 0;
        fontSizeHalfPoints = 0;
        colour = 0;
        font = -1;
    }
    // Serves \pard, which leaves character formatting alone: bold text stays bold across it.
    void resetParagraph()
    {
        alignment = Qt::AlignLeft;
        leftIndentTwips = rightIndentTwips = firstIndentTwips = 0;
    }
};

// The character format of a run of text, resolved, so that runs compare cheaply.
struct RunFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    qint8 script = 0;
    int fontSizeHalfPoints = 0;
    // Tells explicit black from no colour at all, as `colour` is 0 in the second case and cannot
    // express that by itself.
    bool hasColour = false;
    QRgb colour = 0;

    // Must cover every field: textByte() and character() flush the run when this reports a
    // difference, and a field left out would let text take the format of the run before it.
    bool operator==(const RunFormat &o) const
    {
        return bold == o.bold && italic == o.italic && underline == o.underline && strike == o.strike
            && script == o.script && fontSizeHalfPoints == o.fontSizeHalfPoints && hasColour == o.hasColour
            && colour == o.colour;
    }
    bool operator!=(const RunFormat &o) const { return !(*this == o); }

    // Sets just the properties that differ from the default, so that plain text follows the
    // document's own font, size and colour.
    QTextCharFormat toCharFormat() const
    {
        QTextCharFormat format;
        if (bold)
            format.setFontWeight(QFont::Bold);
        if (italic)
            format.setFontItalic(true);
        if (underline)
            format.setFontUnderline(true);
        if (strike)
            format.setFontStrikeOut(true);
        if (script > 0)
            format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (script < 0)
            format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        // RTF gives sizes in half points: \fs25 becomes 12.5 points, hence the division by a
        // floating-point number.
        if (fontSizeHalfPoints > 0)
            format.setFontPointSize(fontSizeHalfPoints / 2.0);
        if (hasColour)
            format.setForeground(QColor::fromRgb(colour));
        return format;
    }
};

// The meanings of control words, with several spellings sharing one value where they have the same
// effect here. A new value needs an entry in words() and a case in Reader::word().
enum class Word {
    Unknown,
    SkipDestination,
    FontTable,
    ColourTable,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCodePage,
    DefaultFont,
    UnicodeSkip,
    Unicode,
    Binary,
    Font,
    FontCharset,
    FontCodePage,
    Red,
    Green,
    Blue,
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Hidden,
    Super,
    Sub,
    NoSuperSub,
    FontSize,
    ColourForeground,
    Pard,
    Par,
    Line,
    Tab,
    AlignLeft,
    AlignCentre,
    AlignRight,
    AlignJustify,
    LeftIndent,
    RightIndent,
    FirstIndent,
    Character, // a word that stands for one character, in `character`
};

struct WordInfo
{
    Word word = Word::Unknown;
    char16_t character = 0;
};

// Built on the first call and shared by all readers afterwards. The keys are views into string
// literals, which live as long as the program, so none of them can dangle.
const std::unordered_map<std::string_view, WordInfo> &words()
{
    static const std::unordered_map<std::string_view, WordInfo> table = [] {
        std::unordered_map<std::string_view, WordInfo> t;
        // Destinations whose text is never shown, besides those marked \*.
        const std::string_view skipped
            = "stylesheet info pict object header headerl headerr headerf footer "
              "footerl footerr footerf footnote annotation ftnsep ftnsepc ftncn "
              "aftnsep aftnsepc aftncn filetbl revtbl listtable listoverridetable "
              "rsidtbl pntxta pntxtb xe tc txe rxe fldinst datafield themedata "
              "colorschememapping latentstyles datastore mmathPr nonshppict shpinst "
              "pgdsctbl generator userprops xmlnstbl template bkmkstart bkmkend do "
              "private atnid atnauthor atntime atnref";
        // Splits the list at single spaces: "stylesheet" is 0 to 10, so "info" starts at 11. After
        // the last word find() gives npos, which min() turns into the list's size, and end + 1
        // then ends the loop.
        for (size_t start = 0; start < skipped.size();) {
            const size_t end = std::min(skipped.find(' ', start), skipped.size());
            t[skipped.substr(start, end - start)] = { Word::SkipDestination };
            start = end + 1;
        }
        // Names are matched exactly, case included. \cell becomes a tab and \row a paragraph end,
        // so a table comes out as lines of tab-separated cells; \sect and \page likewise just end
        // the paragraph.
        const std::pair<const char *, Word> plain[] = {
            { "fonttbl", Word::FontTable },
            { "colortbl", Word::ColourTable },
            { "ansi", Word::Ansi },
            { "mac", Word::Mac },
            { "pc", Word::Pc },
            { "pca", Word::Pca },
            { "ansicpg", Word::AnsiCodePage },
            { "deff", Word::DefaultFont },
            { "uc", Word::UnicodeSkip },
            { "u", Word::Unicode },
            { "bin", Word::Binary },
            { "f", Word::Font },
            { "fcharset", Word::FontCharset },
            { "cpg", Word::FontCodePage },
            { "red", Word::Red },
            { "green", Word::Green },
            { "blue", Word::Blue },
            { "plain", Word::Plain },
            { "b", Word::Bold },
            { "i", Word::Italic },
            { "ul", Word::Underline },
            { "uld", Word::Underline },
            { "uldb", Word::Underline },
            { "uldash", Word::Underline },
            { "uldashd", Word::Underline },
            { "uldashdd", Word::Underline },
            { "ulth", Word::Underline },
            { "ulw", Word::Underline },
            { "ulwave", Word::Underline },
            { "ulnone", Word::UnderlineNone },
            { "strike", Word::Strike },
            { "striked", Word::Strike },
            { "v", Word::Hidden },
            { "super", Word::Super },
            { "sub", Word::Sub },
            { "nosupersub", Word::NoSuperSub },
            { "fs", Word::FontSize },
            { "cf", Word::ColourForeground },
            { "pard", Word::Pard },
            { "par", Word::Par },
            { "sect", Word::Par },
            { "page", Word::Par },
            { "row", Word::Par },
            { "line", Word::Line },
            { "tab", Word::Tab },
            { "cell", Word::Tab },
            { "ql", Word::AlignLeft },
            { "qc", Word::AlignCentre },
            { "qr", Word::AlignRight },
            { "qj", Word::AlignJustify },
            { "qd", Word::AlignJustify },
            { "li", Word::LeftIndent },
            { "lin", Word::LeftIndent },
            { "ri", Word::RightIndent },
            { "rin", Word::RightIndent },
            { "fi", Word::FirstIndent },
        };
        // Runs after the skipped destinations, so a name present in both lists would take its
        // meaning from here.
        for (const auto &[name, word] : plain)
            t[name] = { word };
        const std::pair<const char *, char16_t> characters[] = {
            { "emdash", 0x2014 },    { "endash", 0x2013 },    { "emspace", 0x2003 }, { "enspace", 0x2002 },
            { "qmspace", 0x2005 },   { "bullet", 0x2022 },    { "lquote", 0x2018 },  { "rquote", 0x2019 },
            { "ldblquote", 0x201c }, { "rdblquote", 0x201d }, { "zwj", 0x200d },     { "zwnj", 0x200c },
            { "ltrmark", 0x200e },   { "rtlmark", 0x200f },
        };
        for (const auto &[name, character] : characters)
            t[name] = { Word::Character, character };
        return t;
    }();
    return table;
}

// Plain ASCII tests, since control words consist of ASCII letters; the standard character
// functions depend on the locale and are undefined for negative char values.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for anything but a hex digit, which is how symbol() finds the end of a \'hh.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Twips to pixels at 96 dots per inch, limited so that a hostile indent
// cannot squeeze the text into a column of single characters.
qreal indentPx(int twips, int lowest)
{
    // There are 1440 twips to the inch, hence 15 to a pixel: 720 becomes 48, and a hanging first
    // line of -360 becomes -24. Margins pass 0 as `lowest` since they may not go negative,
    // first-line indents -1000.
    return std::clamp(twips / 15, lowest, 1000);
}

// The parser itself. It keeps its position, group stack and unfinished text in members, so that
// reading can stop after any token and go on in the next step().
class Reader
{
public:
    Reader(const QByteArray &rtf, QTextDocument *into, int maxParagraphChars)
        : m_rtf(rtf)
        , m_data(m_rtf.constData())
        , m_size(m_rtf.size())
        , m_cursor(into)
        , m_maxParagraphChars(maxParagraphChars)
    {
        m_stack.reserve(64);
        // This bottom state is never popped, so top() is valid even for input that has stray
        // braces. insideDocument() tells it apart by the stack size.
        m_stack.emplace_back(); // outside every group: nothing here is shown
    }

    // Reads on for about `bytes` bytes of input (a control word or a \bin
    // block is never cut); true when the whole input has been read.
    bool step(qsizetype bytes)
    {
        if (m_done)
            return true;
        // Zero or a negative count means all the rest. Comparing with what is left, rather than
        // adding first, keeps a huge count from overflowing: with 1000 bytes left, step(4096)
        // stops at the end.
        const qsizetype stopAt = bytes <= 0 || bytes > m_size - m_pos ? m_size : m_pos + bytes;
        // Groups the edits of one step, so that the document announces them together and not one
        // insertion at a time.
        m_cursor.beginEditBlock();
        while (m_pos < stopAt) {
            const char c = m_data[m_pos++];
            if (c == '{') {
                openGroup();
            } else if (c == '}') {
                if (!closeGroup()) {
                    // Whatever follows the outermost closing brace is ignored, and position() then
                    // stays short of the input's size.
                    m_done = true;
                    break;
                }
            } else if (c == '\\') {
                // May move m_pos beyond stopAt, because a control word is read to its end.
                control();
            } else if (c != '\r' && c != '\n') {
                textByte(static_cast<uchar>(c));
            }
        }
        // An unclosed document ends here. When the input ends outside every group there is nothing
        // to finish, as no text was accepted.
        if (!m_done && m_pos >= m_size) {
            m_done = true;
            if (insideDocument())
                finish(); // cut short: keep what was read
        } else if (!m_done) {
            // Text read so far goes into the document now; a run that
            // continues in the next step goes on in the same paragraph. Bytes
            // of a double-byte code page wait: the next may complete them.
            if (!isDoubleByteCodePage(m_bytesCodePage) || m_bytes.isEmpty())
                flushRun();
        }
        m_cursor.endEditBlock();
        return m_done;
    }

    qsizetype position() const { return m_pos; }

private:
    // The reference is good until the next push or pop of m_stack.
    GroupState &top() { return m_stack.back(); }
    bool insideDocument() const { return m_stack.size() > 1; }

    void openGroup()
    {
        m_skipLeft = 0;
        // The bottom state counts in size(), so exactly maxGroupDepth groups get a state of their
        // own. Deeper ones are just counted and share the top state, which bounds the memory that
        // nested braces can take.
        if (static_cast<int>(m_stack.size()) > RtfReader::maxGroupDepth) {
            ++m_flatDepth;
            return;
        }
        m_stack.push_back(m_stack.back());
    }

    // False when the outermost group has closed: the document ends there.
    bool closeGroup()
    {
        m_skipLeft = 0;
        // Surplus groups are closed first, since they were opened last; otherwise their closing
        // braces would pop states that belong to outer groups.
        if (m_flatDepth > 0) {
            --m_flatDepth;
            return true;
        }
        if (!insideDocument())
            return true; // a stray brace before the document began
        if (m_stack.size() == 2) {
            // Must come before the pop, because the last paragraph takes its format from the state
            // of the group that is closing.
            finish();
            m_stack.pop_back();
            return false;
        }
        const Destination closed = top().destination;
        m_stack.pop_back();
        // Leaving an entry's own group inside the table keeps m_fontEntry, as the state below is
        // still FontTable. It is cleared on leaving the table itself, so later words cannot change
        // the last font.
        if (closed == Destination::FontTable && m_stack.back().destination != Destination::FontTable)
            m_fontEntry = -1;
        return true;
    }

    // The last paragraph ends with the document, and takes the paragraph
    // format in force there.
    void finish()
    {
        // The pending surrogate goes first, as it adds a character to the run that is then
        // flushed.
        dropPendingSurrogate();
        flushRun();
        m_cursor.setBlockFormat(blockFormat(top()));
    }

    // Reads what follows a backslash: a symbol of one character, or letters with an optional
    // number. In \li-720 the letters are "li" and the parameter is -720. A backslash at the very
    // end of the input is dropped.
    void control()
    {
        if (m_pos >= m_size)
            return;
        if (!isLetter(m_data[m_pos])) {
            symbol(m_data[m_pos++]);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_size && isLetter(m_data[m_pos]))
            ++m_pos;
        const qsizetype letters = m_pos - start;

        bool negative = false;
        qint64 value = 0;
        // The minus belongs to the word only when a digit follows; otherwise it stays in the input
        // and is read as text.
        if (m_pos + 1 < m_size && m_data[m_pos] == '-' && isDigit(m_data[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < m_size && isDigit(m_data[m_pos])) {
            // Digits past the limit are consumed but not added, so they neither grow the value nor
            // show up as text.
            if (digits < RtfReader::maxParameterDigits)
                value = value * 10 + (m_data[m_pos] - '0');
            ++digits;
            ++m_pos;
        }
        const bool hasParameter = digits > 0;
        if (negative)
            value = -value;
        const int parameter = static_cast<int>(std::clamp<qint64>(value, INT32_MIN, INT32_MAX));
        // One space after a control word is its delimiter and not text; a second space is shown.
        if (m_pos < m_size && m_data[m_pos] == ' ')
            ++m_pos;

        WordInfo info;
        // Longer words stay Unknown without a lookup. The view points straight into the input, so
        // nothing is copied.
        if (letters <= RtfReader::maxWordLetters) {
            const auto found = words().find(std::string_view(m_data + start, static_cast<size_t>(letters)));
            if (found != words().end())
                info = found->second;
        }
        if (info.word == Word::Binary) {
            // Binary data is never text, whatever the destination.
            const qint64 length = hasParameter ? std::max(parameter, 0) : 0;
            // Raw data may hold braces and backslashes, so it is jumped over before the fallback
            // count or the destination is looked at. A missing or negative length skips nothing,
            // and one that is too long stops at the end of the input.
            m_pos += std::min<qint64>(length, m_size - m_pos);
            return;
        }
        if (m_skipLeft > 0) {
            --m_skipLeft; // a control word counts as one character of a \u fallback
            return;
        }
        word(info, hasParameter, parameter);
    }

    // Handles a backslash followed by something other than a letter; `c` is already consumed.
    void symbol(char c)
    {
        if (c == '\'') {
            // Only a complete \'hh stands for a byte; a broken one is dropped
            // with the one hex digit it has.
            int digits = 0;
            int byte = 0;
            while (digits < 2 && m_pos < m_size && hexValue(m_data[m_pos]) >= 0) {
                // For \'e9 this goes from 14 to 14 * 16 + 9 = 233. The byte is not yet a
                // character: its meaning depends on the font's code page.
                byte = byte * 16 + hexValue(m_data[m_pos++]);
                ++digits;
            }
            // A \'hh counts as one fallback character whatever its digits. Outside Text it is
            // dropped here, so an encoded semicolon cannot end a font or colour entry.
            if (m_skipLeft > 0)
                --m_skipLeft;
            else if (digits == 2 && top().destination == Destination::Text)
                textByte(static_cast<uchar>(byte));
            return;
        }
        if (m_skipLeft > 0) {
            --m_skipLeft;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            textByte(static_cast<uchar>(c));
            break;
        case '~':
            character(0x00a0);
            break;
        case '-':
            character(0x00ad);
            break;
        case '_':
            character(0x2011);
            break;
        case '*':
            // Marks a destination that readers may ignore. The whole group is skipped, even when
            // the word after it is one this reader knows, since the table words below take effect
            // in Text alone.
            top().destination = Destination::Skip;
            break;
        case '\r':
        case '\n':
            // A backslash before a line break means the same as \par, while a bare line break in
            // the input means nothing.
            paragraph();
            break;
        default:
            break;
        }
    }

    // Applies one control word to the top state. Formatting words just set fields there; text
    // already gathered keeps its format in m_runFormat until the next character shows a
    // difference.
    void word(const WordInfo &info, bool hasParameter, int parameter)
    {
        GroupState &state = top();
        // Toggles are on without a parameter and off with 0: \b starts bold and \b0 ends it.
        const bool on = !hasParameter || parameter != 0;
        switch (info.word) {
        case Word::Unknown:
        case Word::Binary:
            break;
        case Word::SkipDestination:
            state.destination = Destination::Skip;
            break;
        case Word::FontTable:
            // A table inside a skipped group stays skipped, because the destination is changed
            // from Text alone.
            if (state.destination == Destination::Text)
                state.destination = Destination::FontTable;
            break;
        case Word::ColourTable:
            if (state.destination == Destination::Text) {
                state.destination = Destination::ColourTable;
                m_colourPending = {};
            }
            break;
        case Word::Ansi:
            m_ansiCodePage = 1252;
            break;
        case Word::Mac:
            m_ansiCodePage = 10000;
            break;
        case Word::Pc:
            m_ansiCodePage = 437;
            break;
        case Word::Pca:
            m_ansiCodePage = 850;
            break;
        case Word::AnsiCodePage:
            // An unknown page is ignored and the one set before, for instance by \ansi, stays in
            // force.
            if (hasParameter && parameter > 0 && m_codePages.known(parameter))
                m_ansiCodePage = parameter;
            break;
        case Word::DefaultFont:
            if (hasParameter)
                m_defaultFont = parameter;
            break;
        case Word::UnicodeSkip:
            if (hasParameter)
                state.unicodeSkip = std::clamp(parameter, 0, RtfReader::maxUnicodeSkip);
            break;
        case Word::Unicode:
            if (hasParameter && state.destination == Destination::Text) {
                unicode(parameter < 0 ? parameter + 65536 : parameter);
                m_skipLeft = state.unicodeSkip;
            }
            break;
        case Word::Font:
            if (!hasParameter)
                break;
            // The same word has two roles: inside the font table it names the entry being defined,
            // elsewhere it selects the font of the text.
            if (state.destination == Destination::FontTable)
                m_fontEntry = parameter;
            else
                state.font = parameter;
            break;
        case Word::FontCharset:
            if (hasParameter && state.destination == Destination::FontTable)
                setFontCodePage(codePageOfCharset(parameter), false);
            break;
        case Word::FontCodePage:
            if (hasParameter && state.destination == Destination::FontTable && m_codePages.known(parameter))
                setFontCodePage(parameter, true);
            break;
        case Word::Red:
            m_colourPending.setComponent(0, parameter);
            break;
        case Word::Green:
            m_colourPending.setComponent(1, parameter);
            break;
        case Word::Blue:
            m_colourPending.setComponent(2, parameter);
            break;
        case Word::Plain:
            state.resetCharacter();
            break;
        case Word::Bold:
            state.bold = on;
            break;
        case Word::Italic:
            state.italic = on;
            break;
        case Word::Underline:
            state.underline = on;
            break;
        case Word::UnderlineNone:
            state.underline = false;
            break;
        case Word::Strike:
            state.strike = on;
            break;
        case Word::Hidden:
            state.hidden = on;
            break;
        case Word::Super:
            state.script = 1;
            break;
        case Word::Sub:
            state.script = -1;
            break;
        case Word::NoSuperSub:
            state.script = 0;
            break;
        case Word::FontSize:
            // \fs without a size, or an impossible one, means the default size.
            state.fontSizeHalfPoints = hasParameter && parameter > 0 ? std::min(parameter, 3276) : 0;
            break;
        case Word::ColourForeground:
            state.colour = hasParameter ? parameter : 0;
            break;
        case Word::Pard:
            state.resetParagraph();
            break;
        case Word::Par:
            paragraph();
            break;
        case Word::Line:
            character(QChar::LineSeparator);
            break;
        case Word::Tab:
            character(u'\t');
            break;
        case Word::AlignLeft:
            state.alignment = Qt::AlignLeft;
            break;
        case Word::AlignCentre:
            state.alignment = Qt::AlignHCenter;
            break;
        case Word::AlignRight:
            state.alignment = Qt::AlignRight;
            break;
        case Word::AlignJustify:
            state.alignment = Qt::AlignJustify;
            break;
        case Word::LeftIndent:
            state.leftIndentTwips = parameter;
            break;
        case Word::RightIndent:
            state.rightIndentTwips = parameter;
            break;
        case Word::FirstIndent:
            state.firstIndentTwips = parameter;
            break;
        case Word::Character:
            character(info.character);
            break;
        }
    }

    // Records the code page of the current font entry. \cpg overrides whatever is there, while
    // \fcharset fills in a missing or zero page, so \cpg1250 wins over \fcharset0 in either order.
    void setFontCodePage(int codePage, bool overrides)
    {
        if (m_fontEntry < 0)
            return;
        auto found = m_fontCodePages.find(m_fontEntry);
        if (found == m_fontCodePages.end()) {
            // A full table takes no new fonts, and their text uses m_ansiCodePage. Fonts already
            // listed can still be changed.
            if (m_fontCodePages.size() >= RtfReader::maxFonts)
                return;
            m_fontCodePages.insert(m_fontEntry, codePage);
        } else if (overrides || found.value() == 0) {
            found.value() = codePage;
        }
    }

    // A font missing from the table and one stored with 0 both end up with the document's page.
    int codePage(const GroupState &state) const
    {
        const int font = state.font >= 0 ? state.font : m_defaultFont;
        const int fromFont = m_fontCodePages.value(font, 0);
        return fromFont > 0 ? fromFont : m_ansiCodePage;
    }

    // One byte of text, literal or written as \'hh or an escaped brace.
    void textByte(uchar byte)
    {
        // Counted before the destination is looked at, so that a fallback is used up whether or
        // not its text would be shown.
        if (m_skipLeft > 0) {
            --m_skipLeft;
            return;
        }
        GroupState &state = top();
        switch (state.destination) {
        case Destination::Text:
            break;
        case Destination::ColourTable:
            if (byte == ';')
                commitColour();
            return;
        case Destination::FontTable:
            if (byte == ';')
                m_fontEntry = -1;
            return;
        case Destination::Skip:
            return;
        }
        if (!insideDocument() || state.hidden)
            return;
        if (byte < 0x20) { // control characters are no text, however written
            if (byte == '\t')
                character(u'\t');
            return;
        }
        const int page = codePage(state);
        const RunFormat format = runFormat(state);
        // The old run must be flushed before m_runFormat changes, since flushRun() inserts with
        // the format stored there.
        if (format != m_runFormat)
            flushRun();
        m_runFormat = format;
        dropPendingSurrogate();
        // The short path for ASCII. It needs m_bytes to be empty, or the byte would overtake those
        // waiting to be decoded: in \'e9t the "t" joins the buffered 0xe9.
        if (byte < 0x80 && m_bytes.isEmpty() && !isDoubleByteCodePage(page)) {
            m_run.append(QLatin1Char(static_cast<char>(byte)));
            return;
        }
        // The buffer holds bytes of one code page, so a change of page decodes the old ones first,
        // even within a single run.
        if (page != m_bytesCodePage)
            flushBytes();
        m_bytesCodePage = page;
        m_bytes.append(static_cast<char>(byte));
    }

    // A character given by its code, through \uN or a symbol; a surrogate pair
    // comes as `c` and `low`.
    void character(char16_t c, char16_t low = 0)
    {
        GroupState &state = top();
        if (state.destination != Destination::Text || !insideDocument() || state.hidden)
            return;
        const RunFormat format = runFormat(state);
        if (format != m_runFormat)
            flushRun();
        else
            flushBytes();
        m_runFormat = format;
        m_run.append(QChar(c));
        if (low != 0)
            m_run.append(QChar(low));
    }

    void unicode(int code)
    {
        if (code < 0 || code > 0xffff) {
            dropPendingSurrogate();
            character(QChar::ReplacementCharacter);
        } else if (QChar::isHighSurrogate(static_cast<char32_t>(code))) {
            dropPendingSurrogate();
            m_highSurrogate = static_cast<char16_t>(code);
        } else if (QChar::isLowSurrogate(static_cast<char32_t>(code))) {
            if (m_highSurrogate != 0) {
                const char16_t high = m_highSurrogate;
                m_highSurrogate = 0;
                character(high, static_cast<char16_t>(code));
            } else {
                character(QChar::ReplacementCharacter);
            }
        } else {
            dropPendingSurrogate();
            character(static_cast<char16_t>(code));
        }
    }

    // A high surrogate not followed by its low half is shown as unreadable.
    void dropPendingSurrogate()
    {
        if (m_highSurrogate == 0)
            return;
        // Cleared first, so that the half cannot be used again by a later low surrogate.
        m_highSurrogate = 0;
        character(QChar::ReplacementCharacter);
    }

    // Unlike character(), this does not look at `hidden`: a paragraph end within hidden text still
    // breaks the paragraph.
    void paragraph()
    {
        GroupState &state = top();
        if (state.destination != Destination::Text || !insideDocument())
            return;
        dropPendingSurrogate();
        flushRun();
        // An RTF paragraph takes the format in force at its end, so it is set here and not at the
        // start. The new block begins with empty formats, to inherit nothing from this one.
        m_cursor.setBlockFormat(blockFormat(state));
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        m_paragraphChars = 0;
    }

    // Zero indents are left unset. The first-line indent alone may be negative, for hanging
    // indents.
    static QTextBlockFormat blockFormat(const GroupState &state)
    {
        QTextBlockFormat format;
        format.setAlignment(state.alignment);
        if (state.leftIndentTwips != 0)
            format.setLeftMargin(indentPx(state.leftIndentTwips, 0));
        if (state.rightIndentTwips != 0)
            format.setRightMargin(indentPx(state.rightIndentTwips, 0));
        if (state.firstIndentTwips != 0)
            format.setTextIndent(indentPx(state.firstIndentTwips, -1000));
        return format;
    }

    // Resolves the colour index to its value, so two indices for the same colour do not split a
    // run. Index 0, negative or too large ones and "auto" entries give no colour.
    RunFormat runFormat(const GroupState &state) const
    {
        RunFormat format;
        format.bold = state.bold;
        format.italic = state.italic;
        format.underline = state.underline;
        format.strike = state.strike;
        format.script = state.script;
        format.fontSizeHalfPoints = state.fontSizeHalfPoints;
        if (state.colour > 0 && state.colour < static_cast<int>(m_colours.size())
            && m_colours[static_cast<size_t>(state.colour)].isValid()) {
            format.hasColour = true;
            format.colour = m_colours[static_cast<size_t>(state.colour)].rgb();
        }
        return format;
    }

    // Moves the undecoded bytes to the end of m_run; afterwards m_bytes is empty and
    // m_bytesCodePage keeps its value.
    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        m_run.append(m_codePages.decode(m_bytesCodePage, m_bytes));
        m_bytes.clear();
    }

    // Inserts the run with m_runFormat. On return m_run and m_bytes are both empty, and the caller
    // may change the format.
    void flushRun()
    {
        flushBytes();
        if (m_run.isEmpty())
            return;
        const QTextCharFormat format = m_runFormat.toCharFormat();
        QStringView rest(m_run);
        // A paragraph longer than the cap goes on in a new paragraph, broken
        // after a space when there is one near the cap.
        while (m_maxParagraphChars > 0 && m_paragraphChars + rest.size() > m_maxParagraphChars) {
            // With a cap of 100, 40 characters in the paragraph and 90 to add, 60 fit. A last
            // space at index 50 is in the second half, so 51 go in and 39 start a new paragraph; a
            // last space at 20 is too early, and the cut falls at 60.
            qsizetype take = m_maxParagraphChars - m_paragraphChars;
            const qsizetype space = rest.left(take).lastIndexOf(u' ');
            if (space >= take / 2)
                take = space + 1;
            m_cursor.insertText(rest.left(take).toString(), format);
            rest = rest.sliced(take);
            // Both parts of a broken paragraph should look alike, so the first gets the paragraph
            // format now in force, and the second gets its own when it ends.
            m_cursor.setBlockFormat(blockFormat(top()));
            m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            m_paragraphChars = 0;
        }
        if (!rest.isEmpty()) {
            m_cursor.insertText(rest.toString(), format);
            m_paragraphChars += rest.size();
        }
        m_run.clear();
    }

    // The entry of the colour table being read. `given` separates an entry that spells out black
    // from one with no components.
    struct PendingColour
    {
        int rgb[3] = { 0, 0, 0 };
        bool given = false;
        void setComponent(int which, int value)
        {
            rgb[which] = std::clamp(value, 0, 255);
            given = true;
        }
    };

    // Runs at each semicolon of the colour table, and the position in m_colours is the number \cf
    // uses. In {\colortbl;\red255\green0\blue0;} the first semicolon adds the invalid "auto"
    // colour as 0 and the second adds red as 1.
    void commitColour()
    {
        // An entry without components is the "auto" colour: the default one.
        if (static_cast<int>(m_colours.size()) < RtfReader::maxColours)
            m_colours.push_back(m_colourPending.given ? QColor(m_colourPending.rgb[0], m_colourPending.rgb[1],
                                                               m_colourPending.rgb[2])
                                                      : QColor());
        m_colourPending = {};
    }

    // Keeps the bytes alive between steps, as m_data points into them. It is const, so nothing can
    // detach the data, and it must stay declared before m_data and m_size, which are initialised
    // from it.
    const QByteArray m_rtf;
    const char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_pos = 0;
    bool m_done = false;
    QTextCursor m_cursor;
    int m_maxParagraphChars = 0; // 0: no cap
    // UTF-16 units already inserted in the current paragraph; text still waiting in m_run is not
    // counted.
    qsizetype m_paragraphChars = 0;
    CodePages m_codePages;

    std::vector<GroupState> m_stack;
    int m_flatDepth = 0; // groups opened beyond the depth limit and not yet closed
    int m_skipLeft = 0; // characters of a \u fallback still to skip

    int m_ansiCodePage = 1252;
    int m_defaultFont = 0;
    int m_fontEntry = -1; // the font-table entry being read
    // Filled in by setFontCodePage() and keyed by the number that \f gives in the font table.
    QHash<int, int> m_fontCodePages; // 0: the entry names no code page of its own
    std::vector<QColor> m_colours;
    PendingColour m_colourPending;

    // The run being gathered: m_run is decoded text, and m_bytes, in m_bytesCodePage, comes after
    // it. Both belong to m_runFormat.
    QString m_run;
    RunFormat m_runFormat;
    QByteArray m_bytes;
    int m_bytesCodePage = 1252;
    char16_t m_highSurrogate = 0;
};

} // namespace

// Looks at the first bytes alone, so leading white space or a byte order mark makes it false. The
// reader does not repeat this test.
bool RtfReader::isRtf(const QByteArray &content)
{
    return content.startsWith("{\\rtf");
}

void RtfReader::read(const QByteArray &rtf, QTextDocument *into)
{
    into->clear();
    // No paragraph cap, and a byte count of 0 makes the single step read everything.
    Reader(rtf, into, 0).step(0);
}

// Gives the Reader of the unnamed namespace a name that RtfReader::Steps can hold by pointer, with
// the same constructor.
class RtfReader::Steps::Impl : public Reader
{
public:
    using Reader::Reader;
};

RtfReader::Steps::Steps(const QByteArray &rtf, QTextDocument *into, int maxParagraphChars)
{
    // The document is emptied before the reader is made, so its cursor starts in a blank document;
    // nothing is parsed until the first step().
    into->clear();
    m_impl = std::make_unique<Impl>(rtf, into, maxParagraphChars);
}

// Defined here, where Impl is a complete type, as deleting it requires.
RtfReader::Steps::~Steps() = default;

// Call again until it returns true; further calls after that change nothing. Between calls the
// document holds the text read so far, apart from double-byte text still waiting for its next
// byte.
bool RtfReader::Steps::step(qsizetype bytes)
{
    return m_impl->step(bytes);
}

// Counts bytes of input and not characters of text, so it can be set against the input's size to
// show progress.
qsizetype RtfReader::Steps::position() const
{
    return m_impl->position();
}
