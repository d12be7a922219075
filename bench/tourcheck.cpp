// The tour checker on generated 60-stop tours, against the single-threaded
// frame scan of the same tracks:
// - "Scanning": a tour whose work is mostly MP3 scanning (each track about
//   36 minutes; a small picture, one slide and a short text per stop). Its
//   check should take at most the scan time divided by the cores, plus 10 %.
// - "Authored": a tour as authors make them (each track about nine minutes;
//   a 1024 x 768 picture, two slides and a 40-line text per stop), where the
//   pictures and the texts' layout are a large part of the work.
//   bench-tourcheck [--benchmark_filter=...]
#include "checker/TourCheck.h"
#include "catalogue/StopFileNames.h"
#include "platform/audio/Mp3Length.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kStops = 60;

// CPU time of the whole process, all threads, in milliseconds: the work done,
// whatever else the machine runs meanwhile.
double processCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}
const QString kDemo = QStringLiteral(SONAVIA_SOURCE_DIR "/examples/demo-tour");

QByteArray jpeg(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 120, 200));
    QPainter painter(&image);
    for (int i = 0; i < 40; ++i) {
        painter.fillRect(QRect((i * 97 + seed * 13) % size.width(), (i * 53 + seed * 7) % size.height(),
                               size.width() / 6, size.height() / 8),
                         QColor::fromHsv((seed * 11 + i * 29) % 360, 180, 160));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

struct TourShape
{
    int trackRepeats; // the demo tour's eight tracks, this many times over, back to back
    QSize picture;
    int slides;
    int textLines;
};

const TourShape kScanning { 8, QSize(320, 240), 1, 3 };
const TourShape kAuthored { 2, QSize(1024, 768), 2, 40 };

// A tour, made once per shape.
class GeneratedTour
{
public:
    explicit GeneratedTour(const TourShape &shape)
    {
        const QString root = m_dir.path();
        QList<QByteArray> demoTracks;
        for (int i = 1; i <= 8; ++i) {
            QFile f(kDemo + QStringLiteral("/FULL/0%1.mp3").arg(i));
            if (f.open(QIODevice::ReadOnly))
                demoTracks.append(f.readAll());
        }
        QFile::copy(kDemo + QStringLiteral("/logoImage.bmp"), root + QStringLiteral("/logoImage.bmp"));
        QFile::copy(kDemo + QStringLiteral("/karta.jpg"), root + QStringLiteral("/karta.jpg"));
        put(root + QStringLiteral("/Images/oblozhka.jpg"), jpeg(QSize(800, 600), 0));
        QByteArray text;
        for (int i = 0; i < shape.textLines; ++i)
            text += "A line of the stop's text, long enough to wrap in the panel of a small screen.\r\n";
        QStringList catalogue = { QStringLiteral("Name=Generated tour"), QStringLiteral("Size=0"),
                                  QStringLiteral("Number=%1").arg(kStops) };
        const QSize slideSize = shape.picture.width() > 640 ? QSize(640, 480) : shape.picture;
        for (int n = 1; n <= kStops; ++n) {
            const QString number = StopNumberText(n - 1);
            put(root + QStringLiteral("/Images/%1.jpg").arg(number), jpeg(shape.picture, n));
            put(root + QStringLiteral("/TEXT/%1.txt").arg(number), text);
            // Each track starts with a different demo track, so that no two
            // files are alike.
            QByteArray track;
            for (int i = 0; i < 8 * shape.trackRepeats; ++i)
                track += demoTracks.value((n + i) % 8);
            put(root + QStringLiteral("/FULL/%1.mp3").arg(number), track);
            m_tracks.append(root + QStringLiteral("/FULL/%1.mp3").arg(number));
            catalogue << QStringLiteral("[%1.Stop %2] ").arg(number).arg(n)
                      << QStringLiteral("X=%1").arg(100 + (n % 10) * 240)
                      << QStringLiteral("Y=%1").arg(100 + (n / 10) * 240) << QString() << QString()
                      << QString();
            for (int j = 0; j < shape.slides; ++j) {
                const QString slide = QStringLiteral("s%1%2.jpg").arg(number).arg(QChar(u'a' + j));
                put(root + QStringLiteral("/Images/") + slide, jpeg(slideSize, n + 100 * (j + 1)));
                catalogue << QStringLiteral("%1 0%2:10 View %3. ").arg(slide).arg(j).arg(j + 1);
            }
            catalogue << QStringLiteral("[END]");
        }
        catalogue << QStringLiteral("[Instructions]") << QStringLiteral("Choose a stop.")
                  << QStringLiteral("[END]") << QStringLiteral("[About]") << QStringLiteral("Generated.")
                  << QStringLiteral("[END]") << QStringLiteral("[ENDCONFIG]");
        put(root + QStringLiteral("/config.txt"), catalogue.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    }

    QString path() const { return m_dir.path(); }
    const QStringList &tracks() const { return m_tracks; }

private:
    QTemporaryDir m_dir;
    QStringList m_tracks;
};

GeneratedTour &tour(const TourShape &shape)
{
    static GeneratedTour scanning(kScanning);
    static GeneratedTour authored(kAuthored);
    return &shape == &kScanning ? scanning : authored;
}

// Scans the tracks one after the other; the length of their audio in ms.
qint64 scanOneByOne(const QStringList &tracks)
{
    qint64 totalMs = 0;
    for (const QString &track : tracks)
        totalMs += Mp3Length::scan(track, track).milliseconds();
    return totalMs;
}

// The same scans on one worker per core and nothing else: how far the
// machine itself lets the scans run side by side.
void scanSideBySide(const QStringList &tracks)
{
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    for (const QString &track : tracks)
        pool.start([&track] { benchmark::DoNotOptimize(Mp3Length::scan(track, track).samples()); });
    pool.waitForDone();
}

void scanTracksSingleThreaded(benchmark::State &state, const TourShape &shape)
{
    qint64 totalMs = 0;
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        totalMs = scanOneByOne(tour(shape).tracks());
        benchmark::DoNotOptimize(totalMs);
    }
    state.counters["audio_min"] = double(totalMs) / 60000.0;
    state.counters["all_threads_cpu_ms"] = (processCpuMs() - cpuBefore) / double(state.iterations());
}

void scanTracksInParallel(benchmark::State &state, const TourShape &shape)
{
    const double cpuBefore = processCpuMs();
    for (auto _ : state)
        scanSideBySide(tour(shape).tracks());
    state.counters["all_threads_cpu_ms"] = (processCpuMs() - cpuBefore) / double(state.iterations());
    state.counters["threads"] = QThread::idealThreadCount();
}

void checkTour(benchmark::State &state, const TourShape &shape)
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(tour(shape).path());
    TourCheckOptions options;
    options.threads = int(state.range(0)) > 0 ? int(state.range(0)) : QThread::idealThreadCount();
    int findings = 0;
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        const TourCheckResult result = TourCheck::checkCurrentFolder(options);
        findings = int(result.findings.size());
        benchmark::DoNotOptimize(findings);
    }
    QDir::setCurrent(before);
    state.counters["all_threads_cpu_ms"] = (processCpuMs() - cpuBefore) / double(state.iterations());
    state.counters["threads"] = options.threads;
    state.counters["findings"] = findings;
}

BENCHMARK_CAPTURE(scanTracksSingleThreaded, Scanning, kScanning)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(scanTracksInParallel, Scanning, kScanning)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
// 0: one thread per core, as sonavia-tourcheck runs by default.
BENCHMARK_CAPTURE(checkTour, Scanning, kScanning)
    ->Arg(0)
    ->Arg(4)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(scanTracksSingleThreaded, Authored, kAuthored)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(checkTour, Authored, kAuthored)
    ->Arg(0)
    ->Arg(4)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// How fast one worker copies memory larger than the caches, in GB/s, while
// `workers` workers do the same: what the machine's memory lets a streaming
// scan do side by side.
double copyRatePerWorker(int workers)
{
    constexpr size_t kBytes = size_t(64) << 20;
    std::vector<double> seconds(size_t(workers), 0);
    QThreadPool pool;
    pool.setMaxThreadCount(workers);
    std::atomic<int> waiting { workers };
    for (int w = 0; w < workers; ++w) {
        pool.start([&, w] {
            std::vector<char> from(kBytes, char(w));
            std::vector<char> into(64 * 1024);
            waiting.fetch_sub(1);
            while (waiting.load() > 0) { }
            QElapsedTimer clock;
            clock.start();
            for (int round = 0; round < 3; ++round) {
                for (size_t at = 0; at < kBytes; at += into.size()) {
                    std::memcpy(into.data(), from.data() + at, into.size());
                    benchmark::DoNotOptimize(into.data());
                }
            }
            seconds[size_t(w)] = double(clock.nsecsElapsed()) / 1e9;
        });
    }
    pool.waitForDone();
    double sum = 0;
    for (double s : seconds)
        sum += s;
    return 3.0 * double(kBytes) / 1e9 / (sum / workers);
}

// The targets, each figure the median of seven runs, taken in turns so that
// a busy moment of the machine weighs on all of them alike.
void printTargets()
{
    const QStringList &tracks = tour(kScanning).tracks();
    const int cores = QThread::idealThreadCount();
    const QString before = QDir::currentPath();
    QDir::setCurrent(tour(kScanning).path());
    std::vector<double> serial, parallel, check;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(scanOneByOne(tracks));
        serial.push_back(double(clock.nsecsElapsed()) / 1e6);

        clock.restart();
        scanSideBySide(tracks);
        parallel.push_back(double(clock.nsecsElapsed()) / 1e6);

        clock.restart();
        TourCheckOptions options;
        options.threads = cores;
        benchmark::DoNotOptimize(TourCheck::checkCurrentFolder(options).findings.size());
        check.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    QDir::setCurrent(before);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double limit = median(serial) / cores * 1.1;
    std::printf("\nThe tour whose work is mostly MP3 scanning, %d cores (medians of 7 runs):\n", cores);
    std::printf("  single-threaded scan of its %lld tracks: %.1f ms\n", static_cast<long long>(tracks.size()),
                median(serial));
    std::printf("  the same scans on %d workers and nothing else: %.1f ms (%.2fx the scan / cores)\n", cores,
                median(parallel), median(parallel) / (median(serial) / cores));
    std::printf("  the whole check on %d workers: %.1f ms (%.2fx the parallel scans alone)\n", cores,
                median(check), median(check) / median(parallel));
    const double alone = copyRatePerWorker(1);
    const double together = copyRatePerWorker(cores);
    std::printf("  memory copied by one worker: %.1f GB/s alone, %.1f GB/s with %d copying (%.2fx slower)\n",
                alone, together, cores, alone / together);
    std::printf("TARGET check <= scan / cores + 10 %% (%.1f ms): %.1f ms, %s\n", limit, median(check),
                median(check) <= limit ? "met" : "missed");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    tour(kScanning);
    tour(kAuthored);
    // The files just written are on their way to the disk; the first figures
    // would otherwise pay for that.
    ::sync();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTargets();
    return 0;
}
