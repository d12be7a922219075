// sonavia-tourcheck's logic: its exit codes, and the report it gives of a tour
// folder in text and in the JSON shape that docs/tourcheck.md documents.
#include "ToolRun.h"
#include "TourFolder.h"

#include "catalogue/Catalogue.h"
#include "catalogue/TourReport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

ToolRun runTool(const QStringList &arguments)
{
    return runToolWith(TourReport::run, arguments);
}

// A parse error is checked with EXPECT because ASSERT needs a function that returns void. Text
// that does not parse therefore still gives an object, an empty one, and the caller's own checks
// then fail on the missing values.
QJsonObject parsed(const QString &out)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
    return document.object();
}

TEST(TourReport, ExitCodesTellReadFailedAndBadUsageApart)
{
    TourFolder tour;
    tour.writeCatalogue(workedExample());
    // This folder has to be made after the good tour. A run without a folder argument reads the
    // current folder, and the first case expects 1 there, the status of the broken catalogue.
    TourFolder broken;
    broken.write(u8("config.txt"), "Size=0\r\nNumber=x\r\n");
    broken.write(u8("plain.txt"), "");
    const QString here = QDir::currentPath();

    struct Case
    {
        const char *name;
        QStringList arguments;
        int code;
    } cases[] = {
        { "current folder", {}, 1 },
        { "tour folder", { tour.path() }, 0 },
        { "json", { u8("--json"), tour.path() }, 0 },
        { "json after the folder", { tour.path(), u8("--json") }, 0 },
        { "broken catalogue", { broken.path() }, 1 },
        { "help", { u8("--help") }, 0 },
        { "unknown option", { u8("--yaml"), tour.path() }, 2 },
        { "two folders", { tour.path(), broken.path() }, 2 },
        { "not a folder", { broken.path() + u8("/plain.txt") }, 2 },
        { "missing folder", { broken.path() + u8("/nowhere") }, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.code, c.code) << run.out.toStdString() << run.err.toStdString();
        // Only bad usage writes to the error stream. A catalogue that cannot be read also ends
        // with a nonzero status, 1, but its message belongs to the report on standard output.
        EXPECT_EQ(run.err.isEmpty(), c.code != 2);
        // A run must leave the caller's current folder as it was, whatever its exit status.
        EXPECT_EQ(QDir::currentPath(), here);
    }
}

TEST(TourReport, JsonGivesEveryStopWithItsFilesAndSlides)
{
    TourFolder tour;
    tour.writeCatalogue(workedExample());
    const ToolRun run = runTool({ u8("--json") });
    ASSERT_EQ(run.code, 0);
    const QJsonObject report = parsed(run.out);

    EXPECT_EQ(report.value(u8("title")).toString(), u8("Old Town"));
    EXPECT_EQ(report.value(u8("caption")).toString(), u8("OLD TOWN"));
    EXPECT_EQ(report.value(u8("size")).toInt(), 0);
    EXPECT_EQ(report.value(u8("stopCount")).toInt(), 2);
    EXPECT_EQ(report.value(u8("lineCount")).toInt(), 27);
    EXPECT_EQ(report.value(u8("instructionsLine")).toInt(), 21);
    EXPECT_TRUE(report.value(u8("instructionsFound")).toBool());
    EXPECT_EQ(report.value(u8("aboutLine")).toInt(), 24);
    EXPECT_TRUE(report.value(u8("aboutFound")).toBool());

    const QJsonArray stopArray = report.value(u8("stops")).toArray();
    ASSERT_EQ(stopArray.size(), 2);
    const QJsonObject bridge = stopArray.at(1).toObject();
    EXPECT_EQ(bridge.value(u8("number")).toInt(), 2);
    EXPECT_EQ(bridge.value(u8("name")).toString(), u8("Bridge"));
    EXPECT_EQ(bridge.value(u8("row")).toString(), u8("2.Bridge"));
    EXPECT_TRUE(bridge.value(u8("sectionRead")).toBool());
    EXPECT_EQ(bridge.value(u8("hotspot")).toObject(), (QJsonObject { { u8("x"), 820 }, { u8("y"), 130 } }));
    EXPECT_EQ(bridge.value(u8("picture")).toString(), u8("Images\\02.jpg"));
    EXPECT_EQ(bridge.value(u8("text")).toString(), u8("TEXT\\02.txt"));
    EXPECT_EQ(bridge.value(u8("audio")).toString(), u8("FULL\\02.mp3"));
    // A stop whose section was read has no error key at all, rather than one with an empty text.
    EXPECT_FALSE(bridge.contains(u8("error")));
    // Comparing whole arrays admits no extra slide and no extra key. The path is the file name
    // with the picture folder put before it, so br01.jpg gives Images\br01.jpg.
    EXPECT_EQ(bridge.value(u8("slides")).toArray(),
              (QJsonArray { QJsonObject { { u8("file"), u8("br01.jpg") },
                                          { u8("path"), u8("Images\\br01.jpg") },
                                          { u8("time"), u8("00:30") },
                                          { u8("caption"), u8("View from the river") } } }));
}

TEST(TourReport, StopWithoutSectionHasNoHotspotAndNamesTheError)
{
    TourFolder tour;
    // The head promises one stop, but no section follows. That is a fault of the stop and not of
    // the reading, so the run still ends with 0 and the error stands on the stop itself.
    tour.writeCatalogue({ u8("Name=Собор"), u8("Size=0"), u8("Number=1"), u8("[ENDCONFIG]") });
    const ToolRun json = runTool({ u8("--json") });
    ASSERT_EQ(json.code, 0);
    const QJsonObject report = parsed(json.out);
    EXPECT_EQ(report.value(u8("caption")).toString(), u8("СОБОР"));
    EXPECT_FALSE(report.value(u8("instructionsFound")).toBool());
    const QJsonObject stop = report.value(u8("stops")).toArray().at(0).toObject();
    EXPECT_FALSE(stop.value(u8("sectionRead")).toBool());
    // The key must be there with an explicit null: value() of a missing key is Undefined, and
    // isNull() is false for that.
    EXPECT_TRUE(stop.value(u8("hotspot")).isNull());
    EXPECT_TRUE(stop.value(u8("slides")).toArray().isEmpty());
    EXPECT_EQ(stop.value(u8("error")).toString(), u8("The catalogue has no section [01. for stop 1."));

    const ToolRun text = runTool({});
    EXPECT_TRUE(text.out.contains(u8("The catalogue has no section [01. for stop 1.")));
    EXPECT_TRUE(text.out.contains(u8("(no [Instructions] header found)")));
}

TEST(TourReport, FailureIsReportedInThePlayersWords)
{
    TourFolder tour;
    // Without [ENDCONFIG] the reader runs past the end of the list. The two lines have the indexes
    // 0 and 1, so the first one it cannot get is 2, the number in the message.
    tour.writeCatalogue({ u8("Size=0"), u8("Number=1") });
    const ToolRun json = runTool({ u8("--json") });
    EXPECT_EQ(json.code, 1);
    EXPECT_EQ(parsed(json.out), (QJsonObject { { u8("error"), u8("List index out of bounds (2)") } }));

    tour.write(u8("config.txt"), "Size=0\nNumber=z\n");
    const ToolRun text = runTool({});
    EXPECT_EQ(text.code, 1);
    // The whole output is compared, so a failed read may print nothing of the tour before or after
    // this sentence.
    EXPECT_EQ(text.out, u8("The player reports: 'z' is not a valid integer value.\n"));
}

TEST(TourReport, TextListsStopsSlidesAndTextPositions)
{
    TourFolder tour;
    tour.writeCatalogue(workedExample());
    const ToolRun run = runTool({});
    ASSERT_EQ(run.code, 0);
    // The pieces are looked for one at a time, so their order is not checked. Their leading spaces
    // and closing line breaks do count: they pin the indentation and that nothing follows the
    // value on its line.
    for (const char *expected :
         { "Title: Old Town\n", "Stops: 2\n", "Stop 1: Town Hall\n", "  Hotspot: x 410, y 275\n",
           "  Picture: Images\\01.jpg\n", "  Audio: FULL\\02.mp3\n",
           "    2. \"01:20\" \"th02.jpg\" -> Images\\th02.jpg \"The clock tower\"\n",
           "Instructions: line 21\n", "About: line 24\n" }) {
        SCOPED_TRACE(expected);
        EXPECT_TRUE(run.out.contains(u8(expected))) << run.out.toStdString();
    }
}

} // namespace
