// A JPEG of any size written row by row with libjpeg, so that a test can make
// a map of many screens without holding its pixels: red grows from left to
// right, green from top to bottom, blue stays at 128.
#pragma once

#include "tests/support/JpegWriter.h"

#include <QColor>
#include <QString>

// The colour the picture has at (x, y).
inline QColor largeJpegColour(int x, int y, int width, int height)
{
    return QColor(int(qint64(x) * 255 / qMax(1, width - 1)), int(qint64(y) * 255 / qMax(1, height - 1)), 128);
}

// Writes the picture to `path`; false when the file cannot be written.
inline bool writeLargeJpeg(const QString &path, int width, int height)
{
    return writeJpegByRows(path, width, height, 85, false, [&](int y, JSAMPLE *row) {
        for (int x = 0; x < width; ++x) {
            const QColor c = largeJpegColour(x, y, width, height);
            row[size_t(x) * 3] = JSAMPLE(c.red());
            row[size_t(x) * 3 + 1] = JSAMPLE(c.green());
            row[size_t(x) * 3 + 2] = JSAMPLE(c.blue());
        }
    });
}
