/*
 * Checks how an escaping error becomes a shown message, a log line and a listener entry.
 * ErrorReport::guard runs a callable and returns false when something is thrown, and the text
 * reaches the installed report with the full stop rule of completed applied. Report, log, listener
 * and stop number are shared settings made through static calls, so the guard tests install them
 * first and take them out before their local objects die.
 */
#include "platform/Error.h"
#include "platform/ErrorReport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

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
    // '.' is 0x2E: 'g' and 'н' sort after it and gain a full stop, while ')' (0x29) and '!' (0x21)
    // sort before it and stay as they are. Empty text has no last character and must come back
    // empty.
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
    // An int is not an Error and carries no text, yet guard must still stop it and return false;
    // the recorder gets an empty message for it.
    EXPECT_FALSE(ErrorReport::guard([] { throw 42; }));
    ErrorReport::setCurrent(nullptr);
    EXPECT_EQ(recorder.messages(),
              (QStringList { QStringLiteral("Cannot open file karta.jpg."),
                             QStringLiteral("'' is not a valid integer value."), QString() }));
}

TEST(ErrorReport, EveryErrorIsLoggedWithTimeStopAndFileThenShown)
{
    RecordingReport recorder;
    QStringList log;
    std::vector<ErrorReport::Entry> heard;
    qint32 stop = 0;
    ErrorReport::setCurrent(&recorder);
    ErrorReport::setLog([&](const QString &line) { log.append(line); });
    ErrorReport::setStopNumber([&] { return stop; });
    ErrorReport::setListener([&](const ErrorReport::Entry &e) {
        EXPECT_EQ(recorder.messages().size(), log.size() - 1) << "heard after the log, before the box";
        heard.push_back(e);
    });

    // A log time in whole seconds can read as up to a second earlier than the real moment; the
    // extra second allows for that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ErrorReport::guard([] { throw Error::notValidInteger(QStringLiteral("x")); });
    stop = 3;
    ErrorReport::guard([] { throw Error::cannotOpenFile(QStringLiteral("Images\\03.jpg")); });
    ErrorReport::guard([] {
        const ErrorReport::FileScope outer(QStringLiteral("Images\\s03a.jpg"));
        const ErrorReport::FileScope inner(QStringLiteral("Images\\detail\\s03a.jpg"));
        // Both scopes are already destroyed when guard handles the error, so the file name must
        // outlive the unwinding, and the innermost name has to win over the outer one.
        throw Error(QStringLiteral("JPEG error #53"));
    });
    // A scope left without an error names nothing.
    ErrorReport::guard([] { const ErrorReport::FileScope scope(QStringLiteral("TEXT\\03.txt")); });
    ErrorReport::guard([] { throw Error(QStringLiteral("List index out of bounds (9)")); });

    // Listener, log and stop number hold references to locals of this test and must be replaced
    // before those go away.
    ErrorReport::setListener(nullptr);
    ErrorReport::setStopNumber(nullptr);
    ErrorReport::setLog([](const QString &) {});
    ErrorReport::setCurrent(nullptr);

    const struct
    {
        qint32 stop;
        const char *file;
        const char *tail;
    } expected[] = {
        { 0, "", " stop - file -: 'x' is not a valid integer value." },
        { 3, "Images\\03.jpg", " stop 3 file Images\\03.jpg: Cannot open file Images\\03.jpg." },
        { 3, "Images\\detail\\s03a.jpg", " stop 3 file Images\\detail\\s03a.jpg: JPEG error #53." },
        { 3, "", " stop 3 file -: List index out of bounds (9)" },
    };
    ASSERT_EQ(log.size(), 4);
    ASSERT_EQ(heard.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QString &line = log[i];
        EXPECT_TRUE(line.startsWith(QStringLiteral("sonavia-player: "))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QString::fromUtf8(expected[i].tail))) << line.toStdString();
        const QDateTime time = QDateTime::fromString(line.section(QLatin1Char(' '), 1, 1), Qt::ISODate);
        EXPECT_TRUE(time.isValid()) << line.toStdString();
        EXPECT_GE(time, before);
        EXPECT_EQ(heard[i].stop, expected[i].stop);
        EXPECT_EQ(heard[i].file, QString::fromUtf8(expected[i].file));
        EXPECT_EQ(heard[i].message, recorder.messages()[i]);
    }
}
