// Small helpers shared by the tests: readable geometry in failure messages,
// picture files made in memory for tours written by a test, and text in the
// encodings authors save it in, converted by the system's iconv.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <iconv.h>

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

// `text` converted by iconv to `encoding` ("UTF-16" writes a byte-order mark,
// as Notepad's "Unicode" does; "CP1251"; "UTF-8"). Empty when iconv fails.
inline QByteArray iconvEncoded(const QString &text, const char *encoding)
{
    const QByteArray in = text.toUtf8();
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == iconv_t(-1))
        return QByteArray();
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char *inPtr = const_cast<char *>(in.constData());
    char *outPtr = out.data();
    size_t inLeft = size_t(in.size());
    size_t outLeft = size_t(out.size());
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == size_t(-1))
        return QByteArray();
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}
