// The cost of reading a stop text with the RTF reader, per input size: a
// word-processor text of Cyrillic paragraphs written as \uN with fallbacks
// (the common case), and two hostile shapes that must stay linear: 100 000
// nested groups, and a format toggled at every character. Complexity is
// reported against the input size; a linear reader fits O(N).
#include "platform/text/RtfReader.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QByteArray wordProcessorText(qint64 bytes)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}"
                     "{\\colortbl;\\red192\\green0\\blue0;}\\f0\\fs24 ";
    const QByteArray paragraph
        = "\\pard\\qj {\\b \\u1047\\'c7\\u1072\\'e0\\u1083\\'eb} \\'cf\\'e5\\'f0\\'e5\\'e4 "
          "\\'e2\\'e0\\'ec\\'e8 {\\i \\'e8\\'ea\\'ee\\'ed\\'e0} {\\cf1 XV} \\'e2\\'e5\\'ea\\'e0.\\par\n";
    while (rtf.size() < bytes)
        rtf += paragraph;
    return rtf + "}";
}

QByteArray deepGroups(qint64 bytes)
{
    return "{\\rtf1 " + QByteArray(bytes / 2, '{') + "x" + QByteArray(bytes / 2, '}');
}

QByteArray toggledFormats(qint64 bytes)
{
    QByteArray rtf = "{\\rtf1 ";
    while (rtf.size() < bytes)
        rtf += "\\b a\\b0 b";
    return rtf + "}";
}

void read(benchmark::State &state, QByteArray (*make)(qint64))
{
    const QByteArray rtf = make(state.range(0));
    for (auto _ : state) {
        QTextDocument doc;
        RtfReader::read(rtf, &doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetComplexityN(rtf.size());
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

} // namespace

BENCHMARK_CAPTURE(read, word_processor_text, wordProcessorText)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 1 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read, deep_groups, deepGroups)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 1 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read, toggled_formats, toggledFormats)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 1 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
