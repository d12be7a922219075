// How long Open waits for an MP3's exact length: the frame scan of an hour-long
// VBR file without a Xing header, built by repeating a fixture's frames.
#include "platform/Mp3Length.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const char *const fixture = SONAVIA_SOURCE_DIR "/tests/fixtures/audio/vbr-without-xing-header.mp3";

// A file of `copies` back-to-back copies of the fixture's frames.
QString longFile(const QTemporaryDir &dir, int copies)
{
    QFile source(QString::fromUtf8(fixture));
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray frames = source.readAll();
    const QString path = dir.filePath(QStringLiteral("long.mp3"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    for (int i = 0; i < copies; ++i)
        out.write(frames);
    return path;
}

void scanLongVbrFile(benchmark::State &state)
{
    QTemporaryDir dir;
    // About 2.53 s each: 1422 copies are an hour.
    const QString path = longFile(dir, int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the long file");
        return;
    }
    qint32 ms = 0;
    for (auto _ : state) {
        ms = Mp3Length::scan(path, QStringLiteral("long.mp3")).milliseconds();
        benchmark::DoNotOptimize(ms);
    }
    state.counters["track_s"] = double(ms) / 1000.0;
}

} // namespace

BENCHMARK(scanLongVbrFile)->Arg(24)->Arg(1422)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
