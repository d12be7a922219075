// The tour checker on a generated 60-stop tour whose work is mostly MP3
// scanning (each track about nine minutes; a 1024 x 768 picture, two slides
// and a text per stop), against the single-threaded frame scan of the same tracks.
// The check should take at most the scan time divided by the cores, plus 10 %.
//   bench-tourcheck [--benchmark_filter=...]
#include "checker/TourCheck.h"
#include "platform/Mp3Length.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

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

QString numberText(int n)
{
    return n <= 9 ? QStringLiteral("0%1").arg(n) : QString::number(n);
}

// The tour, made once: every track is the demo tour's eight tracks twice over, back to back.
class GeneratedTour
{
public:
    GeneratedTour()
    {
        const QString root = m_dir.path();
        QByteArray track;
        for (int i = 1; i <= 16; ++i) {
            QFile f(kDemo + QStringLiteral("/FULL/0%1.mp3").arg((i - 1) % 8 + 1));
            if (f.open(QIODevice::ReadOnly))
                track += f.readAll();
        }
        QFile::copy(kDemo + QStringLiteral("/logoImage.bmp"), root + QStringLiteral("/logoImage.bmp"));
        QFile::copy(kDemo + QStringLiteral("/karta.jpg"), root + QStringLiteral("/karta.jpg"));
        put(root + QStringLiteral("/Images/oblozhka.jpg"), jpeg(QSize(800, 600), 0));
        QByteArray text;
        for (int i = 0; i < 40; ++i)
            text += "A line of the stop's text, long enough to wrap in the panel of a small screen.\r\n";
        QStringList catalogue = { QStringLiteral("Name=Generated tour"), QStringLiteral("Size=0"),
                                  QStringLiteral("Number=%1").arg(kStops) };
        for (int n = 1; n <= kStops; ++n) {
            const QString number = numberText(n);
            put(root + QStringLiteral("/Images/%1.jpg").arg(number), jpeg(QSize(1024, 768), n));
            put(root + QStringLiteral("/Images/s%1a.jpg").arg(number), jpeg(QSize(640, 480), n + 100));
            put(root + QStringLiteral("/Images/s%1b.jpg").arg(number), jpeg(QSize(640, 480), n + 200));
            put(root + QStringLiteral("/TEXT/%1.txt").arg(number), text);
            put(root + QStringLiteral("/FULL/%1.mp3").arg(number), track);
            m_tracks.append(root + QStringLiteral("/FULL/%1.mp3").arg(number));
            catalogue << QStringLiteral("[%1.Stop %2] ").arg(number).arg(n)
                      << QStringLiteral("X=%1").arg(100 + (n % 10) * 240)
                      << QStringLiteral("Y=%1").arg(100 + (n / 10) * 240) << QString() << QString()
                      << QString() << QStringLiteral("s%1a.jpg 00:10 First view. ").arg(number)
                      << QStringLiteral("s%1b.jpg 01:30 Second view. ").arg(number)
                      << QStringLiteral("[END]");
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

GeneratedTour &tour()
{
    static GeneratedTour generated;
    return generated;
}

void scanTracksSingleThreaded(benchmark::State &state)
{
    qint64 totalMs = 0;
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        totalMs = 0;
        for (const QString &track : tour().tracks())
            totalMs += Mp3Length::scan(track, track).milliseconds();
        benchmark::DoNotOptimize(totalMs);
    }
    state.counters["audio_min"] = double(totalMs) / 60000.0;
    state.counters["all_threads_cpu_ms"] = (processCpuMs() - cpuBefore) / double(state.iterations());
}

void checkTour(benchmark::State &state)
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(tour().path());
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

} // namespace

BENCHMARK(scanTracksSingleThreaded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// 0: one thread per core, as sonavia-tourcheck runs by default.
BENCHMARK(checkTour)->Arg(0)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    tour();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
