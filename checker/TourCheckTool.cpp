/*
 * Runs the tour checker's command line, from arguments to printed report and exit status. The run
 * function parses the options and then settles whose rights the files are read with. When that is
 * another user, checkAs repeats the run in a child process and relays its output; otherwise the
 * process enters the tour folder and does the work itself. The result of one check feeds the text
 * or JSON report, the optional HTML page and the exit status. The current folder is shared state:
 * it is changed for the check and put back before the reports are printed, so relative paths have
 * to be resolved at the right moment. Call prepareEnvironment before the QApplication is
 * constructed, because Qt reads the platform variable there.
 */
#include "checker/TourCheckTool.h"

#include "catalogue/TourReport.h"
#include "checker/HtmlReport.h"
#include "checker/ToolProgram.h"
#include "checker/UserSwitch.h"
#include "checker/ViewRenderer.h"
#include "platform/errors/ErrorReport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kUsage = QStringLiteral(
    "usage: sonavia-tourcheck [options] [DIR]\n"
    "Checks the tour in DIR (default: the current folder) through the player's own code:\n"
    "the catalogue, every picture, text and track it names, and the layout on each target screen.\n"
    "\n"
    "  --screen WxH      a target screen (repeatable; default 1024x768 and 1920x1080)\n"
    "  --json            print the findings and the catalogue report as one JSON object\n"
    "  --html DIR        also write a report page, DIR/index.html\n"
    "  --strict          warnings give exit status 1, like errors\n"
    "  --catalogue-only  only read config.txt and print what the player makes of it\n"
    "  --jobs N          check files on N threads (default: one per core)\n"
    "  --as-user USER    read the tour with the rights of USER, as the player running as USER\n"
    "                    does (only root can); run as root, the checker reads it as sonavia-kiosk,\n"
    "                    the kiosk's user, where the system has that user; --as-user root keeps\n"
    "                    root's rights\n"
    "  --help            show this text\n"
    "\n"
    "Exit status: 0 no errors or warnings, 1 errors (or the check could not run as USER),\n"
    "3 warnings only, 2 bad usage.\n");

struct Options
{
    // Stays empty until run fills in the defaults, which happens after the rights are settled. An
    // empty list therefore still means that no --screen was given, both for the --catalogue-only
    // test and for the arguments checkAs builds.
    QList<QSize> screens;
    bool json = false;
    bool strict = false;
    bool catalogueOnly = false;
    QString htmlDir;
    // 0 means --jobs was not given; the parser refuses values below 1, so checkAs can use 0 to
    // leave the option out.
    int jobs = 0;
    QString folder;
    QString asUser;
    // The internal mode of a child process that renders the main window.
    QString renderOut;
    // The internal mode of the child that checks with another user's rights:
    // that user's name; the report page goes to the parent, which writes it.
    QString checkedAs;
    // Set in the child in place of htmlDir: the page is made as for --html but goes down a pipe
    // instead of into a folder.
    bool pageToParent = false;
    bool drawProgress = false; // standard error is a pipe to the parent, which draws it on a terminal
};

// Returns the bad usage status so that a caller can report the problem and leave in one statement.
int usage(QTextStream &err, const QString &problem)
{
    err << "sonavia-tourcheck: " << problem << '\n' << kUsage;
    err.flush();
    return TourCheckTool::kBadUsage;
}

// The form must stay one that --screen accepts, since checkAs passes sizes to the child through
// it.
QString screenName(QSize s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// A progress bar on standard error, drawn only when it is a terminal.
class ProgressBar
{
public:
    // The always flag is for a child whose standard error is a pipe: isatty is false there
    // although the parent's end shows on a terminal.
    explicit ProgressBar(bool always) : m_shown(always || isatty(fileno(stderr)) != 0) { }
    ~ProgressBar() { clear(); }
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // Redraws in place: the carriage return goes back to the start of the line and no newline is
    // written. With no files in all there is nothing to draw, and the test also keeps the division
    // below from dividing by zero.
    void update(int done, int total)
    {
        if (!m_shown || total <= 0)
            return;
        const int width = 30;
        // Integer division rounds down, so the bar is full only when all files are done: 7 of 20
        // gives 7 * 30 / 20 = 10 marks, and 19 of 20 gives 28.
        const int filled = done * width / total;
        const QByteArray bar = QByteArray(filled, '#') + QByteArray(width - filled, '.');
        std::fprintf(stderr, "\rChecking [%s] %d/%d files", bar.constData(), done, total);
        std::fflush(stderr);
        m_drawn = true;
    }
    void clear()
    {
        if (m_drawn) {
            // Blanks the line with 60 spaces. The fixed text and the bar take 48 columns, which
            // leaves 12 for the counts, enough for 99999/99999.
            std::fprintf(stderr, "\r%*s\r", 60, "");
            std::fflush(stderr);
            m_drawn = false;
        }
    }

private:
    bool m_shown;
    bool m_drawn = false;
};

QString where(const Finding &f)
{
    QStringList parts;
    if (!f.file.isEmpty() && !(f.file == u"config.txt" && f.line >= 0))
        parts.append(f.file);
    if (f.line >= 0)
        parts.append(QStringLiteral("config.txt line %1").arg(f.line));
    return parts.join(QStringLiteral(", "));
}

QJsonValue orNull(const QString &s)
{
    return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
}

// The none argument is the field's own mark for "no value": -1 for times and lines, 0 for the stop
// of a finding about the whole tour. A real 0, such as a slide at 0 ms, stays a number.
QJsonValue orNull(qint32 value, qint32 none)
{
    return value == none ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

QJsonObject rect(const QRect &r)
{
    return QJsonObject { { QStringLiteral("x"), r.x() },
                         { QStringLiteral("y"), r.y() },
                         { QStringLiteral("width"), r.width() },
                         { QStringLiteral("height"), r.height() } };
}

// The whole run in a child with `account`'s rights, its report handed back:
// what it prints is printed here, and the report page it makes is written
// here, with this process's rights, so that root's report may go into a
// folder the account cannot write.
int checkAs(const UserSwitch::Account &account, const Options &options, const QString &absoluteFolder,
            const QString &htmlDir, QTextStream &out, QTextStream &err)
{
    // The child is this same program, started again with internal options, so it has to be found
    // as a file before anything else can happen.
    const QString program = ToolProgram::path();
    if (program.isEmpty()) {
        err << "sonavia-tourcheck: cannot check with the rights of " << account.name
            << ": the sonavia-tourcheck program was not found\n";
        err.flush();
        return TourCheckTool::kErrors;
    }
    // --checked-as makes the child skip the choice of user, so it does not try to switch again,
    // and gives it the name to show in its report. --as-user is not passed on.
    QStringList arguments { QStringLiteral("--checked-as"), account.name };
    for (const QSize &screen : options.screens)
        arguments << QStringLiteral("--screen") << screenName(screen);
    if (options.json)
        arguments << QStringLiteral("--json");
    if (options.strict)
        arguments << QStringLiteral("--strict");
    if (options.catalogueOnly)
        arguments << QStringLiteral("--catalogue-only");
    if (options.jobs > 0)
        arguments << QStringLiteral("--jobs") << QString::number(options.jobs);
    // The child learns only that a page is wanted, not where it goes; the folder stays with this
    // process.
    if (!htmlDir.isEmpty())
        arguments << QStringLiteral("--page-to-parent");
    // The terminal test has to be made here, because the child sees only a pipe.
    if (isatty(fileno(stderr)) != 0)
        arguments << QStringLiteral("--draw-progress");
    // The path is absolute, so it means the same folder whatever the child's current folder is.
    arguments << absoluteFolder;

    // The platform's options may name files the user cannot read; the
    // views' children set their own.
    const QList<QByteArray> settings { QByteArrayLiteral("QT_QPA_PLATFORM=offscreen") };
    // The decoder lives across the calls because a chunk may end in the middle of a UTF-8
    // character; it keeps the partial bytes and completes the character with the next chunk.
    QStringDecoder errText(QStringDecoder::Utf8);
    const UserSwitch::ChildRun child
        = UserSwitch::run(account, program, arguments, settings, [&err, &errText](const QByteArray &bytes) {
              err << errText.decode(bytes);
              err.flush();
          });
    if (!child.problem.isEmpty()) {
        err << "sonavia-tourcheck: cannot check with the rights of " << account.name << ": " << child.problem
            << '\n';
        err.flush();
        return TourCheckTool::kErrors;
    }
    out << QString::fromUtf8(child.out);
    out.flush();
    // No page comes back when the child stopped early, for example on a folder it could not open;
    // nothing is written then and the child's status tells the outcome.
    if (!htmlDir.isEmpty() && !child.page.isEmpty()) {
        const QString problem = HtmlReport::writePage(child.page, htmlDir);
        if (!problem.isEmpty()) {
            err << "sonavia-tourcheck: " << problem << '\n';
            err.flush();
            return TourCheckTool::kErrors;
        }
    }
    // The child has already applied --strict, so its status is passed on unchanged.
    return child.status;
}

// Hands the report page to the checker that started this one.
QString pageToParent(const QString &page)
{
    QFile file;
    // AutoCloseHandle makes the close below close the descriptor itself, which ends the stream for
    // the reader. The explicit flush brings a failed write to light while it can still be
    // reported, since QFile buffers what it is given.
    if (!file.open(UserSwitch::kPageDescriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)
        || file.write(page.toUtf8()) < 0 || !file.flush())
        return QStringLiteral("cannot hand the report page back: %1").arg(file.errorString());
    file.close();
    return QString();
}

} // namespace

namespace TourCheckTool {

void prepareEnvironment()
{
    // Tests the start of the value only, so an offscreen setting that carries its own options
    // after the name is kept.
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QStringLiteral("offscreen")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt warns on every start without one; a private folder in /tmp is what it would use.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime
            = QDir::tempPath() + QStringLiteral("/sonavia-tourcheck-runtime-%1").arg(getuid());
        if (QDir().mkpath(runtime)) {
            QFile::setPermissions(runtime,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        }
    }
}

// Errors outweigh warnings, and notes never change the status. Two warnings and five notes give
// kWarnings, or kErrors with strict.
int exitStatus(const TourCheckResult &result, bool strict)
{
    if (result.count(Severity::Error) > 0)
        return kErrors;
    if (result.count(Severity::Warning) > 0)
        return strict ? kErrors : kWarnings;
    return kClean;
}

// Lists the findings under the tour as a whole and then under their stops, keeping within each
// group the order they have in the result. The folder is printed as given, while the JSON report
// gets the absolute path.
QString textReport(const TourCheckResult &result, const QString &folder)
{
    QString report;
    QTextStream s(&report);
    s << "Tour: " << (result.title.isEmpty() ? QStringLiteral("(no title)") : result.title) << " (" << folder
      << ")\n";
    QStringList screens;
    for (const QSize &screen : result.screens)
        screens.append(screenName(screen));
    s << "Screens: " << screens.join(QStringLiteral(", ")) << '\n';
    if (!result.readAs.isEmpty())
        s << "Read as: " << result.readAs << " (the files were opened with this user's rights)\n";

    // Stop 0 stands for the tour as a whole. The pointers refer into result.findings, which is
    // const here and outlives them.
    auto group = [&](qint32 stop) {
        QList<const Finding *> here;
        for (const Finding &f : result.findings) {
            if (f.stop == stop)
                here.append(&f);
        }
        return here;
    };
    auto print = [&](const QList<const Finding *> &here) {
        for (const Finding *f : here) {
            s << "  " << severityName(f->severity).leftJustified(7) << ' ' << f->code;
            const QString place = where(*f);
            if (!place.isEmpty())
                s << " (" << place << ')';
            s << ": " << f->message << '\n';
        }
    };
    const QList<const Finding *> tour = group(0);
    s << "\nThe tour as a whole" << (tour.isEmpty() ? QStringLiteral(": no findings") : QString()) << '\n';
    print(tour);
    for (const StopFacts &stop : result.stops) {
        const QList<const Finding *> here = group(stop.number);
        s << "\nStop " << stop.number << ": " << stop.name;
        // The slide count shares the brackets with the length, so a stop whose track could not be
        // opened shows neither. A length of 83456 ms prints as 83.5 s.
        if (stop.lengthMs >= 0)
            s << " (" << QString::number(double(stop.lengthMs) / 1000, 'f', 1) << " s, " << stop.slides.size()
              << (stop.slides.size() == 1 ? " slide" : " slides") << ')';
        s << (here.isEmpty() ? QStringLiteral(": no findings") : QString()) << '\n';
        print(here);
    }
    const int errors = result.count(Severity::Error);
    const int warnings = result.count(Severity::Warning);
    const int notes = result.count(Severity::Note);
    s << '\n'
      << errors << (errors == 1 ? " error, " : " errors, ") << warnings
      << (warnings == 1 ? " warning, " : " warnings, ") << notes << (notes == 1 ? " note" : " notes")
      << " in " << result.stops.size() << (result.stops.size() == 1 ? " stop" : " stops") << ".\n";
    s.flush();
    return report;
}

// Builds the --json object. Missing values become null rather than being left out, so a reader
// finds the same keys in each finding, stop and slide. The status is passed in so that the summary
// can hold what exitStatus gave.
QJsonObject jsonReport(const TourCheckResult &result, const QString &folder, int status)
{
    QJsonArray findings;
    for (const Finding &f : result.findings) {
        findings.append(QJsonObject { { QStringLiteral("severity"), severityName(f.severity) },
                                      { QStringLiteral("code"), f.code },
                                      { QStringLiteral("stop"), orNull(f.stop, 0) },
                                      { QStringLiteral("file"), orNull(f.file) },
                                      { QStringLiteral("line"), orNull(f.line, -1) },
                                      { QStringLiteral("message"), f.message } });
    }
    QJsonArray stopArray;
    for (const StopFacts &stop : result.stops) {
        QJsonArray screens;
        for (const ScreenFacts &facts : stop.screens) {
            screens.append(QJsonObject { { QStringLiteral("screen"), screenName(facts.screen) },
                                         { QStringLiteral("pictureRect"), rect(facts.pictureRect) },
                                         { QStringLiteral("pictureFits"), facts.pictureFits },
                                         { QStringLiteral("displayLines"), facts.displayLines },
                                         { QStringLiteral("visibleLines"), facts.visibleLines },
                                         { QStringLiteral("scrollStepMs"), facts.scrollStepMs } });
        }
        QJsonArray slides;
        for (const SlideFacts &slide : stop.slides) {
            slides.append(QJsonObject {
                { QStringLiteral("path"), slide.path },
                { QStringLiteral("time"), slide.time },
                { QStringLiteral("timeMs"), orNull(slide.timeMs, -1) },
                { QStringLiteral("caption"), slide.caption },
                { QStringLiteral("line"), slide.line >= 0 ? QJsonValue(slide.line + 1) : QJsonValue() } });
        }
        stopArray.append(QJsonObject {
            { QStringLiteral("number"), stop.number },
            { QStringLiteral("name"), stop.name },
            { QStringLiteral("lengthMs"), orNull(stop.lengthMs, -1) },
            { QStringLiteral("audioKind"), orNull(stop.audioKind) },
            { QStringLiteral("textKind"), orNull(stop.textKind) },
            { QStringLiteral("pictureSize"),
              stop.pictureSize.isEmpty()
                  ? QJsonValue(QJsonValue::Null)
                  : QJsonValue(QJsonObject { { QStringLiteral("width"), stop.pictureSize.width() },
                                             { QStringLiteral("height"), stop.pictureSize.height() } }) },
            { QStringLiteral("screens"), screens },
            { QStringLiteral("slides"), slides },
        });
    }
    QJsonArray screens;
    for (const QSize &screen : result.screens)
        screens.append(screenName(screen));
    // When the catalogue did not read, an object with the single key "error" takes the place of
    // the catalogue report.
    const QJsonObject catalogue = result.catalogueError.isEmpty()
        ? result.catalogue
        : QJsonObject { { QStringLiteral("error"), result.catalogueError } };
    return QJsonObject {
        { QStringLiteral("formatVersion"), 1 },
        { QStringLiteral("folder"), folder },
        { QStringLiteral("readAs"), orNull(result.readAs) },
        { QStringLiteral("screens"), screens },
        { QStringLiteral("catalogue"), catalogue },
        { QStringLiteral("findings"), findings },
        { QStringLiteral("stops"), stopArray },
        { QStringLiteral("map"),
          result.mapSize.isEmpty()
              ? QJsonValue(QJsonValue::Null)
              : QJsonValue(QJsonObject { { QStringLiteral("width"), result.mapSize.width() },
                                         { QStringLiteral("height"), result.mapSize.height() } }) },
        { QStringLiteral("summary"),
          QJsonObject { { QStringLiteral("errors"), result.count(Severity::Error) },
                        { QStringLiteral("warnings"), result.count(Severity::Warning) },
                        { QStringLiteral("notes"), result.count(Severity::Note) },
                        { QStringLiteral("exitStatus"), status } } },
    };
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // The player's errors are findings here, not lines of the player's log.
    ErrorReport::setLog([](const QString &) {});
    // The guard puts the log back on whichever return is taken, including the early ones for help
    // and bad usage.
    const auto restoreLog = qScopeGuard([] { ErrorReport::setLog(nullptr); });
    Options options;
    // Collects just the arguments TourReport::run is to see, --json and the folder, both as typed.
    QStringList catalogueArguments;
    // Each side has two to five digits and no leading zero, so 10 to 99999: 1024x768 matches,
    // 0x768 and 1024X768 do not. The bound also keeps toInt below from overflowing.
    static const QRegularExpression screenForm(QStringLiteral("^([1-9][0-9]{1,4})x([1-9][0-9]{1,4})$"));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Takes the argument after the option and moves i onto it, so that the loop does not read
        // the value as an option or folder. It returns false, leaving the target as it was, when
        // the option comes last.
        auto value = [&](QString *into) {
            if (i + 1 >= arguments.size())
                return false;
            *into = arguments.at(++i);
            return true;
        };
        if (a == u"--help" || a == u"-h") {
            out << kUsage;
            out.flush();
            return kClean;
        } else if (a == u"--json") {
            options.json = true;
            catalogueArguments.append(a);
        } else if (a == u"--strict") {
            options.strict = true;
        } else if (a == u"--catalogue-only") {
            options.catalogueOnly = true;
        } else if (a == u"--screen") {
            QString text;
            if (!value(&text))
                return usage(err, QStringLiteral("--screen needs WIDTHxHEIGHT"));
            const QRegularExpressionMatch m = screenForm.match(text);
            if (!m.hasMatch())
                return usage(
                    err, QStringLiteral("--screen takes WIDTHxHEIGHT such as 1280x1024, not %1").arg(text));
            options.screens.append(QSize(m.captured(1).toInt(), m.captured(2).toInt()));
        } else if (a == u"--html") {
            if (!value(&options.htmlDir))
                return usage(err, QStringLiteral("--html needs a folder"));
        } else if (a == u"--jobs") {
            QString text;
            bool ok = false;
            if (value(&text))
                options.jobs = text.toInt(&ok);
            // A missing value, text that is not a number and a number below 1 all end here, as ok
            // stays false in the first two cases.
            if (!ok || options.jobs < 1)
                return usage(err, QStringLiteral("--jobs needs a number of threads from 1"));
        } else if (a == u"--as-user") {
            if (!value(&options.asUser) || options.asUser.isEmpty())
                return usage(err, QStringLiteral("--as-user needs a user name"));
        } else if (a == u"--render-views") {
            if (!value(&options.renderOut))
                return usage(err, QStringLiteral("--render-views needs a folder"));
        } else if (a == u"--checked-as") {
            if (!value(&options.checkedAs))
                return usage(err, QStringLiteral("--checked-as needs a user name"));
        } else if (a == u"--page-to-parent") {
            options.pageToParent = true;
        } else if (a == u"--draw-progress") {
            options.drawProgress = true;
        } else if (a.startsWith(u'-') && a.size() > 1) {
            return usage(err, QStringLiteral("unknown option %1").arg(a));
        } else {
            if (!options.folder.isEmpty())
                return usage(err, QStringLiteral("one folder at most"));
            options.folder = a;
            catalogueArguments.append(a);
        }
    }
    if (options.pageToParent) {
        struct stat page
        {
        };
        // Requires the descriptor to be a pipe, so that giving the option by hand does not write
        // the page into whatever else is open under that number.
        if (::fstat(UserSwitch::kPageDescriptor, &page) != 0 || !S_ISFIFO(page.st_mode))
            return usage(err, QStringLiteral("--page-to-parent is only for the checker's own child"));
        // The descriptor is not for the children this check starts in turn.
        ::fcntl(UserSwitch::kPageDescriptor, F_SETFD, FD_CLOEXEC);
    }
    if (options.catalogueOnly) {
        if (!options.htmlDir.isEmpty() || !options.screens.isEmpty() || options.strict)
            return usage(err, QStringLiteral("--catalogue-only takes only --json, --as-user and DIR"));
    }
    const QString folder = options.folder.isEmpty() ? QStringLiteral(".") : options.folder;
    const QString before = QDir::currentPath();
    // Both paths are made absolute before the chdir below, as afterwards a relative name would be
    // looked up inside the tour folder.
    const QString absoluteFolder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString htmlDir;
    if (!options.htmlDir.isEmpty())
        htmlDir = QFileInfo(options.htmlDir).absoluteFilePath();

    // Whose rights the files are read with: the kiosk's player runs as its
    // own user, and root, who installs the tour, could read files it cannot.
    if (options.renderOut.isEmpty() && options.checkedAs.isEmpty()) {
        std::optional<UserSwitch::Account> account;
        if (!options.asUser.isEmpty()) {
            account = UserSwitch::find(options.asUser);
            if (!account)
                return usage(err, QStringLiteral("--as-user %1: there is no such user").arg(options.asUser));
        } else if (geteuid() == 0) {
            // On a system without the kiosk user this gives no account, and root goes on with its
            // own rights.
            account = UserSwitch::find(UserSwitch::kKioskUser);
        }
        // Naming the user one already runs as needs no switch and no child; this is how --as-user
        // root keeps root's rights.
        if (account && account->uid != geteuid()) {
            if (geteuid() != 0)
                return usage(err,
                             QStringLiteral("--as-user %1: only root can take another user's rights; run "
                                            "the checker with sudo, or as %1")
                                 .arg(account->name));
            return checkAs(*account, options, absoluteFolder, htmlDir, out, err);
        }
    }
    if (options.screens.isEmpty())
        options.screens = { QSize(1024, 768), QSize(1920, 1080) };

    // The folder as the player opens it, with the system's reason when it cannot.
    if (::chdir(QFile::encodeName(absoluteFolder).constData()) != 0) {
        QString problem
            = QStringLiteral("cannot open the tour folder '%1': %2").arg(folder, qt_error_string(errno));
        const QFileInfo given(folder);
        if (given.isFile())
            problem += QStringLiteral(". This is a file; give the tour folder that holds config.txt (%1)")
                           .arg(QDir::toNativeSeparators(given.path()));
        return usage(err, problem);
    }
    // This mode comes after the chdir because renderCurrentFolder works on the current folder. It
    // prints no report; the renderer's status is the result.
    if (!options.renderOut.isEmpty()) {
        const QString renderOut = QFileInfo(options.renderOut).absoluteFilePath();
        const int status = ViewRenderer::renderCurrentFolder(renderOut);
        QDir::setCurrent(before);
        return status;
    }
    if (options.catalogueOnly) {
        // Goes back first, because catalogueArguments holds the folder as typed, and a relative
        // name is valid only from the starting folder.
        QDir::setCurrent(before);
        // The line is left out with --json, where the output has to remain one JSON object.
        if (!options.checkedAs.isEmpty() && !options.json)
            out << "Read as: " << options.checkedAs << " (the file was opened with this user's rights)\n";
        return TourReport::run(catalogueArguments, out, err);
    }

    TourCheckOptions check;
    check.screens = options.screens;
    const bool page = !htmlDir.isEmpty() || options.pageToParent;
    // Thumbnails serve only the page, so a plain text or JSON run does not keep them.
    check.pictures = page;
    check.threads = options.jobs;
    ProgressBar bar(options.drawProgress);
    check.progress = [&bar](int done, int total) {
        bar.update(done, total);
    };
    TourCheckResult result = TourCheck::checkCurrentFolder(check);
    result.readAs = options.checkedAs;
    // The bar has to be gone before the report is printed, or on a terminal the report would start
    // on the bar's line.
    bar.clear();

    QString htmlProblem;
    if (page) {
        // The views and the page are made while the tour folder is still current; the page then
        // goes to the parent or into htmlDir, which is absolute.
        const QList<ViewRenderer::Views> views = ViewRenderer::render(result, absoluteFolder);
        htmlProblem = options.pageToParent ? pageToParent(HtmlReport::page(result, views, absoluteFolder))
                                           : HtmlReport::write(result, views, htmlDir, absoluteFolder);
    }
    QDir::setCurrent(before);

    const int status = exitStatus(result, options.strict);
    if (options.json)
        out << QString::fromUtf8(
            QJsonDocument(jsonReport(result, absoluteFolder, status)).toJson(QJsonDocument::Indented));
    else
        out << textReport(result, folder);
    out.flush();
    // A failed page does not hold back the report, which is already out, but it does turn the
    // status into kErrors even when the tour has no findings.
    if (!htmlProblem.isEmpty()) {
        err << "sonavia-tourcheck: " << htmlProblem << '\n';
        err.flush();
        return kErrors;
    }
    return status;
}

} // namespace TourCheckTool
