// The error report's rules (the message as shown, the log line, one log line
// for a failure that recurs within a stop), and the file named with the
// errors of every kind of broken content file in the whole program.
#include "PlayingTour.h"

#include "platform/audio/SdlMediaPlayer.h"
#include "platform/errors/Error.h"
#include "platform/errors/ErrorReport.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

// The tests put their own receivers into ErrorReport (box, log, listener, stop number), let errors
// escape into guard and compare what each receiver got. The receivers are shared by the whole
// program and refer to objects of the running test, so each test that sets them takes them out
// again before those objects go. The last test does the same with the program's real windows: it
// writes a tour, breaks one file, opens the windows and checks which file the report names.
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
    // Only the last character counts. ")" (0x29) and "!" (0x21) sort before "." (0x2E), and "."
    // does not sort after itself, so those messages stay as they are; Latin and Cyrillic letters
    // sort after it and get the full stop. An empty message has no last character and stays empty.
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
    // Neither an Error nor a standard exception: guard must still stop it and return false, and
    // the box then gets an empty message.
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
    // Captured by reference below, so changing it between errors changes the stop the report sees;
    // 0 is logged as "stop -", 3 as "stop 3".
    qint32 stop = 0;
    ErrorReport::setCurrent(&recorder);
    ErrorReport::setLog([&](const QString &line) { log.append(line); });
    ErrorReport::setStopNumber([&] { return stop; });
    ErrorReport::setListener([&](const ErrorReport::Entry &e) {
        // At the second error, for example, the log already holds two lines while the box has
        // shown one message, so 1 == 2 - 1.
        EXPECT_EQ(recorder.messages().size(), log.size() - 1) << "heard after the log, before the box";
        heard.push_back(e);
    });

    // The second of slack allows for a log time in whole seconds: an error at 12:00:05.7 would
    // read back as 12:00:05.0, earlier than a start taken at 12:00:05.6.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ErrorReport::guard([] { throw Error::notValidInteger(QStringLiteral("x")); });
    stop = 3;
    // No FileScope here: the error made by cannotOpenFile brings its file along.
    ErrorReport::guard([] { throw Error::cannotOpenFile(QStringLiteral("Images\\03.jpg")); });
    ErrorReport::guard([] {
        // Both scopes are open when the error is thrown, and the innermost one must give the
        // file's name, even though unwinding closes both on the way to guard.
        const ErrorReport::FileScope outer(QStringLiteral("Images\\s03a.jpg"));
        const ErrorReport::FileScope inner(QStringLiteral("Images\\detail\\s03a.jpg"));
        throw Error(QStringLiteral("JPEG error #53"));
    });
    // A scope left without an error names nothing.
    ErrorReport::guard([] { const ErrorReport::FileScope scope(QStringLiteral("TEXT\\03.txt")); });
    // Comes straight after a scope that closed normally, so a name left over from it would show up
    // here instead of "-".
    ErrorReport::guard([] { throw Error(QStringLiteral("List index out of bounds (9)")); });

    // The receivers capture this test's local variables by reference and must be gone before the
    // test returns.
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
    // The sizes are asserted, not just expected, because the loop below indexes both containers up
    // to 3.
    ASSERT_EQ(log.size(), 4);
    ASSERT_EQ(heard.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QString &line = log[i];
        EXPECT_TRUE(line.startsWith(QStringLiteral("sonavia-player: "))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QString::fromUtf8(expected[i].tail))) << line.toStdString();
        // The line is split at spaces: field 0 is "sonavia-player:", field 1 the time, which
        // therefore must hold no space itself.
        const QDateTime time = QDateTime::fromString(line.section(QLatin1Char(' '), 1, 1), Qt::ISODate);
        EXPECT_TRUE(time.isValid()) << line.toStdString();
        EXPECT_GE(time, before);
        EXPECT_EQ(heard[i].stop, expected[i].stop);
        EXPECT_EQ(heard[i].file, QString::fromUtf8(expected[i].file));
        // The listener gets the message as the box shows it, with the full stop already added.
        EXPECT_EQ(heard[i].message, recorder.messages()[i]);
    }
}

TEST(ErrorReport, ARecurringFailureOfAFileIsLoggedOnceInAStopAndShownEveryTime)
{
    RecordingReport recorder;
    QStringList log;
    int heard = 0;
    qint32 stop = 0;
    ErrorReport::setCurrent(&recorder);
    ErrorReport::setLog([&](const QString &line) { log.append(line); });
    ErrorReport::setStopNumber([&] { return stop; });
    ErrorReport::setListener([&](const ErrorReport::Entry &) { ++heard; });

    const Error slideMissing = Error::cannotOpenFile(QStringLiteral("Images\\s02a.jpg"));
    // The same file as slideMissing but another message, so it counts as a new failure and is
    // logged although the file was reported before.
    const Error slideDamaged(QStringLiteral("JPEG error #53"), QStringLiteral("Images\\s02a.jpg"));
    // Without a file there is nothing to recognise a repeat by, so this one is logged each time,
    // even within one stop.
    const Error noFile(QStringLiteral("List index out of bounds (9)"));
    enum class Then { Report, BeginStop };
    const struct
    {
        const char *name;
        qint32 stop;
        Then then;
        const Error *error;
        bool logged;
    } steps[] = {
        { "stop 2 starts", 2, Then::BeginStop, nullptr, false },
        { "a slide is missing", 2, Then::Report, &slideMissing, true },
        { "the slide's next tick", 2, Then::Report, &slideMissing, false },
        { "and the one after", 2, Then::Report, &slideMissing, false },
        { "the same file failing otherwise", 2, Then::Report, &slideDamaged, true },
        { "an error about no file", 2, Then::Report, &noFile, true },
        { "the same again", 2, Then::Report, &noFile, true },
        { "stop 2 starts again", 2, Then::BeginStop, nullptr, false },
        { "the slide is missing in the new start", 2, Then::Report, &slideMissing, true },
        { "and at its next tick", 2, Then::Report, &slideMissing, false },
        { "back at the start: no stop", 0, Then::Report, &slideMissing, true },
        { "no stop, again", 0, Then::Report, &slideMissing, true },
    };
    int shown = 0;
    int logged = 0;
    // The steps build on each other, since what was logged earlier in a stop decides whether a
    // repeat is logged. Ten of the twelve steps report an error, so the run ends with ten messages
    // shown and seven lines logged.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        stop = step.stop;
        if (step.then == Then::BeginStop) {
            // Starting a stop forgets the failures logged so far, even when the stop number stays
            // 2. These steps have no error to throw, so the loop must go on before step.error is
            // dereferenced.
            ErrorReport::beginStop();
            continue;
        }
        const Error error = *step.error;
        ErrorReport::guard([&] { throw error; });
        ++shown;
        logged += step.logged ? 1 : 0;
        // Checked after every step against running totals, so the trace names the very step where
        // a line was lost or added.
        EXPECT_EQ(recorder.messages().size(), shown) << "every failure is shown";
        EXPECT_EQ(log.size(), logged);
        EXPECT_EQ(heard, logged) << "the listener hears what is logged";
    }

    ErrorReport::setListener(nullptr);
    ErrorReport::setStopNumber(nullptr);
    ErrorReport::setLog([](const QString &) {});
    ErrorReport::setCurrent(nullptr);
}

// The three-stop tour with one of its files broken, and what the log and the
// listener learn of the error it gives.
class BrokenFileReport : public PlayingTour
{
protected:
    void SetUp() override
    {
        // The base class goes first, so that the receivers set below are the ones in force during
        // the test.
        PlayingTour::SetUp();
        ErrorReport::setLog([this](const QString &line) { m_log.append(line); });
        ErrorReport::setListener([this](const ErrorReport::Entry &entry) { m_heard.push_back(entry); });
    }

    void TearDown() override
    {
        // Both receivers capture this fixture, so they are removed while it is still whole and
        // before the base class takes down its own part.
        ErrorReport::setListener(nullptr);
        ErrorReport::setLog([](const QString &) {});
        PlayingTour::TearDown();
    }

    // The program's windows on the tour as it is now, errors at start-up
    // and all; `player` null: the scripted one, which opens every track.
    TForm1 &open(std::unique_ptr<MediaPlayer> player)
    {
        // The old windows are closed and the loaded catalogue dropped before new ones are built,
        // so that the files are read again as they now stand on disk.
        closeWindows();
        ResetCatalogue();
        if (!player) {
            // The scripted player takes its time from the test's clock, so a track plays on only
            // when a test advances that clock.
            auto fake = std::make_unique<FakeMediaPlayer>([this] { return m_clock.nowMs(); });
            for (size_t i = 0; i < m_stops.size(); ++i)
                fake->setLength(audioName(qint32(i)), m_stops[i].lengthMs);
            // TForm1 takes ownership of the player below; this raw pointer only lets the fixture
            // reach it, and it must not be used once the window is gone.
            m_player = fake.get();
            player = std::move(fake);
        }
        m_form1 = std::make_unique<TForm1>(&m_clock, std::move(player));
        m_form2 = std::make_unique<TForm2>();
        m_form3 = std::make_unique<TForm3>();
        m_form4 = std::make_unique<TForm4>();
        m_form1->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form1.get()));
        return *m_form1;
    }

    void replace(const QString &relative, const QByteArray &bytes) { m_tour.write(relative, bytes); }

    QStringList m_log;
    std::vector<ErrorReport::Entry> m_heard;
};

TEST_F(BrokenFileReport, TheLogAndTheListenerNameTheBrokenFile)
{
    enum class Then { Nothing, PlayStop2, ShowAbout };
    const QByteArray stopPicture = encodedPicture(QSize(400, 300), "JPEG");
    // Nine bytes long, so the text case repeats it 3000000 / 9 = 333333 times and gets a file of
    // 2999997 bytes.
    const QByteArray line = "\xd1\xf2\xf0\xee\xea\xe0.\r\n";
    const struct
    {
        const char *name;
        std::function<void()> breakIt;
        bool soundDevice; // the real audio layer, for its own messages
        Then then;
        qint64 waitMs; // virtual time after the step
        const char16_t *file;
    } cases[] = {
        { "a stop's picture cut short",
          [&] { replace(QStringLiteral("Images/02.jpg"), stopPicture.left(stopPicture.size() / 2)); }, false,
          Then::PlayStop2, 0, u"Images\\02.jpg" },
        { "a stop's track missing", [&] {}, true, Then::PlayStop2, 0, u"FULL\\02.mp3" },
        { "a track that holds no MPEG audio",
          [&] {
              // The file exists this time, so the failure has to come from its content and not
              // from opening it.
              replace(QStringLiteral("FULL/02.mp3"), QByteArray("no sound in here, only words").repeated(40));
          },
          true, Then::PlayStop2, 0, u"FULL\\02.mp3" },
        { "a FLAC track that cannot be opened",
          [&] { replace(QStringLiteral("FULL/02.mp3"), QByteArray("fLaC") + QByteArray(2000, '\x7f')); },
          true, Then::PlayStop2, 0, u"FULL\\02.mp3" },
        { "a stop text too long",
          [&] { replace(QStringLiteral("TEXT/02.txt"), line.repeated(3000000 / line.size())); }, false,
          Then::PlayStop2, 0, u"TEXT\\02.txt" },
        { "a slide in a format without a decoder",
          [&] {
              // The catalogue itself is changed and written again, so the program asks for the new
              // name; the 3000 ms of virtual time let the show reach that slide.
              m_stops[1].slides[0].file = QStringLiteral("s2a.png");
              writeTour();
          },
          false, Then::PlayStop2, 3000, u"Images\\s2a.png" },
        { "a slide time that is no number",
          [&] {
              // The time stands in the catalogue, so the error must name config.txt and not the
              // slide's picture.
              m_stops[1].slides[0].time = QStringLiteral("0x:03");
              writeTour();
          },
          false, Then::PlayStop2, 0, u"config.txt" },
        { "the about text without its end",
          [&] {
              QFile config(m_tour.path() + QStringLiteral("/config.txt"));
              // A failed ASSERT leaves only this lambda; the loop below would go on with the
              // catalogue unbroken.
              ASSERT_TRUE(config.open(QIODevice::ReadOnly));
              QByteArray bytes = config.readAll();
              config.close();
              // Removes the line that closes the about text but keeps the end of the whole
              // catalogue. The pattern needs both markers on neighbouring lines; otherwise nothing
              // is replaced and no error comes.
              bytes.replace(QByteArray("\r\n[END]\r\n[ENDCONFIG]"), QByteArray("\r\n[ENDCONFIG]"));
              replace(QStringLiteral("config.txt"), bytes);
          },
          false, Then::ShowAbout, 0, u"config.txt" },
        { "a map too large",
          [&] { replace(QStringLiteral("karta.jpg"), encodedPicture(QSize(16385, 8), "JPEG")); }, false,
          Then::Nothing, 0, u"karta.jpg" },
        { "a logo that is no bitmap",
          [&] { replace(QStringLiteral("logoImage.bmp"), QByteArray("BM, but nothing else").repeated(4)); },
          false, Then::Nothing, 0, u"logoImage.bmp" },
        { "a cover cut short",
          [&] {
              const QByteArray cover = encodedPicture(QSize(640, 480), "JPEG");
              replace(QStringLiteral("Images/oblozhka.jpg"), cover.left(cover.size() / 2));
          },
          false, Then::Nothing, 0, u"Images\\oblozhka.jpg" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases change m_stops and the files, so each one starts from a whole tour. Damage left
        // over from the case before would add a second error and fail the count below.
        m_stops = threeStopTour();
        writeTour();
        c.breakIt();
        // Emptied before the windows open, because a broken map, logo or cover is already reported
        // at start-up.
        m_report.clear();
        m_log.clear();
        m_heard.clear();
        TForm1 &f = open(c.soundDevice ? std::make_unique<SdlMediaPlayer>() : nullptr);
        switch (c.then) {
        case Then::Nothing:
            break;
        case Then::PlayStop2:
            // Rows count from 0, so row 1 is stop 2, the one whose files are named 02 and whose
            // data is m_stops[1].
            doubleClickRow(1);
            break;
        case Then::ShowAbout:
            QTest::mouseClick(f.about, Qt::LeftButton);
            break;
        }
        // Only the virtual clock moves here; the wait below runs in real time, with up to 60
        // seconds for work that finishes later, and ends at once if an error has already been
        // heard.
        m_clock.advance(c.waitMs);
        // A long text and the map are done after the step that asked for them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_heard.empty(); }, 60000)) << "no error";
        ASSERT_EQ(m_heard.size(), 1u) << errors();
        const QString file = QString::fromUtf16(c.file);
        EXPECT_EQ(m_heard[0].file, file) << m_heard[0].message.toStdString();
        ASSERT_EQ(m_log.size(), 1);
        // The spaces and the colon around the name make sure that it stands in the line's file
        // field and is complete, not merely mentioned in the message.
        EXPECT_TRUE(m_log[0].contains(QStringLiteral(" file ") + file + QStringLiteral(": ")))
            << m_log[0].toStdString();
        // The log drops repeats within a stop but the box does not, so this also catches a failure
        // that was shown twice and logged once.
        EXPECT_EQ(m_report.messages(), QStringList { m_heard[0].message });
    }
}
