// The text foundations under the catalogue: the integer conversion, the line
// splitting of a file's text, and the decoding of Windows-1251 and UTF-8.
#include "platform/errors/Error.h"
#include "platform/text/StrToInt.h"
#include "platform/text/StringList.h"
#include "platform/text/TextCodec.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <limits>

namespace {

// Call it with parentheses: u8 written directly before a quote is the language's own prefix for
// UTF-8 literals.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Returns the message of the Error that the conversion throws, or an empty string when it throws
// none. An exception of another type passes through and fails the test.
QString conversionError(const QString &text)
{
    try {
        StrToInt(text);
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

TEST(StrToInt, AcceptsDecimalAndHexadecimalInThe32BitRange)
{
    // Spaces may lead, then one sign, then one hexadecimal prefix: "  -$10" is -(1 * 16) = -16.
    // Leading zeros do not count towards the range. The lowest value is reachable only with a
    // minus sign, so "-$80000000" is accepted while "$80000000" stands in the list of refusals
    // below.
    struct Case
    {
        const char *text;
        qint32 value;
    } cases[] = {
        { "0", 0 },
        { "42", 42 },
        { "   42", 42 },
        { "+42", 42 },
        { "-42", -42 },
        { "007", 7 },
        { "-0", 0 },
        { "2147483647", 2147483647 },
        { "-2147483648", std::numeric_limits<qint32>::min() },
        { "000000000000002147483647", 2147483647 },
        { "$1F", 31 },
        { "$ff", 255 },
        { "x1A", 26 },
        { "X1a", 26 },
        { "0x10", 16 },
        { "0X10", 16 },
        { "  -$10", -16 },
        { "+0x7FFFFFFF", 2147483647 },
        { "-$80000000", std::numeric_limits<qint32>::min() },
        { "$0", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Comes first so that a wrongly refused text shows its message in the log before the next
        // line throws.
        EXPECT_EQ(conversionError(u8(c.text)), QString());
        EXPECT_EQ(StrToInt(u8(c.text)), c.value);
    }
}

TEST(StrToInt, RefusesAnythingElseQuotingTheWholeText)
{
    // Spaces are accepted in front but not behind or between, and a tab is not treated as a space.
    // One past either end of the range is refused, not wrapped. Digits of other scripts are
    // refused too, although Unicode classes them as digits.
    const char *cases[] = {
        "",
        " ",
        "-",
        "+",
        "$",
        "0x",
        "x",
        "42 ",
        " 4 2",
        "4a",
        "+-4",
        "--4",
        "- 4",
        "$-4",
        "0x$1",
        "00x10",
        "1e3",
        "\t42",
        "2147483648",
        "-2147483649",
        "99999999999999999999999999",
        // The classic runtime read these as bit patterns (-2147483648, -1, 0).
        "$80000000",
        "$FFFFFFFF",
        "0x100000000",
        "١٢", // Arabic-Indic digits
        "１２", // full-width digits
        "12\u00a0",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        // The text is quoted with its spaces, so a row such as "42 " also proves that nothing was
        // trimmed before the message was built.
        EXPECT_EQ(conversionError(u8(text)), u8("'%1' is not a valid integer value").arg(u8(text)));
    }
}

TEST(StringList, SplitsAtCrLfAndCrLfOneBreakEach)
{
    // A break ends a line and does not begin another, so "a" and "a" with a final break give the
    // same list. The pair CR LF counts once, but LF CR is two breaks: "a\n\rb" has an empty line
    // in the middle.
    struct Case
    {
        const char *name;
        const char *text;
        QStringList lines;
    } cases[] = {
        { "empty", "", {} },
        { "no break", "a", { u8("a") } },
        { "final break adds no line", "a\r\n", { u8("a") } },
        { "two final breaks", "a\n\n", { u8("a"), QString() } },
        { "mixed breaks", "a\rb\nc\r\nd", { u8("a"), u8("b"), u8("c"), u8("d") } },
        { "lf cr is two breaks", "a\n\rb", { u8("a"), QString(), u8("b") } },
        { "lone cr", "\r", { QString() } },
        { "blank lines", "\r\n\r\n", { QString(), QString() } },
        { "nothing trimmed", " a \t\r\n\t", { u8(" a \t"), u8("\t") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringList::splitLines(u8(c.text)), c.lines);
    }
}

TEST(StringList, IndexOutsideTheListRaisesItsError)
{
    const StringList list(QStringList { u8("a"), u8("b") });
    EXPECT_EQ(list.at(1), u8("b"));
    // Two is the first index past the end. The last value is 2 to the power of 40, whose lower 32
    // bits are zero; if the index were narrowed to 32 bits, it would wrongly find the first
    // element.
    for (qint64 index : { qint64(2), qint64(-1), qint64(1) << 40 }) {
        SCOPED_TRACE(index);
        try {
            list.at(index);
            // Reached only when nothing was thrown, so a silent return cannot pass as success.
            ADD_FAILURE() << "no error";
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), u8("List index out of bounds (%1)").arg(index));
        }
    }
}

TEST(StringList, FileBytesEndAtTheFirstNulAndAreDecoded)
{
    // An array, not a pointer, so that sizeof counts past the NUL in the middle. The -1 leaves out
    // the terminator the compiler adds.
    static const char bytes[] = "\xcf\xf0\xe8\r\nline\0after\r\n";
    EXPECT_EQ(StringList::fromFileBytes(QByteArray(bytes, sizeof bytes - 1)).lines(),
              (QStringList { u8("При"), u8("line") }));
    // With the NUL in first place there is no text at all, which gives no lines and not one empty
    // line.
    EXPECT_EQ(StringList::fromFileBytes(QByteArray("\0a", 2)).count(), 0);
}

TEST(StringList, Utf16TextEndsAtTheFirstNulCharacterNotTheFirstZeroByte)
{
    // "Аb\0c" in UTF-16 LE: zero bytes everywhere, one NUL character.
    static const char bytes[] = "\xFF\xFE\x10\x04\x62\x00\r\x00\n\x00x\x00\x00\x00"
                                "c\x00";
    // The literal is split before "c" because \x00c would be read as one escape. The text has to
    // be decoded before the search for its end; cutting the raw bytes at the first zero would stop
    // inside the letter b, stored as 62 00.
    EXPECT_EQ(StringList::fromFileBytes(QByteArray(bytes, sizeof bytes - 1)).lines(),
              (QStringList { u8("Аb"), u8("x") }));
}

TEST(TextCodec, ByteOrderMarksChooseTheEncodingAndAreDropped)
{
    // Rows with zero bytes pass their length, since the constructor would stop at the first zero.
    // A UTF-8 mark counts only if the bytes after it are UTF-8 as well: EF BB BF CF falls back to
    // Windows-1251, where the mark's three bytes are the letters п»ї.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        TextCodec::Encoding encoding;
        const char *text;
    } cases[] = {
        { "UTF-16 LE", QByteArray("\xFF\xFE\x1F\x04\x40\x04!\x00", 8), TextCodec::Encoding::Utf16LE, "Пр!" },
        { "UTF-16 BE", QByteArray("\xFE\xFF\x04\x1F\x04\x40\x00!", 8), TextCodec::Encoding::Utf16BE, "Пр!" },
        { "UTF-16 LE, odd last byte",
          QByteArray("\xFF\xFE"
                     "a\x00"
                     "b",
                     5),
          TextCodec::Encoding::Utf16LE, "a\uFFFD" },
        { "UTF-16 LE, lone surrogate", QByteArray("\xFF\xFE\x00\xD8", 4), TextCodec::Encoding::Utf16LE,
          "\uFFFD" },
        { "UTF-16 mark only", QByteArray("\xFF\xFE"), TextCodec::Encoding::Utf16LE, "" },
        { "UTF-8 mark", QByteArray("\xEF\xBB\xBF\xd0\x9f"), TextCodec::Encoding::Utf8, "П" },
        { "UTF-8 mark only", QByteArray("\xEF\xBB\xBF"), TextCodec::Encoding::Utf8, "" },
        { "UTF-8 mark, then Windows-1251", QByteArray("\xEF\xBB\xBF\xcf"), TextCodec::Encoding::Windows1251,
          "п»їП" },
        { "Windows-1251 starting like a mark", QByteArray("\xFF\xE0"), TextCodec::Encoding::Windows1251,
          "яа" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextCodec::encodingOf(c.bytes), c.encoding);
        EXPECT_EQ(TextCodec::decode(c.bytes), u8(c.text));
    }
    // A second mark is a character of the text (QString::fromUtf8 would drop it).
    EXPECT_EQ(TextCodec::decode("\xEF\xBB\xBF\xEF\xBB\xBF"
                                "a"),
              QChar(0xFEFF) + QStringLiteral("a"));
}

TEST(TextCodec, Windows1251MatchesTheSystemConverter)
{
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    // iconv_open reports failure with the value -1 cast to its handle type, not with a null
    // pointer.
    ASSERT_NE(cd, iconv_t(-1));
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98)
            continue; // undefined in the code page
        SCOPED_TRACE(b);
        char in[1] = { char(b) };
        char out[8] = {};
        char *inPtr = in;
        char *outPtr = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        // The call moves both pointers forward, so afterwards outPtr - out is the number of UTF-8
        // bytes written. That is why the buffers and counters are set up afresh for each byte.
        ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), size_t(-1));
        EXPECT_EQ(TextCodec::fromWindows1251(QByteArray(1, char(b))), QString::fromUtf8(out, outPtr - out));
    }
    iconv_close(cd);
}

TEST(TextCodec, UndefinedByteDoesNotStopTheDecoding)
{
    EXPECT_EQ(TextCodec::fromWindows1251("a\x98\xe1"), u8("a\uFFFDб"));
    // These bytes are not valid UTF-8 either, so decode falls back to Windows-1251 and must give
    // the same text.
    EXPECT_EQ(TextCodec::decode("a\x98\xe1"), u8("a\uFFFDб"));
}

TEST(TextCodec, OnlyWellFormedUtf8IsReadAsUtf8)
{
    // The refused rows sit at the edges of the standard: C0 80 would be a second spelling of
    // U+0000, ED A0 80 is the surrogate D800, and F4 90 80 80 is 110000, the first value past the
    // Unicode range.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool valid;
    } cases[] = {
        { "empty", "", true },
        { "ascii", "Name=Old Town", true },
        { "cyrillic", "Привет", true },
        { "four bytes", "\xF0\x9F\x98\x80", true },
        { "byte-order mark", "\xEF\xBB\xBF", true },
        { "overlong two bytes", "\xC0\x80", false },
        { "overlong three bytes", "\xE0\x80\x80", false },
        { "surrogate", "\xED\xA0\x80", false },
        { "above U+10FFFF", "\xF4\x90\x80\x80", false },
        { "lead byte F5", "\xF5\x80\x80\x80", false },
        { "truncated at the end", "ab\xD0", false },
        { "missing continuation", "\xD0\x41", false },
        { "lone continuation", "\x80", false },
        { "Windows-1251 text", "\xcf\xf0\xe8\xe2\xe5\xf2", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextCodec::isValidUtf8(c.bytes), c.valid);
    }
    EXPECT_EQ(TextCodec::decode("\xd0\x9f\xd1\x80\xd0\xb8"), u8("При"));
    // CF opens a two-byte sequence, but F0 cannot continue it, so these bytes are read as
    // Windows-1251.
    EXPECT_EQ(TextCodec::decode("\xcf\xf0\xe8"), u8("При"));
}

} // namespace
