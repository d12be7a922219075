// The cost of ShowPicture's picture work: the decode-once routine that makes
// both views (panel and enlarged window) of a 6000 x 4000 photograph, against
// one plain full-size decode of the same file, on a 1024 x 768 and a
// 1920 x 1080 screen, for a baseline and a progressive file.
//
// Time is wall-clock per call. Memory is the peak of extra resident memory for
// one call, measured in a forked child (its high-water mark starts at its
// current size at the fork, so the delta is what the call itself touched:
// libjpeg's buffers, the decoded pixels and the scaled views). It is reported
// as the counter peak_MiB.
//
// ViewsOverFullDecode runs the two alternately and reports their ratio.
// Two more pairs show what the views cost when the window paints: drawing a
// pre-scaled view 1:1, against drawing the decode stretched at paint time.
//
// The pictures are made at start in a temporary folder with libjpeg's own
// compressor: a smooth scene with fine noise, so that the entropy decoding
// costs about what it costs for a camera's picture.
#include "GeneratedJpeg.h"

#include "platform/pictures/PictureLoader.h"
#include "ui/prepare/PictureViews.h"
#include "ui/rules/PictureFit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct Screen
{
    const char *name;
    QSize screen;
    QSize panel; // sPanel1 of the layout on that screen
};

const Screen kScreens[] = {
    { "1024x768", { 1024, 768 }, { 507, 537 } },
    { "1920x1080", { 1920, 1080 }, { 955, 755 } },
};

const char *const kKinds[] = { "baseline", "progressive" };

void writeJpeg(const QString &path, bool progressive)
{
    if (!writeGeneratedJpeg(path, kWidth, kHeight, progressive))
        std::abort();
}

// The tour folder with both pictures, made once; it is the current folder
// from then on, since content names are resolved there.
struct Pictures
{
    Pictures()
    {
        if (!dir.isValid())
            std::abort();
        for (const char *kind : kKinds)
            writeJpeg(dir.filePath(name(kind)), QByteArray(kind) == "progressive");
        QDir::setCurrent(dir.path());
        for (const char *kind : kKinds) {
            const qint64 bytes = QFileInfo(dir.filePath(name(kind))).size();
            fprintf(stderr, "%s: %d x %d, %.1f MB\n", kind, kWidth, kHeight, double(bytes) / 1e6);
        }
    }
    static QString name(const char *kind)
    {
        return QString::fromLatin1(kind) + QStringLiteral("-6000x4000.jpg");
    }

    QTemporaryDir dir;
};

const Pictures &pictures()
{
    static Pictures made;
    return made;
}

// Peak extra resident memory of one call of `step`, in MiB, from a child process.
double peakMiB(const std::function<void()> &step)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        rusage before {}, after {};
        getrusage(RUSAGE_SELF, &before);
        step();
        getrusage(RUSAGE_SELF, &after);
        const long kib = after.ru_maxrss - before.ru_maxrss;
        (void)!write(pipeEnds[1], &kib, sizeof kib);
        _exit(0);
    }
    close(pipeEnds[1]);
    long kib = -1024;
    if (read(pipeEnds[0], &kib, sizeof kib) != sizeof kib)
        kib = -1024;
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return double(kib) / 1024.0;
}

// Measured before any benchmark runs: Qt's smooth scaling uses a thread pool,
// and a child forked after the pool has threads would wait on them forever.
std::map<std::string, double> &peaks()
{
    static std::map<std::string, double> measured;
    return measured;
}

std::string fullKey(const char *kind)
{
    return std::string("full ") + kind;
}

std::string viewsKey(const char *kind, const Screen &screen)
{
    return std::string("views ") + kind + " " + screen.name;
}

void measurePeaks()
{
    pictures();
    for (const char *kind : kKinds) {
        const QString name = Pictures::name(kind);
        peaks()[fullKey(kind)] = peakMiB([&] { PictureLoader::load(name); });
        for (const Screen &screen : kScreens)
            peaks()[viewsKey(kind, screen)]
                = peakMiB([&] { PictureViews::load(name, screen.panel, screen.screen); });
    }
}

void FullDecode(benchmark::State &state, const char *kind)
{
    const QString name = Pictures::name(kind);
    pictures();
    for (auto _ : state)
        benchmark::DoNotOptimize(PictureLoader::load(name));
    state.counters["peak_MiB"] = peaks()[fullKey(kind)];
}

void ShowPictureViews(benchmark::State &state, const char *kind, const Screen &screen)
{
    const QString name = Pictures::name(kind);
    pictures();
    QSize decoded;
    for (auto _ : state) {
        const PictureViews views = PictureViews::load(name, screen.panel, screen.screen);
        decoded = views.decodedSize;
        benchmark::DoNotOptimize(views.panelImage.constBits());
    }
    state.counters["peak_MiB"] = peaks()[viewsKey(kind, screen)];
    state.counters["decoded_w"] = decoded.width();
    state.counters["decoded_h"] = decoded.height();
}

// One paint of the enlarged window from its pre-scaled view.
void DrawPrescaled(benchmark::State &state, const Screen &screen)
{
    pictures();
    const PictureViews views = PictureViews::load(Pictures::name("baseline"), screen.panel, screen.screen);
    QImage target(views.screen.rect.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawImage(QPoint(0, 0), views.screenImage);
    }
}

// The same paint with the decode stretched by the painter, as an image control
// with stretch on would do on every paint.
void DrawStretched(benchmark::State &state, const Screen &screen)
{
    pictures();
    const QString name = Pictures::name("baseline");
    const PictureViews views = PictureViews::load(name, screen.panel, screen.screen);
    const QSize wish = views.decodedSize;
    const QImage decoded = PictureLoader::load(name, [&](QSize) { return wish; }).image;
    QImage target(views.screen.rect.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), target.size()), decoded);
    }
}

// Both, alternately in one loop, so that the ratio of their times holds even
// while other work on the machine slows one run more than another. The time
// reported is that of the pair; the counter ratio is views / full decode.
void ViewsOverFullDecode(benchmark::State &state, const char *kind, const Screen &screen)
{
    const QString name = Pictures::name(kind);
    pictures();
    qint64 viewsNs = 0, fullNs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        benchmark::DoNotOptimize(PictureViews::load(name, screen.panel, screen.screen));
        viewsNs += clock.nsecsElapsed();
        clock.start();
        benchmark::DoNotOptimize(PictureLoader::load(name));
        fullNs += clock.nsecsElapsed();
    }
    state.counters["ratio"] = fullNs > 0 ? double(viewsNs) / double(fullNs) : 0.0;
}

void registerAll()
{
    for (const char *kind : kKinds) {
        benchmark::RegisterBenchmark((std::string("FullDecode/") + kind).c_str(), FullDecode, kind)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0);
        for (const Screen &screen : kScreens) {
            benchmark::RegisterBenchmark(
                (std::string("ShowPictureViews/") + kind + "/" + screen.name).c_str(), ShowPictureViews, kind,
                screen)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(2.0);
        }
    }
    for (const char *kind : kKinds) {
        for (const Screen &screen : kScreens) {
            benchmark::RegisterBenchmark(
                (std::string("ViewsOverFullDecode/") + kind + "/" + screen.name).c_str(), ViewsOverFullDecode,
                kind, screen)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(4.0);
        }
    }
    for (const Screen &screen : kScreens) {
        benchmark::RegisterBenchmark((std::string("DrawPrescaled/") + screen.name).c_str(), DrawPrescaled,
                                     screen)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("DrawStretched/") + screen.name).c_str(), DrawStretched,
                                     screen)
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    measurePeaks();
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
