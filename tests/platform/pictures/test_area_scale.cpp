#include "platform/pictures/AreaScale.h"
#include "ui/prepare/PictureViews.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <vector>

namespace {

QImage noise(QSize size, QImage::Format format, quint32 seed)
{
    QImage image(size, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (qsizetype i = 0; i < image.bytesPerLine(); ++i)
            line[i] = uchar(random.bounded(256));
    }
    if (format == QImage::Format_RGB32) {
        // The unused byte of RGB32 must read as opaque.
        for (int y = 0; y < image.height(); ++y) {
            auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                pixels[x] |= 0xff000000u;
        }
    }
    return image;
}

// The exact area mean of the part of `image` that result pixel (x, y) of a
// reduction to `size` covers, one channel, in double precision.
double exactMean(const QImage &image, QSize size, int x, int y, int channel)
{
    const double sx = double(image.width()) / size.width(), sy = double(image.height()) / size.height();
    const double x0 = x * sx, x1 = x0 + sx, y0 = y * sy, y1 = y0 + sy;
    double sum = 0;
    for (int row = int(y0); row < int(std::ceil(y1)) && row < image.height(); ++row) {
        const double h = std::min(y1, row + 1.0) - std::max(y0, double(row));
        for (int col = int(x0); col < int(std::ceil(x1)) && col < image.width(); ++col) {
            const double w = std::min(x1, col + 1.0) - std::max(x0, double(col));
            const QRgb p = image.pixel(col, row);
            const int level = channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p);
            sum += level * w * h;
        }
    }
    return sum / (sx * sy);
}

// Processor time used so far by the calling thread or by the whole process.
double cpuMs(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

// Every result pixel is the area mean of what it covers, to the nearest level,
// for the formats pictures are decoded in and for ratios that do and do not
// divide: whole and fractional, one side only, down to a single pixel, and far
// more source pixels per result pixel than a decode ever leaves.
TEST(AreaScale, EachPixelIsTheAreaMeanOfWhatItCovers)
{
    const struct
    {
        QSize from;
        QSize to;
    } cases[] = {
        { { 8, 6 }, { 4, 3 } },     { { 97, 61 }, { 45, 31 } }, { { 50, 40 }, { 50, 17 } },
        { { 50, 40 }, { 13, 40 } }, { { 31, 29 }, { 1, 1 } },   { { 3001, 5 }, { 7, 2 } },
        { { 1, 9 }, { 1, 4 } },
    };
    const QImage::Format formats[]
        = { QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_Grayscale8 };
    quint32 seed = 1;
    for (const auto &c : cases) {
        for (const QImage::Format format : formats) {
            SCOPED_TRACE(testing::Message()
                         << c.from.width() << "x" << c.from.height() << " -> " << c.to.width() << "x"
                         << c.to.height() << " format " << int(format));
            const QImage source = noise(c.from, format, seed++);
            const QImage result = AreaScale::reduced(source, c.to);
            ASSERT_EQ(result.size(), c.to);
            ASSERT_EQ(result.format(), QImage::Format_RGB32);
            double worst = 0;
            for (int y = 0; y < c.to.height(); ++y) {
                for (int x = 0; x < c.to.width(); ++x) {
                    const QRgb p = result.pixel(x, y);
                    const int got[] = { qRed(p), qGreen(p), qBlue(p) };
                    for (int channel = 0; channel < 3; ++channel)
                        worst = std::max(worst,
                                         std::abs(got[channel] - exactMean(source, c.to, x, y, channel)));
                }
            }
            EXPECT_LE(worst, 0.55);
        }
    }
}

// A halving is the rounded mean of four pixels exactly, and a flat colour stays
// exactly that colour at any ratio (white must not become 254).
TEST(AreaScale, HalvingsAreExactAndFlatColoursStayFlat)
{
    const QImage source = noise({ 64, 48 }, QImage::Format_RGB32, 7);
    const QImage half = AreaScale::reduced(source, { 32, 24 });
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb a = source.pixel(2 * x, 2 * y), b = source.pixel(2 * x + 1, 2 * y),
                       c = source.pixel(2 * x, 2 * y + 1), d = source.pixel(2 * x + 1, 2 * y + 1);
            const auto mean = [](int p, int q, int r, int s) {
                return (p + q + r + s + 2) / 4;
            };
            ASSERT_EQ(half.pixel(x, y),
                      qRgb(mean(qRed(a), qRed(b), qRed(c), qRed(d)),
                           mean(qGreen(a), qGreen(b), qGreen(c), qGreen(d)),
                           mean(qBlue(a), qBlue(b), qBlue(c), qBlue(d))))
                << x << "," << y;
        }
    }

    for (const QRgb colour : { qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(1, 128, 254) }) {
        QImage flat(997, 661, QImage::Format_RGB32);
        flat.fill(colour);
        const QImage result = AreaScale::reduced(flat, { 331, 97 });
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x)
                ASSERT_EQ(result.pixel(x, y), colour) << x << "," << y;
    }
}

TEST(AreaScale, LeavesEnlargementsAndOtherFormatsToTheCaller)
{
    const QImage rgb = noise({ 40, 30 }, QImage::Format_RGB32, 3);
    EXPECT_TRUE(AreaScale::reduced(rgb, { 41, 30 }).isNull());
    EXPECT_TRUE(AreaScale::reduced(rgb, { 20, 31 }).isNull());
    EXPECT_TRUE(AreaScale::reduced(rgb, { 0, 10 }).isNull());
    EXPECT_TRUE(AreaScale::reduced(QImage(), { 10, 10 }).isNull());
    EXPECT_TRUE(AreaScale::reduced(rgb.convertToFormat(QImage::Format_ARGB32), { 20, 15 }).isNull());
    EXPECT_TRUE(AreaScale::reduced(rgb.convertToFormat(QImage::Format_Indexed8), { 20, 15 }).isNull());

    // The views still get those: enlarged, or converted, by Qt's scale.
    EXPECT_EQ(scaledTo(rgb, { 80, 60 }).size(), QSize(80, 60));
    EXPECT_EQ(scaledTo(rgb.convertToFormat(QImage::Format_ARGB32), { 20, 15 }).size(), QSize(20, 15));
}

// The views are reduced on the thread that prepares them, and on no other: the
// picture preparer runs behind the event loop, and work handed to threads of
// normal share would take the processors from it.
TEST(AreaScale, ViewsOfALargePictureAreReducedOnTheCallingThreadAlone)
{
    QImage large(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y) {
        auto *pixels = reinterpret_cast<QRgb *>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x)
            pixels[x] = qRgb(x & 0xff, y & 0xff, (x ^ y) & 0xff);
    }
    const double thread0 = cpuMs(CLOCK_THREAD_CPUTIME_ID), process0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const QImage screen = scaledTo(large, { 1920, 1280 });
    const double thread = cpuMs(CLOCK_THREAD_CPUTIME_ID) - thread0,
                 process = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - process0;
    ASSERT_EQ(screen.size(), QSize(1920, 1280));
    EXPECT_GT(thread, 0.9 * process) << "this thread " << thread << " ms of the process's " << process
                                     << " ms";
}
