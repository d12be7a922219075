// Reading the catalogue at start-up: config.txt of 10,000 stops, one slide
// each, read and split into the stop records as the main window does before
// its first frame.
//   bench-catalogue [--benchmark_filter=...]
#include "catalogue/Catalogue.h"
#include "catalogue/StopFileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

class GeneratedCatalogue
{
public:
    explicit GeneratedCatalogue(int count)
    {
        QStringList lines { QStringLiteral("Name=Bench tour"), QStringLiteral("Size=0"),
                            QStringLiteral("Number=%1").arg(count) };
        for (int i = 0; i < count; ++i) {
            lines << QStringLiteral("[%1.Stop %2] ").arg(StopNumberText(i)).arg(i + 1)
                  << QStringLiteral("X=%1").arg(100 + 10 * (i % 50))
                  << QStringLiteral("Y=%1").arg(100 + 10 * (i / 50)) << QString() << QString() << QString()
                  << QStringLiteral("s%1-0.jpg 01:23 Slide 1.").arg(i) << QStringLiteral("[END]");
        }
        lines << QStringLiteral("[Instructions]") << QStringLiteral("Choose a stop.")
              << QStringLiteral("[END]") << QStringLiteral("[About]") << QStringLiteral("Bench.")
              << QStringLiteral("[END]") << QStringLiteral("[ENDCONFIG]");
        QFile file(m_dir.filePath(QStringLiteral("config.txt")));
        if (file.open(QIODevice::WriteOnly))
            file.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    }

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

void readCatalogue(benchmark::State &state)
{
    const GeneratedCatalogue catalogue(int(state.range(0)));
    const QString before = QDir::currentPath();
    QDir::setCurrent(catalogue.path());
    for (auto _ : state) {
        ResetCatalogue();
        std::vector<ekskursija> records;
        LoadCatalogue(records);
        benchmark::DoNotOptimize(records.data());
    }
    QDir::setCurrent(before);
    state.counters["stops"] = double(state.range(0));
}

} // namespace

BENCHMARK(readCatalogue)->Arg(10000)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
