// Writes a JPEG of any size row by row with libjpeg's own compressor, so that
// a test or a benchmark can make a picture of many screens without holding
// its pixels. The caller fills each row of RGB samples; the tests' and the
// benchmarks' generated pictures are all written through here.
#pragma once

#include <QFile>
#include <QString>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

// `fillRow(y, row)` fills row `y` (`width` RGB triples). 4:2:0 at `quality`,
// baseline or progressive. False when the file cannot be written.
template<typename FillRow>
inline bool writeJpegByRows(const QString &path, int width, int height, int quality, bool progressive,
                            FillRow fillRow)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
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
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        fillRow(int(cinfo.next_scanline), row.data());
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}
