// A JPEG of any size written row by row with libjpeg, so that a test can make
// a map of many screens without holding its pixels: red grows from left to
// right, green from top to bottom, blue stays at 128.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

// The colour the picture has at (x, y).
inline QColor largeJpegColour(int x, int y, int width, int height)
{
    return QColor(int(qint64(x) * 255 / qMax(1, width - 1)), int(qint64(y) * 255 / qMax(1, height - 1)), 128);
}

// Writes the picture to `path`; false when the file cannot be written.
inline bool writeLargeJpeg(const QString &path, int width, int height)
{
    FILE *file = std::fopen(path.toLocal8Bit().constData(), "wb");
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
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            const QColor c = largeJpegColour(x, y, width, height);
            row[size_t(x) * 3] = JSAMPLE(c.red());
            row[size_t(x) * 3 + 1] = JSAMPLE(c.green());
            row[size_t(x) * 3 + 2] = JSAMPLE(c.blue());
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}
