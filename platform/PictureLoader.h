// The picture loader: decodes a content picture chosen by its file name's
// extension (".jpg"/".jpeg" through libjpeg, ".bmp" through Qt) and reports the
// picture's natural size, taken from the file's header.
//
// Errors, raised as Error with these texts:
// - "Unknown picture file extension (.%s)" for an extension without a decoder
//   (tested before the file is opened);
// - "Cannot open file %s" with the built name when the file is missing;
// - "JPEG error #%d" with libjpeg's own message code for a damaged JPEG;
// - a clear message for a picture whose decoded size would pass 256 MiB.
// A JPEG shown smaller than its natural size is decoded with libjpeg's DCT
// scaling (N/8, the smallest N that still gives at least the wanted size), so
// `image` may be smaller than the natural size; callers draw it scaled.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

struct Picture
{
    QImage image;
    qint32 naturalWidth = 0;
    qint32 naturalHeight = 0;
};

namespace PictureLoader {

// Decodes the whole picture at its natural size.
Picture load(const QString &builtName);

// Reads the header, asks `atLeastFor(natural size)` for the smallest size the
// caller will draw, then decodes once at the cheapest scale that still gives
// at least that size on both sides. An empty or larger size decodes in full.
Picture load(const QString &builtName, const std::function<QSize(QSize natural)> &atLeastFor);

} // namespace PictureLoader
