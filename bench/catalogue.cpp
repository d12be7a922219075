// Reading the catalogue at start-up: config.txt of 10,000 stops, one slide
// each, read and split into the stop records as the main window does before
// its first frame.
//   bench-catalogue [--benchmark_filter=...]
#include "GeneratedCatalogue.h"

#include "catalogue/Catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

class GeneratedCatalogue
{
public:
    explicit GeneratedCatalogue(int count) { writeCatalogue(m_dir.path(), count, { { 83000 } }); }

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
