#include "platform/pictures/AreaScale.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The source pixels one result pixel covers along one side, and the weight of
// each, in `weights` from `firstWeight` on: the share of the result pixel it
// covers, so that the weights of one result pixel sum to one.
struct Cover
{
    int first;
    int count;
    int firstWeight;
};

struct Covers
{
    std::vector<Cover> spans;
    std::vector<float> weights;
};

// Result pixel i covers [i * from / to, (i + 1) * from / to) of the source;
// counted in 1/to of a source pixel so that every bound is a whole number.
Covers coversFor(int from, int to)
{
    Covers covers;
    covers.spans.reserve(std::size_t(to));
    covers.weights.reserve(std::size_t(to) + std::size_t(from));
    for (int i = 0; i < to; ++i) {
        const std::int64_t lo = std::int64_t(i) * from;
        const std::int64_t hi = lo + from;
        const int first = int(lo / to);
        const int last = int((hi - 1) / to);
        covers.spans.push_back({ first, last - first + 1, int(covers.weights.size()) });
        for (int s = first; s <= last; ++s) {
            const std::int64_t start = std::max<std::int64_t>(lo, std::int64_t(s) * to);
            const std::int64_t end = std::min<std::int64_t>(hi, std::int64_t(s + 1) * to);
            covers.weights.push_back(float(double(end - start) / double(from)));
        }
    }
    return covers;
}

// How a format stores a pixel: its bytes, and which of them hold red, green
// and blue (the unused byte of RGB32 is read but never used).
struct Layout
{
    int levels = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
};

Layout layoutOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
        // A 32-bit 0xffRRGGBB word, in the machine's byte order.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        return { 4, 2, 1, 0 };
#else
        return { 4, 1, 2, 3 };
#endif
    case QImage::Format_RGB888:
        return { 3, 0, 1, 2 };
    case QImage::Format_Grayscale8:
        return { 1, 0, 0, 0 };
    default:
        return {};
    }
}

// sum[i] = (first ? 0 : sum[i]) + weight * row[i]: the inner loop of the
// reduction, made for the wider vector instructions too where the processor
// has them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void addWeighted(float *sum, const uchar *row, std::size_t count, float weight, bool first)
{
    if (first) {
        for (std::size_t i = 0; i < count; ++i)
            sum[i] = weight * float(row[i]);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            sum[i] += weight * float(row[i]);
    }
}

int rounded(float level)
{
    return std::clamp(int(level + 0.5f), 0, 255);
}

} // namespace

namespace AreaScale {

QImage reduced(const QImage &image, QSize size)
{
    if (image.isNull() || size.isEmpty() || size.width() > image.width() || size.height() > image.height())
        return QImage();
    const Layout layout = layoutOf(image.format());
    const int levels = layout.levels;
    if (levels == 0)
        return QImage();

    QImage result(size, QImage::Format_RGB32);
    if (result.isNull())
        return QImage();
    const Covers across = coversFor(image.width(), size.width());
    const Covers down = coversFor(image.height(), size.height());

    // Down first, over whole source rows: a plain run over the stored levels,
    // which the compiler turns into vector instructions; then across, on one
    // row per result row.
    const std::size_t rowLevels = std::size_t(image.width()) * std::size_t(levels);
    std::vector<float> downSums(rowLevels);
    for (int y = 0; y < size.height(); ++y) {
        const Cover &cover = down.spans[std::size_t(y)];
        float *sum = downSums.data();
        for (int k = 0; k < cover.count; ++k) {
            const uchar *row = image.constScanLine(cover.first + k);
            addWeighted(sum, row, rowLevels, down.weights[std::size_t(cover.firstWeight + k)], k == 0);
        }

        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const Cover &span = across.spans[std::size_t(x)];
            const float *weight = across.weights.data() + span.firstWeight;
            const float *from = sum + std::size_t(span.first) * std::size_t(levels);
            float red = 0, green = 0, blue = 0;
            for (int k = 0; k < span.count; ++k, from += levels) {
                red += weight[k] * from[layout.red];
                green += weight[k] * from[layout.green];
                blue += weight[k] * from[layout.blue];
            }
            out[x] = qRgb(rounded(red), rounded(green), rounded(blue));
        }
    }
    return result;
}

} // namespace AreaScale
