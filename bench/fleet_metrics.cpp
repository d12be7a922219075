// What one update of the kiosk's metrics costs the GUI thread on a tour of
// 100 stops that visitors have used: the text rendered and handed to the
// writer's thread, which writes it to a file in a temporary folder meanwhile
// (the write itself is the worker's and is not timed). Its budget is well
// under a millisecond: it runs at every change of state and every 5 s.
// Beside it the rendering alone, and the write on its own thread for scale.
//   bench-fleet_metrics [--benchmark_filter=...]
#include "fleet/KioskMetrics.h"
#include "fleet/MetricsFile.h"
#include "platform/content/WholeFile.h"
#include "platform/time/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

KioskMetrics usedTour(qint32 stops)
{
    KioskMetrics m;
    m.setStartTime(QDateTime::currentDateTime());
    m.setTourInfo(
        { QStringLiteral("Старый Верхнелугск"), QStringLiteral("2026-12-20"), QStringLiteral("ru") });
    m.setStopCount(stops);
    qint64 now = 0;
    for (qint32 stop = 1; stop <= stops; ++stop) {
        for (int visit = 0; visit < 1000 + stop; ++visit)
            m.stopStarted(stop);
        m.setPlayback(KioskState::Playing, stop, now);
        now += 3600000 + stop * 77;
        m.stopEnded(stop, true);
    }
    for (int i = 0; i < 20; ++i)
        m.errorShown(QStringLiteral("Images\\broken.jpg"), QStringLiteral("JPEG error #53."));
    m.setPlayback(KioskState::Playing, 42, now);
    return m;
}

// Render and hand-off, as MetricsFile::update does at a change of state.
void updateOnTheGuiThread(benchmark::State &state)
{
    QTemporaryDir dir;
    ManualClock clock;
    MetricsFile file(clock, dir.filePath(QStringLiteral("sonavia-kiosk.prom")));
    KioskMetrics metrics = usedTour(qint32(state.range(0)));
    bool paused = false;
    for (auto _ : state) {
        // A change of state, so that every round renders and hands over.
        paused = !paused;
        metrics.setPlayback(paused ? KioskState::Paused : KioskState::Playing, 42, clock.nowMs());
        benchmark::DoNotOptimize(file.update(metrics));
        clock.advance(1);
    }
    file.waitForWrites();
    state.counters["stops"] = double(state.range(0));
    state.counters["files_written"] = double(file.writes());
}

void renderOnly(benchmark::State &state)
{
    const KioskMetrics metrics = usedTour(qint32(state.range(0)));
    const QDateTime heartbeat = QDateTime::currentDateTime();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray text = metrics.text(heartbeat, 1000);
        bytes = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["bytes"] = double(bytes);
}

// The worker's part: written whole, flushed and renamed.
void writeWholeOnTheWorker(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sonavia-kiosk.prom"));
    const QByteArray text = usedTour(100).text(QDateTime::currentDateTime(), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteFileWhole(path, text));
}

} // namespace

BENCHMARK(updateOnTheGuiThread)->Arg(100)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(renderOnly)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeWholeOnTheWorker)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
