// The program: the command line, the tour folder, the application object, the
// four windows in their order, the message loop, and the last-resort error
// report. The tour is read from the current folder, which the tour folder
// argument (or the folder chosen at the first start) changes beforehand.
#include "catalogue/Catalogue.h"
#include "fleet/MetricsFile.h"
#include "kiosk/KioskSession.h"
#include "kiosk/StatusFile.h"
#include "platform/errors/ErrorReport.h"
#include "platform/time/Clock.h"
#include "startup/CommandLine.h"
#include "startup/ScriptedInput.h"
#include "startup/StartupWarmUp.h"
#include "startup/TerminationSignals.h"
#include "startup/TourFolderChoice.h"
#include "ui/forms/ErrorBox.h"
#include "ui/forms/HiddenWindows.h"
#include "ui/forms/Unit1.h"
#include "ui/rules/Appearance.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QThread>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    // Qt takes the first thread that asks for its thread data as the main
    // thread. The catalogue and the caches are read on threads of their own
    // before the application object exists, so this thread asks first.
    QThread::currentThread();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine = CommandLine::parse(arguments);
    switch (commandLine.outcome()) {
    case CommandLine::Outcome::Help:
    case CommandLine::Outcome::Version:
        std::fputs(qPrintable(commandLine.text() + QLatin1Char('\n')), stdout);
        return 0;
    case CommandLine::Outcome::Error:
        std::fputs(qPrintable(commandLine.text() + QLatin1Char('\n')), stderr);
        return 2;
    case CommandLine::Outcome::Run:
        break;
    }
    const PlayerOptions &options = commandLine.options();
    const QString startFolder = QDir::currentPath();
    // A tour named on the command line, or held by the current folder, is
    // known before the application object is made: its catalogue is read
    // meanwhile, and the main window takes it at its step.
    if (const QString known = TourFolderChoice::knownFromTheStart(options, startFolder);
        !known.isEmpty() && QDir::setCurrent(known)) {
        TForm1::readCatalogueAhead();
    }

    // The fonts' and image readers' caches fill while the application object
    // connects to the display; the first frame's controls find them ready.
    StartupWarmUp warmUp;
    // Only the program's own name reaches the application object, so no
    // toolkit option of the command line is acted on.
    int argumentCount = 1;
    char *applicationArguments[] = { argv[0], nullptr };
    QApplication application(argumentCount, applicationArguments);
    warmUp.applicationReady();
    const auto warmUpDone = qScopeGuard([&warmUp] { warmUp.wait(); });
    QCoreApplication::setOrganizationName(QStringLiteral("sonavia"));
    QCoreApplication::setApplicationName(QStringLiteral("sonavia-player"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.sonavia.Player"));

    // Before any window is made: the controls take their fonts as they are created.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        Appearance::setTextScale(options.textScale.factorFor(screen->geometry().size()));

    QSettings settings;
    const QString folder
        = TourFolderChoice::choose(options, startFolder, settings, TourFolderChoice::askWithDialog);
    if (!folder.isEmpty() && !QDir::setCurrent(folder)) {
        std::fputs(qPrintable(QStringLiteral("sonavia-player: cannot open the tour folder '") + folder
                              + QStringLiteral("'.\n")),
                   stderr);
        return 2;
    }

    // Errors are shown in a box inside the main window (and logged).
    ErrorBoxReport errorBox;
    ErrorReport::setCurrent(&errorBox);
    const QDateTime startTime = QDateTime::currentDateTime();
    const QString statusPath = StatusFilePath(options.kiosk, options.statusFile,
                                              [](const char *name) { return qEnvironmentVariable(name); });
    // The metrics for Prometheus: a relative --metrics-file is taken from the
    // folder the player was started in; a kiosk without node exporter's
    // folder writes none, and says so once.
    PlayerOptions sessionOptions = options;
    QString noMetrics;
    sessionOptions.metricsFile = MetricsFilePath(
        options.kiosk,
        options.metricsFile.isEmpty() ? QString() : QDir(startFolder).absoluteFilePath(options.metricsFile),
        QString::fromLatin1(kDefaultTextfileFolder), &noMetrics);
    if (!noMetrics.isEmpty())
        std::fputs(qPrintable(noMetrics + QLatin1Char('\n')), stderr);

    // A planned stop of the kiosk (SIGTERM) ends the program as its exit does.
    const TerminationSignals termination;

    // An error that reaches this point is shown and ends the program; the
    // windows are destroyed in the reverse order of their creation. The
    // information windows and the enlarged view live inside the main window;
    // hidden until asked for, they are made just after its first frame, which
    // they would otherwise delay. The kiosk's session (its status, metrics,
    // error count and watchdog) comes first, so that it also reports a tour
    // whose start-up fails while the window is being made.
    RealClock clock;
    std::unique_ptr<KioskSession> session;
    if (options.kiosk || options.hideCursor || !statusPath.isEmpty() || !sessionOptions.metricsFile.isEmpty()
        || qEnvironmentVariableIsSet("NOTIFY_SOCKET"))
        session = std::make_unique<KioskSession>(clock, sessionOptions, statusPath, &errorBox, startTime);
    // In kiosk mode the tour path is watched for a new tour at idle moments;
    // one without errors ends the event loop and is loaded here as a fresh
    // start-up loads it, with new windows on the new folder.
    if (session && options.kiosk) {
        const QString tourPath
            = options.tourDir.isEmpty() ? startFolder : QDir(startFolder).absoluteFilePath(options.tourDir);
        session->watchTour(
            tourPath,
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sonavia-tourcheck")));
    }
    for (bool first = true;; first = false) {
        ErrorReport::guard([&] {
            auto form1 = std::make_unique<TForm1>(&clock);
            const HiddenWindows hidden(*form1);
            if (session)
                session->attach(*form1);
            const auto detach = qScopeGuard([&session] {
                if (session)
                    session->detach();
            });
            form1->show();
            // Without a window manager nothing gives the new window the
            // keyboard, and a visitor who has only keys could not start.
            form1->activateWindow();
            if (first)
                ScriptedInput::playFromEnvironment(form1.get());
            // A stop asked for while start-up's error box was open has already
            // ended that box's loop.
            if (!termination.received())
                application.exec();
        });
        const QString tourToLoad = session && !termination.received() ? session->takeTourToLoad() : QString();
        if (tourToLoad.isEmpty())
            break;
        if (!QDir::setCurrent(tourToLoad)) {
            std::fputs(qPrintable(QStringLiteral("sonavia-player: cannot open the new tour folder '")
                                  + tourToLoad + QStringLiteral("'.\n")),
                       stderr);
            break;
        }
        ResetCatalogue();
    }
    session.reset();
    ErrorReport::setCurrent(nullptr);
    return 0;
}
