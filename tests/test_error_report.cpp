#include "platform/Error.h"
#include "platform/ErrorReport.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ErrorReport, FullStopIsAddedOnlyAfterCharactersSortingAfterIt)
{
    struct Case
    {
        const char *message;
        const char *shown;
    } cases[] = {
        { "Cannot open file karta.jpg", "Cannot open file karta.jpg." },
        { "List index out of bounds (27)", "List index out of bounds (27)" },
        { "Already ends.", "Already ends." },
        { "Wow!", "Wow!" },
        { "", "" },
        { "Файл не найден", "Файл не найден." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ErrorReport::completed(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown));
    }
}

TEST(ErrorReport, GuardShowsEscapingErrorsAndReportsFailure)
{
    RecordingReport recorder;
    ErrorReport::setCurrent(&recorder);
    EXPECT_TRUE(ErrorReport::guard([] {}));
    EXPECT_FALSE(ErrorReport::guard([] { throw Error::cannotOpenFile(QStringLiteral("karta.jpg")); }));
    EXPECT_FALSE(ErrorReport::guard([] { throw Error::notValidInteger(QString()); }));
    EXPECT_FALSE(ErrorReport::guard([] { throw 42; }));
    ErrorReport::setCurrent(nullptr);
    EXPECT_EQ(recorder.messages(),
              (QStringList { QStringLiteral("Cannot open file karta.jpg."),
                             QStringLiteral("'' is not a valid integer value."), QString() }));
}
