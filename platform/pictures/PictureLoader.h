// The picture loader: decodes a content picture chosen by its file name's
// extension, ignoring letter case (".jpg"/".jpeg" through libjpeg, ".bmp" and
// ".ico" through Qt's readers), and reports the picture's natural size, taken
// from the file's header.
//
// Errors, raised as Error with these texts:
// - "Unknown picture file extension (.%s)" for an extension without a decoder
//   (tested before the file is opened);
// - "Cannot open file %s" with the built name when the file is missing;
// - "Cannot open file %s" also for a file of any kind that exists but may not
//   be read;
// - "JPEG error #%d" with libjpeg's own message code for a damaged JPEG (the
//   file is named in Error::file() alone, not in the message);
// - "Picture %s is too large to show (%d x %d pixels)" when the image made
//   would pass maxDecodedBytes, or libjpeg would need more than its working
//   memory (a huge progressive file); refused before the pixels are allocated;
// - "Picture %s has too many progressive scans (more than %d)" for a JPEG
//   whose scans pass maxJpegScans;
// - "Cannot read picture %s (...)" for a bitmap or icon Qt cannot read.
// Every one of them names the picture's built name in Error::file(), for the
// log and the kiosk's status.
// A JPEG shown smaller than its natural size is decoded with libjpeg's DCT
// scaling (N/8, the smallest N that still gives at least the wanted size), so
// `image` may be smaller than the natural size; callers draw it scaled.
//
// Pictures with lost image data are errors, not partial pictures: a JPEG whose
// scan data runs out or is garbled fails with the warning's code in "JPEG
// error #%d" (JWRN_JPEG_EOF whenever the file ended early, whatever libjpeg
// met next), and an uncompressed bitmap shorter than its header says fails as
// unreadable. Harmless JPEG warnings (metadata, stray bytes) are ignored, and
// a JPEG missing only its end marker still shows.
// JPEG images are Format_RGB32 (grayscale and CMYK converted); bitmaps and
// icons keep the format Qt reads them in. Nothing is ever printed.
//
// A JPEG is turned upright by its EXIF orientation, as picture viewers do:
// `image` and the natural size are those of the upright picture (a photo
// stored sideways reports its width and height swapped), so every fit rule
// works on what the visitor sees.
//
// The map has a budget of its own (loadMap): it is the one picture shown at
// its natural size, so it is never scaled down, and is kept in a compact form.
#pragma once

#include "platform/errors/Error.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <functional>

struct Picture
{
    QImage image;
    qint32 naturalWidth = 0;
    qint32 naturalHeight = 0;
};

namespace PictureLoader {

// The largest decode accepted: width x height x 4 bytes of the image made.
constexpr qint64 maxDecodedBytes = qint64(256) << 20;
// Real progressive files have about ten scans; a crafted one with thousands
// would keep the decoder busy walking its coefficients once per scan.
constexpr int maxJpegScans = 100;

// The map's budget: at most this many pixels on either side, kept at 3 bytes
// a pixel (1 for a grayscale file), so 16384 x 16384 takes 768 MiB.
constexpr qint32 maxMapSide = 16384;
// libjpeg's working memory for a map: a progressive file keeps all its DCT
// coefficients while it is decoded.
constexpr long maxMapLibjpegMemory = 1024L << 20;

// Decodes the whole picture at its natural size.
Picture load(const QString &builtName);

// Decodes the map in full: a JPEG as Format_RGB888 (Format_Grayscale8 for a
// grayscale file) within the map's budget, raising mapTooLarge() above it;
// any other kind as load() does.
Picture loadMap(const QString &builtName);

// "Map %s is too large to show (%d x %d pixels; a map may have at most %d
// pixels on a side)".
Error mapTooLarge(const QString &builtName, qint64 width, qint64 height);

// Reads the header, asks `atLeastFor(natural size)` for the smallest size the
// caller will draw, then decodes once at the cheapest scale that still gives
// at least that size on both sides. An empty or larger size decodes in full.
Picture load(const QString &builtName, const std::function<QSize(QSize natural)> &atLeastFor);

// Raises what load raises before it reads any picture data, in the same
// order: the unknown extension, then the missing file. It decodes nothing.
void checkBeforeDecode(const QString &builtName);

// The EXIF orientation (1 to 8) that the payload of a JPEG's APP1 segment
// gives (the bytes after the segment's length, starting "Exif\0\0"), as the
// loader reads it: 1, the picture as stored, unless the TIFF data starts "II"
// or "MM" with 42 and its first IFD holds the orientation as one SHORT; 0 when
// the payload is no EXIF block at all (the loader then looks at the next APP1).
int exifOrientation(const unsigned char *app1, size_t size);
int exifOrientation(const QByteArray &app1);

} // namespace PictureLoader
