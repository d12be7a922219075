// The map at the sizes tours have: the 2600 x 1700 demo map and a floor plan
// of 12000 x 8000 scanned at print resolution. Reported for each: the time
// to load it through the real loader, the memory it keeps (the decoded image;
// `resident_mib` is what the process's resident set grew by), and the time of
// one drag step: the map moved by a drag's displacement on a 1920 x 1080
// window and the window painted again.
#include "platform/pictures/PictureLoader.h"
#include "tests/support/JpegWriter.h"
#include "ui/controls/ImageView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// A JPEG of any size written row by row (a gradient), without its pixels in memory.
void writeJpeg(const QString &path, int width, int height)
{
    writeJpegByRows(path, width, height, 85, false, [&](int y, JSAMPLE *row) {
        for (int x = 0; x < width; ++x) {
            row[size_t(x) * 3] = JSAMPLE(x * 255 / width);
            row[size_t(x) * 3 + 1] = JSAMPLE(y * 255 / height);
            row[size_t(x) * 3 + 2] = JSAMPLE((x / 64 + y / 64) % 2 ? 200 : 60);
        }
    });
}

double residentMiB()
{
    long pages = 0, resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    if (statm)
        std::fclose(statm);
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// The map file for a size: the demo tour's own map, or one written once.
QString mapFile(int width, int height)
{
    static QTemporaryDir dir;
    if (width == 2600 && height == 1700)
        return QStringLiteral(SONAVIA_SOURCE_DIR "/examples/demo-tour/karta.jpg");
    const QString path = dir.filePath(QStringLiteral("karta-%1x%2.jpg").arg(width).arg(height));
    if (!QFile::exists(path))
        writeJpeg(path, width, height);
    return path;
}

void load(benchmark::State &state)
{
    const QString file = mapFile(int(state.range(0)), int(state.range(1)));
    QDir::setCurrent(QFileInfo(file).path());
    const QString name = QFileInfo(file).fileName();
    double grownMiB = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const double before = residentMiB();
        const Picture map = PictureLoader::loadMap(name);
        grownMiB = std::max(grownMiB, residentMiB() - before);
        bytes = map.image.sizeInBytes();
        benchmark::DoNotOptimize(map.image.constBits());
    }
    state.counters["image_mib"] = double(bytes) / (1 << 20);
    state.counters["bytes_per_pixel"] = double(bytes) / double(state.range(0) * state.range(1));
    state.counters["resident_mib"] = grownMiB;
}

void dragStep(benchmark::State &state)
{
    const QString file = mapFile(int(state.range(0)), int(state.range(1)));
    QDir::setCurrent(QFileInfo(file).path());
    const Picture map = PictureLoader::loadMap(QFileInfo(file).fileName());
    QWidget window;
    window.resize(1920, 1080);
    ImageView karta(&window);
    karta.setPicture(map);
    karta.setGeometry(0, 0, map.naturalWidth, map.naturalHeight);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    window.repaint();
    const double before = residentMiB();
    const int rangeX = std::max(1, map.naturalWidth - 1920), rangeY = std::max(1, map.naturalHeight - 1080);
    int step = 0;
    for (auto _ : state) {
        // A drag of (-137, -91) within the clamp, wrapping at the far edges.
        ++step;
        karta.move(-((step * 137) % rangeX), -((step * 91) % rangeY));
        window.repaint();
    }
    state.counters["resident_growth_mib"] = residentMiB() - before;
}

} // namespace

BENCHMARK(load)->Args({ 2600, 1700 })->Args({ 12000, 8000 })->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(dragStep)->Args({ 2600, 1700 })->Args({ 12000, 8000 })->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
