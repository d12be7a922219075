// The command line and the choice of the tour folder: what each option
// sets, what is refused, and where the tour is read from when nothing names it.
#include "TourFolder.h"

#include "startup/CommandLine.h"
#include "startup/ScriptedInput.h"
#include "startup/TourFolderChoice.h"

#include <QDir>
#include <QPoint>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Turns UTF-8 literals into the list CommandLine::parse takes. The lists hold the arguments alone,
// without a program name in front. Decoding as UTF-8 matters for the Cyrillic folder name.
QStringList args(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *a : list)
        result.append(QString::fromUtf8(a));
    return result;
}

TEST(CommandLine, OptionsSetWhatTheyName)
{
    // One row holds the arguments and the whole set of options they must give, so an option that
    // also changed another compared field would fail its row.
    struct Case
    {
        const char *name;
        QStringList arguments;
        PlayerOptions expected;
    };
    // Starts from default options and applies the row's change, so a row names just the fields its
    // arguments set and the rest are expected at their defaults.
    const auto with = [](auto change) {
        PlayerOptions o;
        change(o);
        return o;
    };
    const Case cases[] = {
        { "nothing: the current folder, no kiosk", {}, PlayerOptions() },
        { "a tour folder", args({ "/srv/tour" }),
          with([](PlayerOptions &o) { o.tourDir = QStringLiteral("/srv/tour"); }) },
        { "a Cyrillic tour folder", args({ "Экскурсия" }),
          with([](PlayerOptions &o) { o.tourDir = QStringLiteral("Экскурсия"); }) },
        { "kiosk with every option",
          args(
              { "--kiosk", "--hide-cursor", "--idle-timeout", "30", "--status-file", "/run/s.json", "tour" }),
          with([](PlayerOptions &o) {
              o.kiosk = o.hideCursor = true;
              o.idleTimeoutSeconds = 30;
              o.statusFile = QStringLiteral("/run/s.json");
              o.tourDir = QStringLiteral("tour");
          }) },
        { "options after the folder and with =", args({ "tour", "--idle-timeout=0", "--kiosk" }),
          with([](PlayerOptions &o) {
              o.tourDir = QStringLiteral("tour");
              o.idleTimeoutSeconds = 0;
              o.kiosk = true;
          }) },
        { "a status file outside the kiosk", args({ "--status-file", "s.json" }),
          with([](PlayerOptions &o) { o.statusFile = QStringLiteral("s.json"); }) },
        { "a metrics file in the kiosk", args({ "--kiosk", "--metrics-file", "/srv/textfile/kiosk.prom" }),
          with([](PlayerOptions &o) {
              o.kiosk = true;
              o.metricsFile = QStringLiteral("/srv/textfile/kiosk.prom");
          }) },
        { "a metrics file outside the kiosk, with =", args({ "--metrics-file=m.prom" }),
          with([](PlayerOptions &o) { o.metricsFile = QStringLiteral("m.prom"); }) },
        { "-- ends the options", args({ "--", "--kiosk" }),
          with([](PlayerOptions &o) { o.tourDir = QStringLiteral("--kiosk"); }) },
        { "text scaled by the screen", args({ "--text-scale", "auto" }),
          with([](PlayerOptions &o) { o.textScale = TextScale::automatic(); }) },
        { "text scaled by a factor", args({ "--text-scale=1.5" }),
          with([](PlayerOptions &o) { o.textScale = TextScale::factor(1.5); }) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = CommandLine::parse(c.arguments);
        // A refused line ends the test here with its message printed, before the options of a line
        // that is not to be run are compared.
        ASSERT_EQ(line.outcome(), CommandLine::Outcome::Run) << line.text().toStdString();
        const PlayerOptions &o = line.options();
        EXPECT_EQ(o.tourDir, c.expected.tourDir);
        EXPECT_EQ(o.kiosk, c.expected.kiosk);
        EXPECT_EQ(o.hideCursor, c.expected.hideCursor);
        EXPECT_EQ(o.idleTimeoutSeconds, c.expected.idleTimeoutSeconds);
        EXPECT_EQ(o.statusFile, c.expected.statusFile);
        EXPECT_EQ(o.metricsFile, c.expected.metricsFile);
        // A text scale is compared through its answers: whether it is automatic, and the factor it
        // gives for the same 1080 on both sides.
        EXPECT_EQ(o.textScale.isAutomatic(), c.expected.textScale.isAutomatic());
        EXPECT_EQ(o.textScale.factorFor(1080), c.expected.textScale.factorFor(1080));
    }
}

// Help and version win over whatever else is on the line: "--kiosk --help tour" is still Help, and
// "-v tour" still Version.
TEST(CommandLine, HelpAndVersionPrintAndEnd)
{
    for (const QStringList &a :
         { args({ "--help" }), args({ "-h" }), args({ "--kiosk", "--help", "tour" }) }) {
        SCOPED_TRACE(a.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = CommandLine::parse(a);
        EXPECT_EQ(line.outcome(), CommandLine::Outcome::Help);
        EXPECT_TRUE(line.text().startsWith(QStringLiteral("Usage: sonavia-player [options] [TOUR_DIR]\n")))
            << line.text().toStdString();
        // Each option must be listed together with the placeholder of its value, so an option
        // renamed or dropped in the parser's help text shows up here.
        for (const char *option :
             { "--kiosk", "--hide-cursor", "--idle-timeout <SECONDS>", "--status-file <PATH>",
               "--metrics-file <PATH>", "/var/lib/prometheus/node-exporter", "--text-scale <auto|FACTOR>",
               "--version", "TOUR_DIR" })
            EXPECT_TRUE(line.text().contains(QString::fromUtf8(option))) << option;
    }
    for (const QStringList &a : { args({ "--version" }), args({ "-v", "tour" }) }) {
        const CommandLine line = CommandLine::parse(a);
        EXPECT_EQ(line.outcome(), CommandLine::Outcome::Version);
        EXPECT_TRUE(line.text().startsWith(QStringLiteral("sonavia-player "))) << line.text().toStdString();
        // The version is one line and carries no line end of its own, unlike the help, whose first
        // line ends within the text.
        EXPECT_FALSE(line.text().contains(QLatin1Char('\n')));
    }
}

// A refused line gives the Error outcome and a text of three checked parts: the program's name in
// front, the reason with the offending option or value in it, and the pointer to --help at the
// very end.
TEST(CommandLine, RefusesWhatItCannotUse)
{
    struct Case
    {
        QStringList arguments;
        const char *inMessage;
    };
    // The rows cover options that do not exist, values that are missing or empty, and values out
    // of range. "-platform" is read as one long name, not as a row of single letters. "nan" has a
    // row of its own because Qt's number parsing accepts it as a double, and a NaN compares false
    // with both ends of a range, so a plain check for too small or too large would let it pass.
    const Case cases[] = {
        { args({ "--fullscreen" }), "Unknown option 'fullscreen'" },
        { args({ "-platform", "xcb" }), "Unknown option 'platform'" },
        { args({ "one", "two" }), "only one tour folder" },
        { args({ "" }), "tour folder name is empty" },
        { args({ "--idle-timeout" }), "Missing value after '--idle-timeout'" },
        { args({ "--idle-timeout", "3m" }), "not '3m'" },
        { args({ "--idle-timeout", "-5" }), "not '-5'" },
        { args({ "--idle-timeout", "2147484" }), "not '2147484'" },
        { args({ "--status-file=" }), "--status-file needs a file name" },
        { args({ "--metrics-file=" }), "--metrics-file needs a file name" },
        { args({ "--metrics-file" }), "Missing value after '--metrics-file'" },
        { args({ "--text-scale" }), "Missing value after '--text-scale'" },
        { args({ "--text-scale", "big" }), "not 'big'" },
        { args({ "--text-scale", "0.2" }), "not '0.2'" },
        { args({ "--text-scale", "5" }), "not '5'" },
        { args({ "--text-scale", "nan" }), "not 'nan'" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = CommandLine::parse(c.arguments);
        EXPECT_EQ(line.outcome(), CommandLine::Outcome::Error);
        EXPECT_TRUE(line.text().startsWith(QStringLiteral("sonavia-player: "))) << line.text().toStdString();
        EXPECT_TRUE(line.text().contains(QString::fromUtf8(c.inMessage))) << line.text().toStdString();
        EXPECT_TRUE(line.text().endsWith(QStringLiteral("Try 'sonavia-player --help'.")));
    }
    // The upper edge of the timeout: 2147483 is taken and 2147484, in the rows above, is refused.
    // 2147483 seconds are 2147483000 ms, which still fits a signed 32-bit integer (at most
    // 2147483647); one second more, 2147484000 ms, does not.
    EXPECT_EQ(CommandLine::parse(args({ "--idle-timeout", "2147483" })).options().idleTimeoutSeconds,
              2147483);
}

// A home-like current folder without a tour, two tour folders beside it, and
// the settings in a file of their own.
class TourFolderChoiceTest : public ::testing::Test
{
protected:
    // The two config.txt files are left empty: for the choice, the presence of that file is what
    // makes a folder a tour. A failed assertion here keeps the test body from running on a
    // half-made tree.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir root(m_root.path());
        for (const char *name : { "home", "tourA", "tourB", "empty" })
            ASSERT_TRUE(root.mkpath(QString::fromUtf8(name)));
        for (const char *name : { "tourA", "tourB" }) {
            QFile file(root.filePath(QString::fromUtf8(name) + QStringLiteral("/config.txt")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // Gives an absolute path under the temporary root. It is also the form in which results are
    // compared, so the choice has to return "../tourB" resolved, without the dots.
    QString path(const char *name) const { return QDir(m_root.path()).filePath(QString::fromUtf8(name)); }

    // Runs the choice; `answer` is what the dialog would return (nullopt:
    // the test fails if the dialog is opened).
    QString choose(const PlayerOptions &options, const QString &current, std::optional<QString> answer)
    {
        // Each call opens the settings anew and closes them on return, so one call learns of an
        // earlier one through settings.ini alone, as two starts of the program would.
        QSettings settings(QDir(m_root.path()).filePath(QStringLiteral("settings.ini")),
                           QSettings::IniFormat);
        // Cleared so that a folder recorded by an earlier call cannot pass for the one this call's
        // dialog was given.
        m_asked.clear();
        return TourFolderChoice::choose(options, current, settings, [&](const QString &start) {
            m_asked = start;
            EXPECT_TRUE(answer.has_value()) << "the dialog was opened";
            // The failed expectation does not stop the lambda, so an unexpected dialog still needs
            // an answer: the empty string, the same as a dialog closed without a choice.
            return answer.value_or(QString());
        });
    }

    // Reads the file through settings of its own. A key that was never written gives an empty
    // string, which is how the tests see that nothing was remembered.
    QString remembered() const
    {
        QSettings settings(QDir(m_root.path()).filePath(QStringLiteral("settings.ini")),
                           QSettings::IniFormat);
        return settings.value(TourFolderChoice::settingsKey()).toString();
    }

    // Made anew for each test and deleted with it, so no remembered folder passes from one test to
    // another.
    QTemporaryDir m_root;
    QString m_asked;
};

TEST_F(TourFolderChoiceTest, ArgumentOrCurrentFolderNeverAsks)
{
    PlayerOptions named;
    named.tourDir = QStringLiteral("../tourB");
    // From <root>/home, "../tourB" is <root>/home/../tourB, that is <root>/tourB.
    EXPECT_EQ(choose(named, path("home"), std::nullopt), path("tourB")) << "relative to the current folder";
    named.tourDir = path("empty");
    EXPECT_EQ(choose(named, path("home"), std::nullopt), path("empty")) << "named, even without a tour";
    // An empty result means: stay in the current folder.
    EXPECT_EQ(choose(PlayerOptions(), path("tourA"), std::nullopt), QString())
        << "a tour in the current folder";
    PlayerOptions kiosk;
    kiosk.kiosk = true;
    EXPECT_EQ(choose(kiosk, path("home"), std::nullopt), QString()) << "the kiosk asks nobody";
    // None of the four calls above may write the settings; a folder named on the command line is
    // not remembered either.
    EXPECT_TRUE(remembered().isEmpty());
}

// What is known before the application object exists is what the choice
// then makes current, and nothing where it would look further.
TEST_F(TourFolderChoiceTest, KnownFromTheStartIsWhatTheChoiceMakesCurrent)
{
    PlayerOptions named;
    named.tourDir = QStringLiteral("../tourB");
    EXPECT_EQ(TourFolderChoice::knownFromTheStart(named, path("home")), path("tourB"));
    // Here the two functions differ in form: the choice answers this case with an empty string,
    // while this one names the folder itself.
    EXPECT_EQ(TourFolderChoice::knownFromTheStart(PlayerOptions(), path("tourA")), path("tourA"))
        << "a tour in the current folder, which the choice stays in";
    PlayerOptions kiosk;
    kiosk.kiosk = true;
    EXPECT_EQ(TourFolderChoice::knownFromTheStart(kiosk, path("home")), QString());
    // Remembered, but only the settings know it.
    EXPECT_EQ(choose(PlayerOptions(), path("home"), path("tourA")), path("tourA"));
    // The function is given no settings, so its answer stays empty although tourA is now
    // remembered.
    EXPECT_EQ(TourFolderChoice::knownFromTheStart(PlayerOptions(), path("home")), QString());
}

TEST_F(TourFolderChoiceTest, AsksOnceAndRemembersTheChoice)
{
    EXPECT_EQ(choose(PlayerOptions(), path("home"), path("tourA")), path("tourA"));
    EXPECT_EQ(m_asked, QDir::homePath()) << "the first dialog opens in the home folder";
    EXPECT_EQ(remembered(), path("tourA"));

    // With nullopt as the answer an opened dialog fails the test, so tourA can come from the
    // settings alone.
    EXPECT_EQ(choose(PlayerOptions(), path("home"), std::nullopt), path("tourA"))
        << "the next start goes there";

    // The remembered folder lost its tour: ask again, starting there.
    QFile::remove(path("tourA") + QStringLiteral("/config.txt"));
    // Without its config.txt the remembered folder is no longer gone to, but it still serves as
    // the dialog's starting point until the new choice replaces it.
    EXPECT_EQ(choose(PlayerOptions(), path("home"), path("tourB")), path("tourB"));
    EXPECT_EQ(m_asked, path("tourA"));
    EXPECT_EQ(remembered(), path("tourB"));
}

TEST_F(TourFolderChoiceTest, NoChoiceStaysInTheCurrentFolder)
{
    // An empty string is a dialog closed without a choice, unlike nullopt, which forbids the
    // dialog. Nothing is stored for it.
    EXPECT_EQ(choose(PlayerOptions(), path("home"), QString()), QString());
    EXPECT_TRUE(remembered().isEmpty());
    // A folder without a tour is taken as chosen and offered first next time.
    EXPECT_EQ(choose(PlayerOptions(), path("home"), path("empty")), path("empty"));
    EXPECT_EQ(remembered(), path("empty"));
    // The remembered folder holds no tour, so the dialog opens again, and closing it leaves the
    // result empty rather than falling back to that folder.
    EXPECT_EQ(choose(PlayerOptions(), path("home"), QString()), QString());
    EXPECT_EQ(m_asked, path("empty"));
}

} // namespace

TEST(ScriptedInput, ReadsTheStepsOrSaysWhichItCannotRead)
{
    QString error;
    // A step is a time in milliseconds, an action and its arguments; semicolons part the steps.
    // The blanks around them are uneven on purpose of the check, and the last semicolon must not
    // add a fourth, empty step.
    const QList<ScriptedInput::Step> steps = ScriptedInput::parse(
        QStringLiteral("1500 click 814 653; 3000 dblclick 10 20 ;4000 key Escape;"), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Must hold before the steps are indexed below, as reading past the end of the list is
    // undefined.
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps[0].atMs, 1500);
    EXPECT_EQ(steps[0].kind, ScriptedInput::Step::Kind::Click);
    EXPECT_EQ(QPoint(steps[0].x, steps[0].y), QPoint(814, 653));
    EXPECT_EQ(steps[1].kind, ScriptedInput::Step::Kind::DoubleClick);
    EXPECT_EQ(QPoint(steps[1].x, steps[1].y), QPoint(10, 20));
    EXPECT_EQ(steps[2].kind, ScriptedInput::Step::Kind::Key);
    EXPECT_EQ(steps[2].key, QStringLiteral("Escape"));

    // Each text breaks one part of a step: a time that is no number, a missing coordinate, an
    // unknown action, a key without its name.
    for (const char *bad : { "soon click 1 2", "100 click 1", "100 tap 1 2", "100 key" }) {
        SCOPED_TRACE(bad);
        // Emptied each round, so the message checked below comes from this text and not from the
        // one before.
        error.clear();
        // The good step in front is kept, hence a size of 1: a bad step does not discard those
        // read before it.
        EXPECT_TRUE(
            ScriptedInput::parse(QStringLiteral("5 click 1 2;") + QString::fromUtf8(bad), &error).size()
            == 1);
        EXPECT_TRUE(error.contains(QString::fromUtf8(bad))) << error.toStdString();
    }
}
