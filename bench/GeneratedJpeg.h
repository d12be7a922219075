// A photograph-like JPEG written with libjpeg's own compressor, for the
// benchmarks: a smooth scene with fine noise, so that the entropy decoding
// costs about what it costs for a camera's picture. 4:2:0 at quality 90, as
// cameras write, baseline or progressive.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

inline bool writeGeneratedJpeg(const QString &path, int width, int height, bool progressive)
{
    FILE *file = fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);

    std::vector<unsigned char> row(size_t(width) * 3);
    quint32 noise = 2463534242u;
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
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
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    fclose(file);
    return true;
}
