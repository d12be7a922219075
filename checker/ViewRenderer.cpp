/*
 * Makes pictures of the main window for each screen size of a tour check, at the start and at the
 * stops. One child process of the checker is started per screen, all of them before render waits
 * for the first, and their pictures are collected afterwards. The drawing itself is in
 * renderCurrentFolder, which drives the real form with a fake player and a manual clock. Both
 * sides rely on the same file names in the work folder.
 */
#include "checker/ViewRenderer.h"

#include "catalogue/Catalogue.h"
#include "checker/ToolProgram.h"
#include "platform/audio/FakeMediaPlayer.h"
#include "platform/errors/ErrorReport.h"
#include "platform/time/Clock.h"
#include "ui/controls/ListBox.h"
#include "ui/forms/Unit1.h"
#include "ui/prepare/PicturePreparer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

// Wide enough to read the captions, small enough for a page of many stops.
constexpr int kViewWidth = 640;

// Decodes at once on the GUI thread, so each view is grabbed with its picture.
class AtOnce : public PicturePreparer::Runner
{
public:
    void start(std::function<void()> work, std::function<void()> done) override
    {
        work();
        done();
    }
};

// Narrower windows are not enlarged. A 1920x1080 window becomes 640x360; one 600 wide is returned
// as it is.
QImage scaledView(const QImage &window)
{
    return window.width() > kViewWidth ? window.scaledToWidth(kViewWidth, Qt::SmoothTransformation) : window;
}

} // namespace

namespace ViewRenderer {

QList<Views> render(const TourCheckResult &result, const QString &folder)
{
    QList<Views> all;
    const QString program = ToolProgram::path();
    // Declared before children, so it is destroyed after them and the folder outlives the
    // processes writing into it.
    QTemporaryDir work;
    std::vector<std::unique_ptr<QProcess>> children;
    for (qsizetype s = 0; s < result.screens.size(); ++s) {
        Views views;
        views.screen = result.screens.at(s);
        all.append(views);
        const QString out = work.path() + QStringLiteral("/screen-%1").arg(s);
        QDir().mkpath(out);
        QFile lengths(out + QStringLiteral("/lengths.txt"));
        if (lengths.open(QIODevice::WriteOnly)) {
            for (const StopFacts &stop : result.stops) {
                // Negative lengths are left out, so the fake player is given none for those files.
                if (stop.lengthMs >= 0)
                    lengths.write((stop.audio + u'\t' + QString::number(stop.lengthMs) + u'\n').toUtf8());
            }
        }
        QFile screen(out + QStringLiteral("/screen.json"));
        if (screen.open(QIODevice::WriteOnly)) {
            screen.write(
                QStringLiteral("{\"screens\":[{\"name\":\"s\",\"x\":0,\"y\":0,\"width\":%1,\"height\":%2,"
                               "\"logicalDpi\":96}]}")
                    .arg(views.screen.width())
                    .arg(views.screen.height())
                    .toUtf8());
        }
        auto child = std::make_unique<QProcess>();
        if (!program.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The offscreen platform takes its screen size from this file, which gives each child
            // a display of the size being checked.
            env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + screen.fileName());
            child->setProcessEnvironment(env);
            child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child->start(program, { QStringLiteral("--render-views"), out, folder });
        }
        // Added even when nothing was started, so that children and all share one index.
        children.push_back(std::move(child));
    }
    for (qsizetype s = 0; s < all.size(); ++s) {
        Views &views = all[s];
        QProcess &child = *children[size_t(s)];
        if (program.isEmpty()) {
            views.problem = QStringLiteral("the sonavia-tourcheck program was not found to render the views");
            continue;
        }
        if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit
            || child.exitCode() != 0) {
            child.kill();
            views.problem = QStringLiteral("rendering the main window failed");
        }
        // Loading goes on after a failure, so pictures saved before it are kept. A missing file
        // gives a null image, which keeps views.stops in step with result.stops.
        const QString out = work.path() + QStringLiteral("/screen-%1").arg(s);
        views.start = QImage(out + QStringLiteral("/start.png"));
        for (const StopFacts &stop : result.stops)
            views.stops.append(QImage(out + QStringLiteral("/stop-%1.png").arg(stop.number)));
    }
    return all;
}

int renderCurrentFolder(const QString &outDir)
{
    RecordingReport report;
    ErrorReport::setCurrent(&report);
    ResetCatalogue();
    // The player's lambda holds clock by reference, so clock must outlive the form that takes the
    // player over; nothing here advances it.
    ManualClock clock;
    auto player = std::make_unique<FakeMediaPlayer>([&clock] { return clock.nowMs(); });
    QFile lengths(outDir + QStringLiteral("/lengths.txt"));
    if (lengths.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(lengths.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList parts = line.split(u'\t');
            // Lines of another shape are skipped, such as a path that itself contains a tab.
            if (parts.size() == 2)
                player->setLength(parts.at(0), parts.at(1).toInt());
        }
    }
    int status = 0;
    AtOnce atOnce;
    PicturePreparer::setRunnerForNew(&atOnce);
    {
        // The inner block destroys the form before the runner and the report, both locals of this
        // function, are unset below.
        TForm1 form(&clock, std::move(player));
        form.show();
        QCoreApplication::processEvents();
        if (!scaledView(form.grab().toImage()).save(outDir + QStringLiteral("/start.png")))
            status = 1;
        for (qint32 i = 0; i < UsableStopCount(); ++i) {
            form.spisokeksk->setItemIndex(i);
            ErrorReport::guard([&form] { form.prosmotrClick(&form); });
            QCoreApplication::processEvents();
            // Numbered from 1: row 0 is saved as stop-1.png. A failed save makes the status 1, but
            // the remaining stops are still drawn.
            if (!scaledView(form.grab().toImage()).save(outDir + QStringLiteral("/stop-%1.png").arg(i + 1)))
                status = 1;
        }
    }
    PicturePreparer::setRunnerForNew(nullptr);
    ErrorReport::setCurrent(nullptr);
    return status;
}

} // namespace ViewRenderer
