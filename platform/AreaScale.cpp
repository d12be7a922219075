#include "platform/AreaScale.h"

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

// Levels per pixel as stored: blue, green, red and an unused byte (RGB32);
// red, green, blue (RGB888); one grey level.
int levelsPerPixel(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
        return 4;
    case QImage::Format_RGB888:
        return 3;
    case QImage::Format_Grayscale8:
        return 1;
    default:
        return 0;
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
    const int levels = levelsPerPixel(image.format());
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
    std::vector<float> column(rowLevels);
    for (int y = 0; y < size.height(); ++y) {
        const Cover &cover = down.spans[std::size_t(y)];
        float *sum = column.data();
        for (int k = 0; k < cover.count; ++k) {
            const uchar *row = image.constScanLine(cover.first + k);
            addWeighted(sum, row, rowLevels, down.weights[std::size_t(cover.firstWeight + k)], k == 0);
        }

        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const Cover &span = across.spans[std::size_t(x)];
            const float *weight = across.weights.data() + span.firstWeight;
            const float *from = sum + std::size_t(span.first) * std::size_t(levels);
            float a = 0, b = 0, c = 0;
            for (int k = 0; k < span.count; ++k, from += levels) {
                a += weight[k] * from[0];
                if (levels > 1) {
                    b += weight[k] * from[1];
                    c += weight[k] * from[2];
                }
            }
            switch (levels) {
            case 4:
                out[x] = qRgb(rounded(c), rounded(b), rounded(a));
                break;
            case 3:
                out[x] = qRgb(rounded(a), rounded(b), rounded(c));
                break;
            default:
                out[x] = qRgb(rounded(a), rounded(a), rounded(a));
                break;
            }
        }
    }
    return result;
}

} // namespace AreaScale
