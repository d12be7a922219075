// A photograph-like JPEG written with libjpeg's own compressor, for the
// benchmarks: a smooth scene with fine noise, so that the entropy decoding
// costs about what it costs for a camera's picture. 4:2:0 at quality 90, as
// cameras write, baseline or progressive.
#pragma once

#include "tests/support/JpegWriter.h"

#include <QString>
#include <QtGlobal>

#include <cmath>

inline bool writeGeneratedJpeg(const QString &path, int width, int height, bool progressive)
{
    quint32 noise = 2463534242u;
    return writeJpegByRows(path, width, height, 90, progressive, [&](int y, JSAMPLE *row) {
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const double scene
                = 0.5 + 0.25 * std::sin(x / 190.0) * std::cos(y / 230.0) + 0.2 * std::sin((x + y) / 37.0);
            const int grain = int(noise % 25) - 12;
            const auto channel = [&](double shade) {
                return static_cast<unsigned char>(qBound(0, int(255 * shade) + grain, 255));
            };
            row[size_t(x) * 3] = channel(scene);
            row[size_t(x) * 3 + 1] = channel(0.8 * scene + 0.1 * std::sin(y / 90.0));
            row[size_t(x) * 3 + 2] = channel(1.0 - scene);
        }
    });
}
