// Reading and laying out a stop text in the main window's text view, from
// 10 KB to the size limit, for the shapes a text comes in: a word processor's
// RTF, plain text of short paragraphs, and plain text that is one endless
// paragraph. Each run loads the file and turns the event loop until the view
// reports the line count. Reported: the time against the size (a linear cost
// fits O(N)), and `longest_block_ms`, the longest time the event loop was
// kept from other events (the load call itself or one step of it), which the
// window keeps under 100 ms.
#include "ui/controls/RichTextView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

namespace {

QByteArray wordProcessorRtf(qint64 bytes)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}"
                     "{\\colortbl;\\red192\\green0\\blue0;}\\f0\\fs24 ";
    const QByteArray paragraph
        = "\\pard\\qj {\\b \\'c7\\'e0\\'eb} \\'cf\\'e5\\'f0\\'e5\\'e4 \\'e2\\'e0\\'ec\\'e8 {\\i "
          "\\'e8\\'ea\\'ee\\'ed\\'e0} {\\cf1 XV} \\'e2\\'e5\\'ea\\'e0 \\'e8 \\'f1\\'f2\\'e5\\'ed\\'fb "
          "\\'f1\\'ee\\'e1\\'ee\\'f0\\'e0.\\par\n";
    while (rtf.size() < bytes)
        rtf += paragraph;
    return rtf + "}";
}

QByteArray plainParagraphs(qint64 bytes)
{
    QByteArray text;
    const QByteArray line = "\xcf\xe5\xf0\xe5\xe4 \xe2\xe0\xec\xe8 \xe8\xea\xee\xed\xe0 XV \xe2\xe5\xea\xe0 "
                            "\xe8 \xf1\xf2\xe5\xed\xfb \xf1\xee\xe1\xee\xf0\xe0, \xe2\xe8\xe4 \xf1 "
                            "\xef\xeb\xee\xf9\xe0\xe4\xe8.\r\n";
    while (text.size() < bytes)
        text += line;
    return text.left(bytes);
}

QByteArray plainOneParagraph(qint64 bytes)
{
    QByteArray text = plainParagraphs(bytes);
    text.replace("\r\n", "  ");
    return text;
}

struct Shape
{
    const char *file;
    QByteArray (*make)(qint64);
};

void load(benchmark::State &state, Shape shape)
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QFile out(dir.filePath(QString::fromLatin1(shape.file)));
    out.open(QIODevice::WriteOnly);
    out.write(shape.make(state.range(0)));
    out.close();

    RichTextView view;
    view.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    view.setGeometry(30, 50, 337, 307);
    view.show();

    qint64 longestNs = 0;
    qint32 lines = 0;
    for (auto _ : state) {
        QElapsedTimer gap;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestNs = std::max(longestNs, gap.nsecsElapsed());
            gap.restart();
        });
        QEventLoop loop;
        const auto connection = QObject::connect(&view, &RichTextView::laidOut, [&](qint32 n) {
            lines = n;
            loop.quit();
        });
        ticks.start();
        gap.start();
        const qint32 atOnce = view.loadFromFile(QString::fromLatin1(shape.file));
        if (atOnce >= 0)
            lines = atOnce;
        else
            loop.exec();
        longestNs = std::max(longestNs, gap.nsecsElapsed());
        QObject::disconnect(connection);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["lines"] = lines;
    state.counters["longest_block_ms"] = double(longestNs) / 1e6;
}

// One step of the text timer deep inside a text at the size limit.
void scroll(benchmark::State &state, Shape shape)
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QFile out(dir.filePath(QString::fromLatin1(shape.file)));
    out.open(QIODevice::WriteOnly);
    out.write(shape.make(RichTextView::maxTextBytes));
    out.close();
    RichTextView view;
    view.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    view.setGeometry(30, 50, 337, 307);
    view.show();
    QEventLoop loop;
    QObject::connect(&view, &RichTextView::laidOut, &loop, &QEventLoop::quit);
    if (view.loadFromFile(QString::fromLatin1(shape.file)) < 0)
        loop.exec();
    for (int i = 0; i < 1000; ++i)
        view.scrollLineDown();
    for (auto _ : state)
        view.scrollLineDown();
}

} // namespace

BENCHMARK_CAPTURE(scroll, rtf, Shape { "text.rtf", wordProcessorRtf })->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(scroll, plain_paragraphs, Shape { "text.txt", plainParagraphs })
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(load, rtf, Shape { "text.rtf", wordProcessorRtf })
    ->RangeMultiplier(4)
    ->Range(10 << 10, 2 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, plain_paragraphs, Shape { "text.txt", plainParagraphs })
    ->RangeMultiplier(4)
    ->Range(10 << 10, 2 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, plain_one_paragraph, Shape { "text.txt", plainOneParagraph })
    ->RangeMultiplier(4)
    ->Range(10 << 10, 2 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
