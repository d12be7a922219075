// How long Open waits for an MP3's exact length: the frame scan of an hour-long
// VBR file without a Xing header, built by repeating a fixture's frames; and
// an hour-long CBR file whose Info frame and LAME tag give the length, read
// from the header alone and, for comparison, scanned.
#include "platform/audio/Mp3Length.h"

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

// An hour of CBR audio behind the fixture's Info frame, whose frame count and
// stream size are made to match.
QString longTaggedFile(const QTemporaryDir &dir)
{
    QFile source(QStringLiteral(SONAVIA_SOURCE_DIR "/tests/fixtures/audio/cbr-with-info-header.mp3"));
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = source.readAll();
    const qsizetype info = bytes.indexOf("Info");
    // The Info frame is 208 bytes at 64 kbit/s and 44.1 kHz; the audio
    // frames after it are repeated.
    const qsizetype frameBytes = 208;
    if (info < 0)
        return QString();
    const QByteArray infoFrame = bytes.left(frameBytes);
    const QByteArray audio = bytes.mid(frameBytes);
    const auto be32 = [](const QByteArray &b, qsizetype at) {
        return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16)
            | (quint32(quint8(b[at + 2])) << 8) | quint32(quint8(b[at + 3]));
    };
    const quint32 framesPerCopy = be32(bytes, info + 8);
    const int copies = 1800; // 2 s each
    QByteArray head = infoFrame;
    const auto put32 = [&](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            head[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    put32(info + 8, framesPerCopy * copies);
    put32(info + 12, quint32(frameBytes + audio.size() * copies));
    const QString path = dir.filePath(QStringLiteral("tagged.mp3"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    out.write(head);
    for (int i = 0; i < copies; ++i)
        out.write(audio);
    return path;
}

void taggedHour(benchmark::State &state, bool headerAllowed)
{
    QTemporaryDir dir;
    const QString path = longTaggedFile(dir);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the long file");
        return;
    }
    qint32 ms = 0;
    bool fromHeader = false;
    for (auto _ : state) {
        const Mp3Length length = headerAllowed ? Mp3Length::measure(path, QStringLiteral("tagged.mp3"))
                                               : Mp3Length::scan(path, QStringLiteral("tagged.mp3"));
        ms = length.milliseconds();
        fromHeader = length.fromHeaderOnly();
        benchmark::DoNotOptimize(ms);
    }
    state.counters["track_s"] = double(ms) / 1000.0;
    state.counters["from_header"] = fromHeader ? 1 : 0;
}

void measureTaggedHour(benchmark::State &state)
{
    taggedHour(state, true);
}

void scanTaggedHour(benchmark::State &state)
{
    taggedHour(state, false);
}

} // namespace

BENCHMARK(scanLongVbrFile)->Arg(24)->Arg(1422)->Unit(benchmark::kMillisecond);
BENCHMARK(measureTaggedHour)->Unit(benchmark::kMicrosecond);
BENCHMARK(scanTaggedHour)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
