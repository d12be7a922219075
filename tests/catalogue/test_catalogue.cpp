// The catalogue reader: the worked example, the cuts of header and slide
// lines, the scan's marker and prefix rules, and every way a reading fails.
#include "TestHelpers.h"
#include "TourFolder.h"

#include "catalogue/Catalogue.h"
#include "catalogue/StopFileNames.h"
#include "platform/errors/Error.h"

#include <gtest/gtest.h>

namespace {

// Lets the case tables hold plain UTF-8 literals, which become QStrings where they are compared.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// A one-stop catalogue around `header` and `slideLines`.
QStringList oneStop(const QString &header,
                    const QStringList &slideLines = { QStringLiteral("a.jpg 00:01 A.") })
{
    QStringList lines { QStringLiteral("Name=T"),   QStringLiteral("Size=0"),
                        QStringLiteral("Number=1"), header,
                        QStringLiteral("X=1"),      QStringLiteral("Y=2"),
                        QStringLiteral("-"),        QStringLiteral("-"),
                        QStringLiteral("-") };
    lines += slideLines;
    lines += { QStringLiteral("[END]"), QStringLiteral("[ENDCONFIG]") };
    return lines;
}

// A whole section of stop `number` with one slide.
QStringList section(qint32 number, const QString &name)
{
    // Eight lines per section, which the line numbers expected below rely on. The header ends in a
    // space because the reader cuts its name by line length; without it the name would lose its
    // last letter. The slide's caption likewise loses its final dot and comes out as "Slide ",
    // blank included.
    return { SectionPrefixFor(number) + name + QStringLiteral("] "),
             QStringLiteral("X=%1").arg(number * 10),
             QStringLiteral("Y=%1").arg(number * 20),
             QStringLiteral("-"),
             QStringLiteral("-"),
             QStringLiteral("-"),
             QStringLiteral("s%1.jpg 00:%2 Slide .").arg(number).arg(number, 2, 10, QLatin1Char('0')),
             QStringLiteral("[END]") };
}

QStringList keys(qint32 number)
{
    return { QStringLiteral("Name=T"), QStringLiteral("Size=0"), QStringLiteral("Number=%1").arg(number) };
}

class CatalogueTest : public ::testing::Test
{
protected:
    // The reader leaves its results in variables outside the fixture, so each test clears them
    // before and after itself; otherwise one test's stops would show up in the next.
    void SetUp() override { ResetCatalogue(); }
    void TearDown() override { ResetCatalogue(); }

    // Reads config.txt into `stops`; the error's message, empty on success.
    static QString load()
    {
        // Turns an Error into its text, so a test can compare success and failure alike with one
        // string. Any other exception passes through and fails the test.
        try {
            LoadCatalogue(stops);
            return QString();
        } catch (const Error &e) {
            return e.message();
        }
    }

    TourFolder m_tour;
};

TEST_F(CatalogueTest, WorkedExampleComesOutExactly)
{
    m_tour.writeCatalogue(workedExample());
    ASSERT_EQ(load(), QString());

    EXPECT_EQ(tourTitle, u8("Old Town"));
    EXPECT_EQ(tourSize, 0);
    // Line numbers such as the next two are indexes from 0 into configLines.
    EXPECT_EQ(stopCount, 2);
    EXPECT_EQ(instructionsLine, 20);
    EXPECT_EQ(aboutLine, 23);
    EXPECT_EQ(configLines.lines(), workedExample());
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_TRUE(stopsStored);
    EXPECT_EQ(UsableStopCount(), 2);

    const ekskursija &hall = stops[0];
    EXPECT_EQ(hall.name, u8("Town Hall"));
    EXPECT_EQ(hall.x, 410);
    EXPECT_EQ(hall.y, 275);
    EXPECT_TRUE(hall.sectionRead);
    // Files, times and captions are parallel lists: entry i of each belongs to the same slide.
    EXPECT_EQ(hall.slideFiles, (QStringList { u8("th01.jpg"), u8("th02.jpg") }));
    EXPECT_EQ(hall.slideTimes, (QStringList { u8("00:05"), u8("01:20") }));
    EXPECT_EQ(hall.slideCaptions, (QStringList { u8("Town Hall from the square"), u8("The clock tower") }));

    const ekskursija &bridge = stops[1];
    EXPECT_EQ(bridge.name, u8("Bridge"));
    EXPECT_EQ(bridge.x, 820);
    EXPECT_EQ(bridge.y, 130);
    EXPECT_EQ(bridge.slideFiles, QStringList { u8("br01.jpg") });
    EXPECT_EQ(bridge.slideTimes, QStringList { u8("00:30") });
    EXPECT_EQ(bridge.slideCaptions, QStringList { u8("View from the river") });

    // The reader stops on [ENDCONFIG], expecting stop 3 next.
    EXPECT_EQ(lineCursor, 26);
    EXPECT_EQ(stopNumber, 3);
    EXPECT_EQ(sectionPrefix, u8("[03."));
}

TEST_F(CatalogueTest, EveryEncodingAuthorsSaveInGivesTheSameCatalogue)
{
    // U+FEFF first: iconv writes it as the byte-order mark of the target.
    const QString bom(QChar(0xFEFF));
    QStringList lines = oneStop(u8("[01.Собор] "));
    lines[0] = u8("Name=Старый город");
    const QString text = TourFolder::crlf(lines);
    struct Case
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        { "Windows-1251", iconvEncoded(text, "CP1251") },
        { "UTF-8", iconvEncoded(text, "UTF-8") },
        { "UTF-8 with a byte-order mark", iconvEncoded(bom + text, "UTF-8") },
        { "UTF-16 as Notepad's Unicode", iconvEncoded(text, "UTF-16") },
        { "UTF-16 little endian with its mark", iconvEncoded(bom + text, "UTF-16LE") },
        { "UTF-16 big endian with its mark", iconvEncoded(bom + text, "UTF-16BE") },
    };
    // Index 3 is the plain "UTF-16" case, where the converter itself has to write the mark; FF FE
    // also shows that it chose little endian. Keep the index in step with the table when cases are
    // added or moved.
    ASSERT_TRUE(cases[3].bytes.startsWith("\xFF\xFE")) << "iconv's UTF-16 has no byte-order mark";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        ResetCatalogue();
        m_tour.write(QStringLiteral("config.txt"), c.bytes);
        ASSERT_EQ(load(), QString());
        EXPECT_EQ(tourTitle, u8("Старый город"));
        EXPECT_EQ(configLines.count(), lines.size());
        EXPECT_EQ(configLines.at(0), lines[0]);
        ASSERT_EQ(stopCount, 1);
        EXPECT_EQ(stops.at(0).name, u8("Собор"));
    }
}

TEST_F(CatalogueTest, ByteOrderMarkOnBrokenUtf8StaysWindows1251)
{
    // Not valid UTF-8 after the mark: every byte is Windows-1251, the mark
    // included, so the first line's key is not found.
    m_tour.write(QStringLiteral("config.txt"),
                 QByteArray("\xEF\xBB\xBFName=\xcf\xf0\xe8\r\nSize=0\r\nNumber=0\r\n[ENDCONFIG]\r\n"));
    ASSERT_EQ(load(), QString());
    // The mark's bytes EF BB BF read as "п»ї" in Windows-1251, and CF F0 E8 as "При". CF opens a
    // two-byte UTF-8 sequence that F0 cannot continue, which is what makes the file invalid as
    // UTF-8.
    EXPECT_EQ(configLines.at(0), u8("п»їName=При"));
    EXPECT_EQ(tourTitle, QString());
}

// The whole table follows one rule: the name starts right after the first occurrence of the prefix
// and is at most the line's length minus 6 characters long. "[01.Cathedral]" has 14 characters, so
// 8 are taken and the "l" is lost; a trailing space makes that 9 and saves it. Two characters in
// front of the prefix raise the count to 10, which lets the bracket in. A count below zero gives
// an empty name.
TEST_F(CatalogueTest, HeaderNameIsCutByPrefixPositionAndLineLength)
{
    struct Case
    {
        const char *header;
        const char *name;
    } cases[] = {
        { "[01.Cathedral]", "Cathedra" },
        { "[01.Cathedral] ", "Cathedral" },
        { "xx[01.Cathedral]", "Cathedral]" },
        { "[01.", "" },
        { "[01.]", "" },
        { "[01.AB]", "A" },
        { "[01.Собор] ", "Собор" },
        // A character outside the BMP counts as one character.
        { "[01.Sun☀\U0001F600", "Sun" },
        { "[01.Sun\U0001F600] ", "Sun\U0001F600" },
        { "x[01.[01.Twice] ", "[01.Twice]" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        ResetCatalogue();
        m_tour.writeCatalogue(oneStop(u8(c.header)));
        ASSERT_EQ(load(), QString());
        EXPECT_EQ(stops.at(0).name, u8(c.name));
    }
}

// The file is what stands before the first space, the time is up to five characters after it, and
// the caption is what follows the second space, less its last character. A space that is missing
// leaves the start where it was: "p1.jpg" has no file, "p1.jp" as its time and the same as its
// caption. With two spaces together the time becomes " 00:1", while the caption starts at "00:10".
// "[END] " and "[End]" are slides here, because the end marker has to match exactly.
TEST_F(CatalogueTest, SlideLineIsSplitAtItsFirstTwoSpaces)
{
    struct Case
    {
        const char *line;
        const char *file;
        const char *time;
        const char *caption;
    } cases[] = {
        { "p1.jpg 00:10 Harbour.", "p1.jpg", "00:10", "Harbour" },
        { "sub\\p1.jpg 12:34 Harbour at dawn ", "sub\\p1.jpg", "12:34", "Harbour at dawn" },
        { "p1.jpg 00:10", "p1.jpg", "00:10", "00:1" },
        { "p1.jpg", "", "p1.jp", "p1.jp" },
        { "p1.jpg  00:10 Harbour.", "p1.jpg", " 00:1", "00:10 Harbour" },
        { "a b", "a", "b", "" },
        { "", "", "", "" },
        { "[END] ", "[END]", "", "" },
        { "[End]", "", "[End]", "[End" },
        { "p.jpg 00:10 Собор.", "p.jpg", "00:10", "Собор" },
        { "p.jpg 0\U0001F60000:10 Sun\U0001F600", "p.jpg", "0\U0001F60000:", "Sun" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ResetCatalogue();
        m_tour.writeCatalogue(oneStop(u8("[01.S] "), { u8(c.line) }));
        ASSERT_EQ(load(), QString());
        const ekskursija &stop = stops.at(0);
        EXPECT_EQ(stop.slideFiles, QStringList { u8(c.file) });
        EXPECT_EQ(stop.slideTimes, QStringList { u8(c.time) });
        EXPECT_EQ(stop.slideCaptions, QStringList { u8(c.caption) });
    }
}

// The first two characters are dropped whatever they are, so "Xx" and "::" do as well as "X=". The
// remainder may have leading blanks, a sign and a hexadecimal prefix: "  -$1F" is -31 and "+0x10"
// is 16.
TEST_F(CatalogueTest, HotspotSkipsTwoCharactersAndConvertsTheRest)
{
    m_tour.writeCatalogue({ u8("Name=T"), u8("Size=0"), u8("Number=1"), u8("[01.S] "), u8("Xx  -$1F"),
                            u8("::+0x10"), u8("-"), u8("-"), u8("-"), u8("[END]"), u8("[ENDCONFIG]") });
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(stops.at(0).x, -31);
    EXPECT_EQ(stops.at(0).y, 16);
    EXPECT_TRUE(stops.at(0).slideFiles.isEmpty());
}

TEST_F(CatalogueTest, KeysIgnoreLetterCaseAndTheFirstLineFromTheTopCounts)
{
    QStringList lines = keys(0);
    lines[0] = u8("name= Старый город ");
    lines[1] = u8("SIZE=12");
    lines[2] = u8("nUmBeR=0");
    // Neither line put on top may count: "Number =7" has a space before the equals sign, and in
    // "Title=Name=hidden" the key does not begin the line. The lines added at the end come too
    // late, and "Size=x" would fail to convert if it were used.
    lines.prepend(u8("Number =7"));
    lines.prepend(u8("Title=Name=hidden"));
    lines += { u8("[ENDCONFIG]"), u8("Name=later"), u8("Size=x") };
    m_tour.writeCatalogue(lines);
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(tourTitle, u8(" Старый город "));
    EXPECT_EQ(tourSize, 12);
    EXPECT_EQ(stopCount, 0);
    EXPECT_EQ(UsableStopCount(), 0);
    EXPECT_TRUE(stopsStored);
}

// The keys are looked up in the whole list of lines, apart from the scan for sections, which ends
// at the marker.
TEST_F(CatalogueTest, KeyAfterEndConfigStillCounts)
{
    m_tour.writeCatalogue({ u8("Name=T"), u8("Size=0"), u8("[ENDCONFIG]"), u8("NUMBER=0") });
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(stopCount, 0);
}

TEST_F(CatalogueTest, EndInsideTheFreeLinesDoesNotEndTheSection)
{
    // Stop 1's "[END]" stands on h + 3, so its slides run on to stop 2's
    // "[END]" and swallow stop 2's section, which is then missing.
    QStringList lines = keys(2);
    lines += { u8("[01.A] "), u8("X=1"), u8("Y=2"), u8("[END]"), u8("-"), u8("-") };
    lines += section(2, u8("B"));
    lines += u8("[ENDCONFIG]");
    m_tour.writeCatalogue(lines);
    ASSERT_EQ(load(), QString());
    ASSERT_EQ(stops.size(), 2u);
    ASSERT_EQ(stops[0].slideFiles.size(), 7);
    EXPECT_EQ(stops[0].slideFiles.first(), u8("[02.B]"));
    EXPECT_EQ(stops[0].slideCaptions.last(), u8("Slide "));
    EXPECT_FALSE(stops[1].sectionRead);
    EXPECT_EQ(stops[1].name, QString());
    EXPECT_TRUE(stops[1].slideFiles.isEmpty());
    EXPECT_EQ(sectionPrefix, u8("[02."));
}

// The scan runs down the lines once, looking for one stop number at a time. Section 2 goes by
// while "[01." is expected, and nothing is left to find once "[02." is.
TEST_F(CatalogueTest, SectionsOutOfOrderLeaveTheEarlierNumberedOneOnly)
{
    QStringList lines = keys(2);
    lines += section(2, u8("Second"));
    lines += section(1, u8("First"));
    lines += u8("[ENDCONFIG]");
    m_tour.writeCatalogue(lines);
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(stops[0].name, u8("First"));
    EXPECT_TRUE(stops[0].sectionRead);
    EXPECT_FALSE(stops[1].sectionRead);
    // Both records count as usable, although one was never filled: the count follows the records
    // stored, not the sections read. Code that needs a stop's data has to look at sectionRead.
    EXPECT_EQ(UsableStopCount(), 2);
}

// "[1." does not contain the expected "[01.". Reading still succeeds, and the stop simply stays
// unread.
TEST_F(CatalogueTest, OneDigitHeaderIsNeverFound)
{
    QStringList lines = keys(1);
    lines += section(1, u8("One"));
    lines[3] = u8("[1.One] ");
    lines += u8("[ENDCONFIG]");
    m_tour.writeCatalogue(lines);
    ASSERT_EQ(load(), QString());
    EXPECT_FALSE(stops[0].sectionRead);
}

TEST_F(CatalogueTest, StopsFromTenOnHaveHeadersWithoutLeadingZero)
{
    QStringList lines = keys(11);
    for (qint32 n = 1; n <= 11; ++n)
        lines += section(n, QStringLiteral("Stop %1").arg(n));
    lines += u8("[ENDCONFIG]");
    m_tour.writeCatalogue(lines);
    ASSERT_EQ(load(), QString());
    ASSERT_EQ(UsableStopCount(), 11);
    EXPECT_EQ(stops[8].name, u8("Stop 9"));
    EXPECT_EQ(stops[9].name, u8("Stop 10"));
    EXPECT_EQ(stops[10].name, u8("Stop 11"));
    // stops[10] is stop 11, and section() writes its X as 11 * 10.
    EXPECT_EQ(stops[10].x, 110);
    EXPECT_EQ(stops[10].slideTimes, QStringList { u8("00:11") });
    // The expected prefix moves on after the last stop as well, to a stop that the catalogue does
    // not have.
    EXPECT_EQ(sectionPrefix, u8("[12."));
}

TEST_F(CatalogueTest, TextHeadersCountOnlyBeforeEndConfigAndTheLaterOneWins)
{
    QStringList lines = keys(0);
    lines += { u8("[Instructions]"), u8("one"),  u8("[END]"), u8("[Instructions] "), u8("[instructions]"),
               u8("[Instructions]"), u8("two"),  u8("[END]"), u8("[ENDCONFIG]"),     u8("[About]"),
               u8("after"),          u8("[END]") };
    m_tour.writeCatalogue(lines);
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(instructionsLine, 8);
    EXPECT_EQ(aboutLine, 0);
    EXPECT_EQ(configLines.count(), 15);
    EXPECT_EQ(configLines.at(14), u8("[END]"));
}

TEST_F(CatalogueTest, TextThatMentionsTheExpectedPrefixIsReadAsItsHeader)
{
    QStringList lines = keys(2);
    lines += section(1, u8("One"));
    lines += { u8("[Instructions]"), u8("Stop [02. is the bridge"), u8("Choose a stop"), u8("[END]") };
    lines += section(2, u8("Two"));
    lines += u8("[ENDCONFIG]");
    m_tour.writeCatalogue(lines);
    EXPECT_EQ(load(), u8("'oose a stop' is not a valid integer value"));
    EXPECT_EQ(UsableStopCount(), 0);
}

TEST_F(CatalogueTest, SurplusSectionIsPassedOverAsOrdinaryLines)
{
    QStringList lines = keys(1);
    lines += section(1, u8("One"));
    lines += section(2, u8("Two"));
    lines[lines.size() - 4] = u8("[About]"); // a free line of the surplus section
    lines += section(3, u8("Three"));
    lines += u8("[ENDCONFIG]");
    m_tour.writeCatalogue(lines);
    ASSERT_EQ(load(), QString());
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].name, u8("One"));
    EXPECT_EQ(aboutLine, 15);
    EXPECT_EQ(stopNumber, 2);
}

// With a count of 0 the section is passed over, and stopNumber stays at 1. The empty list still
// counts as stored, which sets this apart from a failed reading.
TEST_F(CatalogueTest, NoStopsReadsNoHeader)
{
    QStringList lines = keys(0);
    lines += section(1, u8("One"));
    lines += u8("[ENDCONFIG]");
    m_tour.writeCatalogue(lines);
    ASSERT_EQ(load(), QString());
    EXPECT_TRUE(stops.empty());
    EXPECT_TRUE(stopsStored);
    EXPECT_EQ(stopNumber, 1);
}

// stopCountAfter shows how far the reading got: 0 when the number of stops was refused or is
// itself 0, 1 when a later line failed. Whatever the point of failure, no records are stored,
// while configLines keeps the whole file.
TEST_F(CatalogueTest, FailuresNameWhatFailedAndStoreNoRecords)
{
    const QStringList sectionOne = section(1, u8("One"));
    const QStringList noEnd = keys(1) + sectionOne.mid(0, 7) + QStringList { u8("[ENDCONFIG]") };
    struct Case
    {
        const char *name;
        QStringList lines;
        QString message;
        qint32 stopCountAfter;
    } cases[] = {
        { "empty file", {}, u8("'' is not a valid integer value"), 0 },
        { "size with trailing space",
          { u8("Size=0 "), u8("Number=0") },
          u8("'0 ' is not a valid integer value"),
          0 },
        { "number missing", { u8("Size=0"), u8("[ENDCONFIG]") }, u8("'' is not a valid integer value"), 0 },
        { "space before equals hides the key",
          { u8("Size=0"), u8("Number =2") },
          u8("'' is not a valid integer value"),
          0 },
        { "number with trailing space",
          { u8("Size=0"), u8("Number=2 ") },
          u8("'2 ' is not a valid integer value"),
          0 },
        { "negative number",
          { u8("Size=0"), u8("Number=-1"), u8("[ENDCONFIG]") },
          u8("The catalogue's number of stops, -1, is negative"),
          0 },
        { "number beyond the line count",
          { u8("Size=0"), u8("Number=2147483647"), u8("[ENDCONFIG]") },
          u8("The catalogue's number of stops, 2147483647, is more than its 3 lines can hold"),
          0 },
        { "x that does not convert", keys(1) + QStringList { u8("[01.A] "), u8("X=4l0"), u8("Y=1") },
          u8("'4l0' is not a valid integer value"), 1 },
        { "y past the last line", keys(1) + QStringList { u8("[01.A] "), u8("X=1") },
          u8("List index out of bounds (5)"), 1 },
        { "last section without end", noEnd, u8("List index out of bounds (11)"), 1 },
        { "no end marker", keys(1) + sectionOne, u8("List index out of bounds (11)"), 1 },
        { "end marker with a trailing space", keys(0) + QStringList { u8("[ENDCONFIG] ") },
          u8("List index out of bounds (4)"), 0 },
        { "end marker in other letter case", keys(0) + QStringList { u8("[EndConfig]") },
          u8("List index out of bounds (4)"), 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetCatalogue();
        m_tour.writeCatalogue(c.lines);
        EXPECT_EQ(load(), c.message);
        EXPECT_EQ(stopCount, c.stopCountAfter);
        EXPECT_TRUE(stops.empty());
        EXPECT_FALSE(stopsStored);
        EXPECT_EQ(UsableStopCount(), 0);
        EXPECT_EQ(configLines.lines(), c.lines);
    }
}

TEST_F(CatalogueTest, WhatWasSetBeforeAFailureStays)
{
    QStringList lines { u8("Name=Kept"), u8("Size=5"), u8("Number=2"), u8("[About]") };
    lines += section(1, u8("One"));
    lines += { u8("[02.Two] "), u8("X=1"), u8("Y=oops") };
    m_tour.writeCatalogue(lines);
    EXPECT_EQ(load(), u8("'oops' is not a valid integer value"));
    EXPECT_EQ(tourTitle, u8("Kept"));
    EXPECT_EQ(tourSize, 5);
    EXPECT_EQ(stopCount, 2);
    EXPECT_EQ(aboutLine, 3);
    EXPECT_EQ(stopNumber, 2);
    EXPECT_EQ(lineCursor, 12);
    EXPECT_EQ(UsableStopCount(), 0);
}

TEST_F(CatalogueTest, MissingConfigFileLeavesAnEmptyLineList)
{
    m_tour.mkdir(u8("Images"));
    EXPECT_EQ(load(), u8("Cannot open file config.txt"));
    EXPECT_EQ(configLines.count(), 0);
    EXPECT_EQ(tourTitle, QString());
    EXPECT_EQ(UsableStopCount(), 0);
}

// The reader asks for config.txt, so on a file system that tells letter case apart the name has to
// be matched by other means than opening it directly.
TEST_F(CatalogueTest, ConfigFileIsFoundInAnyLetterCase)
{
    m_tour.write(u8("CONFIG.TXT"), TourFolder::crlf(workedExample()).toUtf8());
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(UsableStopCount(), 2);
}

TEST_F(CatalogueTest, Windows1251AndUtf8CataloguesGiveTheSameRecords)
{
    const QStringList lines = { u8("Name=Старый город"),
                                u8("Size=0"),
                                u8("Number=1"),
                                u8("[01.Ратуша] "),
                                u8("X=1"),
                                u8("Y=2"),
                                u8("Три строки"),
                                u8("не"),
                                u8("читаются"),
                                u8("ратуша.jpg 00:05 Вид с площади — «Ёлка»."),
                                u8("[END]"),
                                u8("[Instructions]"),
                                u8("Выберите остановку."),
                                u8("[END]"),
                                u8("[ENDCONFIG]") };
    // The same text in Windows-1251, byte for byte.
    QByteArray cp1251;
    // Encoded by hand, so the expected bytes do not depend on a converter. А to я lie in one run
    // in both tables: Р is U+0420, 0x10 past А, and becomes 0xD0. Ё, the dash and the quotation
    // marks lie outside that run and have their own branches. A character without a branch stops
    // the test instead of being dropped silently.
    for (const QChar c : TourFolder::crlf(lines)) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            cp1251 += char(u);
        else if (u >= 0x0410 && u <= 0x044F)
            cp1251 += char(0xC0 + (u - 0x0410));
        else if (u == 0x0401)
            cp1251 += char(0xA8);
        else if (u == 0x2014)
            cp1251 += char(0x97);
        else if (u == 0x00AB)
            cp1251 += char(0xAB);
        else if (u == 0x00BB)
            cp1251 += char(0xBB);
        else
            FAIL() << "no Windows-1251 byte for U+" << std::hex << int(u);
    }

    std::vector<ekskursija> fromUtf8;
    std::vector<ekskursija> fromCp1251;
    // Each encoding is paired with the vector that keeps its records, since the next pass reads
    // into the same stops.
    for (const auto &[bytes, records] :
         { std::pair { TourFolder::crlf(lines).toUtf8(), &fromUtf8 }, std::pair { cp1251, &fromCp1251 } }) {
        ResetCatalogue();
        m_tour.write(u8("config.txt"), bytes);
        ASSERT_EQ(load(), QString());
        EXPECT_EQ(tourTitle, u8("Старый город"));
        EXPECT_EQ(configLines.lines(), lines);
        EXPECT_EQ(instructionsLine, 11);
        *records = stops;
    }
    ASSERT_EQ(fromUtf8.size(), 1u);
    ASSERT_EQ(fromCp1251.size(), 1u);
    // Both results are compared with the literal text and not with each other, so the same mistake
    // in both readings would still show.
    for (const ekskursija *stop : { &fromUtf8[0], &fromCp1251[0] }) {
        EXPECT_EQ(stop->name, u8("Ратуша"));
        EXPECT_EQ(stop->slideFiles, QStringList { u8("ратуша.jpg") });
        EXPECT_EQ(stop->slideTimes, QStringList { u8("00:05") });
        EXPECT_EQ(stop->slideCaptions, QStringList { u8("Вид с площади — «Ёлка»") });
    }
}

TEST_F(CatalogueTest, ByteOrderMarkIsDroppedSoTheFirstLinesKeyIsFound)
{
    // A hexadecimal escape takes in every hexadecimal digit that follows it. The literal works
    // because "N" is not one; a first key starting with A to F would need the literal split after
    // the mark.
    const QByteArray text = "\xEF\xBB\xBFName=T\r\nSize=0\r\nNumber=0\r\n[ENDCONFIG]\r\n";
    m_tour.write(u8("config.txt"), text);
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(configLines.at(0), u8("Name=T"));
    EXPECT_EQ(tourTitle, u8("T"));
}

TEST_F(CatalogueTest, NulByteEndsTheCatalogue)
{
    static const char endsEarly[] = "Size=0\nNumber=0\n[ENDCONFIG]\n\0Name=after\n";
    // The length is passed because QByteArray would otherwise stop at the NUL in the middle.
    // Subtracting 1 leaves out the terminator that the compiler adds.
    m_tour.write(u8("config.txt"), QByteArray(endsEarly, sizeof endsEarly - 1));
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(configLines.count(), 3);
    EXPECT_EQ(tourTitle, QString());

    ResetCatalogue();
    static const char endsTooEarly[] = "Size=0\nNumber=0\n\0[ENDCONFIG]\n";
    m_tour.write(u8("config.txt"), QByteArray(endsTooEarly, sizeof endsTooEarly - 1));
    EXPECT_EQ(load(), u8("List index out of bounds (2)"));
}

TEST(CatalogueHelpers, SectionPrefixAndMissingSectionError)
{
    EXPECT_EQ(SectionPrefixFor(1), u8("[01."));
    EXPECT_EQ(SectionPrefixFor(9), u8("[09."));
    EXPECT_EQ(SectionPrefixFor(10), u8("[10."));
    EXPECT_EQ(SectionPrefixFor(123), u8("[123."));
    EXPECT_EQ(NoSectionError(4).message(), u8("The catalogue has no section [05. for stop 5"));
    EXPECT_EQ(NoSectionError(11).message(), u8("The catalogue has no section [12. for stop 12"));
}

// The argument is an index from 0 and the names carry the stop's number, one higher: index 8 gives
// "09", index 9 gives "10". The zero pads to two digits and never shortens a longer number.
TEST(StopFileNames, NumberTextHasALeadingZeroBelowTen)
{
    struct Case
    {
        qint32 index;
        const char *picture;
        const char *text;
        const char *audio;
    } cases[] = {
        { 0, "Images\\01.jpg", "TEXT\\01.txt", "FULL\\01.mp3" },
        { 8, "Images\\09.jpg", "TEXT\\09.txt", "FULL\\09.mp3" },
        { 9, "Images\\10.jpg", "TEXT\\10.txt", "FULL\\10.mp3" },
        { 99, "Images\\100.jpg", "TEXT\\100.txt", "FULL\\100.mp3" },
        { 2147483646, "Images\\2147483647.jpg", "TEXT\\2147483647.txt", "FULL\\2147483647.mp3" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        const StopFiles files = StopFileNames(c.index);
        EXPECT_EQ(files.picture, u8(c.picture));
        EXPECT_EQ(files.text, u8(c.text));
        EXPECT_EQ(files.audio, u8(c.audio));
    }
    // The largest qint32 plus one no longer fits in 32 bits, so the addition has to be done in a
    // wider type.
    EXPECT_EQ(StopNumberText(2147483647), u8("2147483648"));
}

TEST(StopFileNames, SlidePathPutsTheEntryUnderThePicturesFolder)
{
    EXPECT_EQ(SlidePath(u8("sub\\a.jpg")), u8("Images\\sub\\a.jpg"));
    EXPECT_EQ(SlidePath(u8("05.jpg")), u8("Images\\05.jpg"));
    // The entry is appended as it stands, subfolder and backslashes included, so an empty entry
    // leaves the bare folder prefix.
    EXPECT_EQ(SlidePath(QString()), u8("Images\\"));
}

} // namespace
