/*
 * Turns the list of arguments into a CommandLine that says what the program should do next. A
 * Parser is built for each call; it describes the options to Qt and splits the arguments, and
 * CommandLine::parse() then checks the values and copies them into PlayerOptions. Checks run in a
 * fixed order: syntax, help, version, tour folder, option values. The first one that applies
 * settles the outcome, and nothing is printed here.
 */
#include "startup/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <limits>

#ifndef SONAVIA_VERSION
// Used when the build defines no version. It has to be a string literal, because versionText()
// hands it to QStringLiteral.
#define SONAVIA_VERSION "0"
#endif

namespace {

const QString kProgram = QStringLiteral("sonavia-player");

// The options are members so that parse() can ask for them by object instead of repeating their
// names. Their initialisers run before the constructor's body, which registers them; a new option
// must be added to that list too, or the parser rejects it as unknown.
struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption kiosk { QStringLiteral("kiosk"),
                               QStringLiteral("Run unattended: visitors cannot leave the player, which "
                                              "returns to its start-up state when left idle.") };
    QCommandLineOption hideCursor { QStringLiteral("hide-cursor"),
                                    QStringLiteral("Hide the mouse pointer (touch screens).") };
    // The default given here serves the help text: parse() reads the value only when the option
    // was given, so the default in effect is PlayerOptions::idleTimeoutSeconds. Change both
    // together.
    QCommandLineOption idleTimeout { QStringLiteral("idle-timeout"),
                                     QStringLiteral("Seconds without input and without a stop playing before "
                                                    "the kiosk starts over (default 180; 0: never)."),
                                     QStringLiteral("SECONDS"), QStringLiteral("180") };
    QCommandLineOption statusFile { QStringLiteral("status-file"),
                                    QStringLiteral("Write the player's status as JSON to PATH (in kiosk mode "
                                                   "by default under the runtime folder)."),
                                    QStringLiteral("PATH") };
    QCommandLineOption metricsFile { QStringLiteral("metrics-file"),
                                     QStringLiteral("Write the player's metrics for Prometheus to PATH, for "
                                                    "node exporter's textfile collector (in kiosk mode by "
                                                    "default into its folder "
                                                    "/var/lib/prometheus/node-exporter when that may be "
                                                    "written)."),
                                     QStringLiteral("PATH") };
    QCommandLineOption textScale { QStringLiteral("text-scale"),
                                   QStringLiteral(
                                       "Draw the text, the stop list's rows and the button symbols "
                                       "FACTOR times larger (0.5 to 4), or 'auto': by the screen's "
                                       "height against 768 pixels (default 1)."),
                                   QStringLiteral("auto|FACTOR") };
    QCommandLineOption help { { QStringLiteral("h"), QStringLiteral("help") },
                              QStringLiteral("Show this help and exit.") };
    QCommandLineOption version { { QStringLiteral("v"), QStringLiteral("version") },
                                 QStringLiteral("Show the version and exit.") };

    Parser()
    {
        parser.setApplicationDescription(QStringLiteral("Plays a recorded audio tour full screen."));
        // A single dash works like two: -kiosk means --kiosk. Short options therefore cannot be
        // joined, and -hv is looked up as one option named "hv".
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions(
            { kiosk, hideCursor, idleTimeout, statusFile, metricsFile, textScale, help, version });
        // This describes the argument for the help text. Qt does not limit how many are given, so
        // parse() counts them itself.
        parser.addPositionalArgument(QStringLiteral("TOUR_DIR"),
                                     QStringLiteral("The tour folder, holding config.txt (default: the "
                                                    "current folder)."),
                                     QStringLiteral("[TOUR_DIR]"));
    }

    // The parser's own help begins with the running program's file name; the
    // player's name is the same wherever it is run from.
    QString helpText() const
    {
        QString text = parser.helpText();
        // Everything from the first line break on is kept, the break included, so the new usage
        // line replaces exactly the first line.
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        const QString usage = QStringLiteral("Usage: ") + kProgram + QStringLiteral(" [options] [TOUR_DIR]");
        return end < 0 ? usage : usage + text.mid(end);
    }
};

} // namespace

QString CommandLine::versionText()
{
    return kProgram + QLatin1Char(' ') + QStringLiteral(SONAVIA_VERSION);
}

QString CommandLine::helpText()
{
    return Parser().helpText();
}

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine result;
    Parser p;
    // The parser skips its first argument, the program's name.
    if (!p.parser.parse(QStringList { kProgram } + arguments)) {
        result.m_outcome = Outcome::Error;
        result.m_text = kProgram + QStringLiteral(": ") + p.parser.errorText() + QLatin1Char('\n')
            + QStringLiteral("Try '") + kProgram + QStringLiteral(" --help'.");
        return result;
    }
    // Help goes before the version and before the value checks: "--help --idle-timeout=x" shows
    // the help.
    if (p.parser.isSet(p.help)) {
        result.m_outcome = Outcome::Help;
        result.m_text = p.helpText();
        return result;
    }
    if (p.parser.isSet(p.version)) {
        result.m_outcome = Outcome::Version;
        result.m_text = versionText();
        return result;
    }

    // Returns a copy of the result, so a caller can leave with it in one statement. Options stored
    // before the failure stay in it; they mean something only when the outcome is Run.
    const auto fail = [&result](const QString &message) {
        result.m_outcome = Outcome::Error;
        result.m_text = kProgram + QStringLiteral(": ") + message + QLatin1Char('\n')
            + QStringLiteral("Try '") + kProgram + QStringLiteral(" --help'.");
        return result;
    };

    const QStringList positional = p.parser.positionalArguments();
    if (positional.size() > 1)
        return fail(QStringLiteral("only one tour folder can be given, not ")
                    + QString::number(positional.size()) + QLatin1Char('.'));
    PlayerOptions &o = result.m_options;
    if (!positional.isEmpty()) {
        o.tourDir = positional.front();
        // An empty tourDir stands for the current folder, so an argument given as "" is refused
        // rather than taken for that.
        if (o.tourDir.isEmpty())
            return fail(QStringLiteral("the tour folder name is empty."));
    }

    o.kiosk = p.parser.isSet(p.kiosk);
    o.hideCursor = p.parser.isSet(p.hideCursor);
    if (p.parser.isSet(p.idleTimeout)) {
        const QString value = p.parser.value(p.idleTimeout);
        bool ok = false;
        // Read as 64 bits, so that 3000000000 converts and is refused by the range check. Text
        // such as "1.5" clears ok.
        const qlonglong seconds = value.toLongLong(&ok);
        // Kept in 32-bit milliseconds by the timers.
        constexpr qlonglong kMaxSeconds = std::numeric_limits<qint32>::max() / 1000;
        if (!ok || seconds < 0 || seconds > kMaxSeconds)
            return fail(QStringLiteral("--idle-timeout takes a whole number of seconds from 0 to ")
                        + QString::number(kMaxSeconds) + QStringLiteral(", not '") + value
                        + QStringLiteral("'."));
        o.idleTimeoutSeconds = int(seconds);
    }
    if (p.parser.isSet(p.statusFile)) {
        o.statusFile = p.parser.value(p.statusFile);
        // "--status-file=" gives an empty value, which in PlayerOptions would mean the default
        // place.
        if (o.statusFile.isEmpty())
            return fail(QStringLiteral("--status-file needs a file name."));
    }
    if (p.parser.isSet(p.metricsFile)) {
        o.metricsFile = p.parser.value(p.metricsFile);
        if (o.metricsFile.isEmpty())
            return fail(QStringLiteral("--metrics-file needs a file name."));
    }
    if (p.parser.isSet(p.textScale)) {
        const QString value = p.parser.value(p.textScale);
        const std::optional<TextScale> scale = TextScale::parse(value);
        if (!scale)
            return fail(QStringLiteral("--text-scale takes 'auto' or a factor from 0.5 to 4, not '") + value
                        + QStringLiteral("'."));
        o.textScale = *scale;
    }
    // Outcome is still Run from its initialiser, and the text is empty.
    return result;
}
