// Small helpers shared by the tests: readable geometry in failure messages,
// and picture files made in memory for tours written by a test.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>

#include <string>

// "WxH at (X,Y)", so a failed geometry comparison reads like the layout tables.
inline std::string describe(const QRect &r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at (" + std::to_string(r.x())
        + "," + std::to_string(r.y()) + ")";
}

// The bytes of a one-colour picture of `size` in `format` ("JPEG" or "BMP").
inline QByteArray encodedPicture(QSize size, const char *format, QColor color = QColor(40, 90, 160))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
