#include "platform/pictures/PictureLoader.h"

#include "platform/content/ContentFolder.h"
#include "platform/errors/Error.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <QtEndian>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs FILE and size_t declared before it, and jerror.h needs the
// configuration jpeglib.h brings in.
#include <jpeglib.h>

#include <jerror.h>

namespace {

enum class Decoder { None, Jpeg, Bitmap, Icon };

// The extension is what follows the last dot of the last name component, so
// "Images\" and "Images\sub.d\plain" have none.
QString extensionOf(const QString &builtName)
{
    const qsizetype separator = qMax(builtName.lastIndexOf(u'\\'), builtName.lastIndexOf(u'/'));
    const qsizetype dot = builtName.lastIndexOf(u'.');
    if (dot < 0 || dot < separator)
        return QString();
    return builtName.mid(dot + 1);
}

Decoder decoderFor(const QString &extension)
{
    if (extension.compare(u"jpg", Qt::CaseInsensitive) == 0
        || extension.compare(u"jpeg", Qt::CaseInsensitive) == 0)
        return Decoder::Jpeg;
    if (extension.compare(u"bmp", Qt::CaseInsensitive) == 0)
        return Decoder::Bitmap;
    if (extension.compare(u"ico", Qt::CaseInsensitive) == 0)
        return Decoder::Icon;
    return Decoder::None;
}

bool exceedsDecodeLimit(quint64 width, quint64 height)
{
    return width * height * 4 > quint64(PictureLoader::maxDecodedBytes);
}

Error tooLarge(const QString &builtName, quint64 width, quint64 height)
{
    return Error(QStringLiteral("Picture %1 is too large to show (%2 x %3 pixels)")
                     .arg(builtName)
                     .arg(width)
                     .arg(height),
                 builtName);
}

Error unknownExtension(const QString &builtName, const QString &extension)
{
    return Error(QStringLiteral("Unknown picture file extension (.%1)").arg(extension), builtName);
}

// JPEG. libjpeg reports a fatal error by calling error_exit, which must not return.
// It leaves through longjmp back into the C-style step that called libjpeg.
// Nothing between that setjmp and the longjmp may own a resource with a
// destructor, so every step works on the plain JpegJob below, and the C++
// caller releases the job (decoder, file, pixel buffer) on every path.

// Progressive files of real pictures have about ten scans; a file with
// hundreds makes libjpeg walk the whole coefficient buffer once per scan.
constexpr int kMaxScans = PictureLoader::maxJpegScans;
// libjpeg's own working memory: a progressive file keeps all its coefficients,
// two bytes per sample at the natural size. Beyond this it fails with
// JERR_NO_BACKING_STORE, reported as a picture too large.
constexpr long kMaxLibjpegMemory = 512L << 20;

enum class JpegOutcome { Ok, LibjpegError, TooManyScans, TooLarge, OutOfMemory };

struct JpegErrorManager
{
    jpeg_error_mgr pub; // first, so that cinfo->err points to the whole manager
    jmp_buf jump;
    JpegOutcome outcome;
    bool fileEnded; // the source reached the end of the file without an end marker
};

struct JpegJob
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    jpeg_progress_mgr progress;
    FILE *file;
    long maxMemory; // libjpeg's working memory
    int compact; // 3 bytes a pixel (1 for grayscale) instead of 4
    unsigned char *pixels; // malloc'ed; owned by the job until handed to the QImage
    unsigned char *cmykRow; // malloc'ed; one CMYK row of a compact decode
    size_t stride;
    int bytesPerPixel;
};

// Warnings that mean part of the picture is missing or garbled. A museum would
// rather see the error than a visitor see a half-grey picture, so these stop
// the decode like errors, with the warning's own code. Warnings about
// metadata, stray bytes between markers or an odd but complete progression
// leave the picture intact and are ignored, as every viewer does.
bool losesImageData(int code)
{
    switch (code) {
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        return true;
    default:
        return false;
    }
}

// A failure after the file ended early is reported as JWRN_JPEG_EOF
// ("Premature end of JPEG file"), the cause, not as what libjpeg tripped on
// next (missing scan data, a scan never started).
[[noreturn]] void jpegErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<JpegErrorManager *>(cinfo->err);
    if (err->outcome == JpegOutcome::Ok)
        err->outcome = JpegOutcome::LibjpegError;
    if (err->outcome == JpegOutcome::LibjpegError && err->fileEnded)
        err->pub.msg_code = JWRN_JPEG_EOF;
    longjmp(err->jump, 1);
}

// The end of the file on its own loses nothing: the decoder reads ahead, so a
// file whose last scan is complete and only the end marker is missing warns
// too. Missing data shows up as JWRN_HIT_MARKER when the decoder needs it.
void jpegEmitMessage(j_common_ptr cinfo, int msgLevel)
{
    if (msgLevel >= 0)
        return; // trace messages
    if (cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegErrorManager *>(cinfo->err)->fileEnded = true;
    else if (losesImageData(cinfo->err->msg_code))
        jpegErrorExit(cinfo);
    ++cinfo->err->num_warnings;
}

void jpegOutputMessage(j_common_ptr)
{ }

void jpegProgress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        reinterpret_cast<JpegErrorManager *>(cinfo->err)->outcome = JpegOutcome::TooManyScans;
        longjmp(reinterpret_cast<JpegErrorManager *>(cinfo->err)->jump, 1);
    }
}

// Creates the decoder on job->file and reads the header.
JpegOutcome jpegReadHeader(JpegJob *job)
{
    job->cinfo.err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = jpegErrorExit;
    job->err.pub.emit_message = jpegEmitMessage;
    job->err.pub.output_message = jpegOutputMessage;
    job->err.outcome = JpegOutcome::Ok;
    job->err.fileEnded = false;
    if (setjmp(job->err.jump))
        return job->err.outcome;

    jpeg_create_decompress(&job->cinfo);
    job->cinfo.mem->max_memory_to_use = job->maxMemory;
    job->progress.progress_monitor = jpegProgress;
    job->cinfo.progress = &job->progress;
    jpeg_stdio_src(&job->cinfo, job->file);
    // The EXIF block, for the orientation the camera recorded.
    jpeg_save_markers(&job->cinfo, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&job->cinfo, TRUE);
    return JpegOutcome::Ok;
}

// Converts one row of CMYK samples to 0xffRRGGBB words (`to` 4 bytes a
// pixel) or to R, G, B bytes (`to` 3 bytes a pixel).
void cmykToRgb(const unsigned char *from, unsigned char *to, JDIMENSION width, int toBytes, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, from += 4, to += toBytes) {
        unsigned int c = from[0], m = from[1], ye = from[2], k = from[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            ye = 255 - ye;
            k = 255 - k;
        }
        const unsigned int r = c * k / 255, g = m * k / 255, b = ye * k / 255;
        if (toBytes == 3) {
            to[0] = static_cast<unsigned char>(r);
            to[1] = static_cast<unsigned char>(g);
            to[2] = static_cast<unsigned char>(b);
        } else {
            const uint32_t rgb = 0xff000000u | (r << 16) | (g << 8) | b;
            memcpy(to, &rgb, 4);
        }
    }
}

// Chooses the scale for `wantWidth` x `wantHeight` (none when either is 0),
// then decodes into job->pixels: 0xffRRGGBB words, or in the compact form
// R, G, B bytes (one gray byte for a grayscale file).
JpegOutcome jpegDecode(JpegJob *job, JDIMENSION wantWidth, JDIMENSION wantHeight, quint64 maxBytes)
{
    if (setjmp(job->err.jump))
        return job->err.outcome;

    j_decompress_ptr cinfo = &job->cinfo;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    if (cmyk) {
        cinfo->out_color_space = JCS_CMYK;
        job->bytesPerPixel = job->compact ? 3 : 4;
    } else if (job->compact) {
        const bool gray = cinfo->jpeg_color_space == JCS_GRAYSCALE;
        cinfo->out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
        job->bytesPerPixel = gray ? 1 : 3;
    } else {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        cinfo->out_color_space = JCS_EXT_BGRX;
#else
        cinfo->out_color_space = JCS_EXT_XRGB;
#endif
        job->bytesPerPixel = 4;
    }
    cinfo->scale_num = 8;
    cinfo->scale_denom = 8;
    if (wantWidth > 0 && wantHeight > 0) {
        for (unsigned int n = 1; n <= 8; ++n) {
            cinfo->scale_num = n;
            jpeg_calc_output_dimensions(cinfo);
            if (cinfo->output_width >= wantWidth && cinfo->output_height >= wantHeight)
                break;
        }
    }
    jpeg_calc_output_dimensions(cinfo);
    if (quint64(cinfo->output_width) * cinfo->output_height * unsigned(job->bytesPerPixel) > maxBytes)
        return JpegOutcome::TooLarge;

    // Rows of a QImage start on 4-byte boundaries.
    job->stride = (size_t(cinfo->output_width) * size_t(job->bytesPerPixel) + 3) & ~size_t(3);
    job->pixels = static_cast<unsigned char *>(malloc(job->stride * cinfo->output_height));
    if (!job->pixels)
        return JpegOutcome::OutOfMemory;
    const bool cmykRows = cmyk && job->compact;
    if (cmykRows) {
        job->cmykRow = static_cast<unsigned char *>(malloc(size_t(cinfo->output_width) * 4));
        if (!job->cmykRow)
            return JpegOutcome::OutOfMemory;
    }

    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != (cmyk ? 4 : job->bytesPerPixel))
        return JpegOutcome::LibjpegError; // not reached: libjpeg gives what was asked
    // Photoshop and everything after it write Adobe CMYK inverted (255 is no ink).
    const bool inverted = cinfo->saw_Adobe_marker;
    while (cinfo->output_scanline < cinfo->output_height) {
        unsigned char *out = job->pixels + size_t(cinfo->output_scanline) * job->stride;
        JSAMPROW row = cmykRows ? job->cmykRow : out;
        jpeg_read_scanlines(cinfo, &row, 1);
        if (cmyk)
            cmykToRgb(row, out, cinfo->output_width, job->bytesPerPixel, inverted);
    }
    // Every row is decoded; what may follow (the end marker, trailing bytes)
    // holds no picture, so a file cut just after its last scan still shows.
    jpeg_abort_decompress(cinfo);
    return JpegOutcome::Ok;
}

// The EXIF orientation (1 to 8) of the decoder's saved APP1 markers: that of
// the first EXIF block; 1, the picture as stored, when there is none.
int exifOrientation(const jpeg_decompress_struct &cinfo)
{
    for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1)
            continue;
        if (const int orientation = PictureLoader::exifOrientation(marker->data, marker->data_length))
            return orientation;
    }
    return 1;
}

// Orientations 5 to 8 are stored lying on their side.
bool swapsSides(int orientation)
{
    return orientation >= 5;
}

// The stored picture turned upright for its EXIF orientation.
QImage upright(const QImage &stored, int orientation)
{
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.transformed(QTransform().rotate(180));
    case 4:
        return stored.mirrored(false, true);
    case 5: // mirrored along the top-left to bottom-right diagonal
        return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return stored.transformed(QTransform().rotate(90));
    case 7: // mirrored along the other diagonal
        return stored.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return stored.transformed(QTransform().rotate(270));
    default:
        return stored;
    }
}

// Releases whatever the job holds when the load ends, by return or by throw.
class JpegJobRelease
{
public:
    explicit JpegJobRelease(JpegJob &job) : m_job(job) { }
    ~JpegJobRelease()
    {
        jpeg_destroy_decompress(&m_job.cinfo); // safe on a decoder never created
        if (m_job.file)
            fclose(m_job.file);
        free(m_job.pixels);
        free(m_job.cmykRow);
    }
    JpegJobRelease(const JpegJobRelease &) = delete;
    JpegJobRelease &operator=(const JpegJobRelease &) = delete;

private:
    JpegJob &m_job;
};

Error jpegError(const QString &builtName, const JpegJob &job, JpegOutcome outcome)
{
    const bool map = job.compact != 0;
    switch (outcome) {
    case JpegOutcome::TooManyScans:
        return Error(QStringLiteral("Picture %1 has too many progressive scans (more than %2)")
                         .arg(builtName)
                         .arg(kMaxScans),
                     builtName);
    case JpegOutcome::TooLarge:
        if (map)
            return PictureLoader::mapTooLarge(builtName, job.cinfo.image_width, job.cinfo.image_height);
        return tooLarge(builtName, job.cinfo.output_width, job.cinfo.output_height);
    case JpegOutcome::OutOfMemory:
        return Error(QStringLiteral("Not enough memory to show picture %1 (%2 x %3 pixels)")
                         .arg(builtName)
                         .arg(job.cinfo.output_width)
                         .arg(job.cinfo.output_height),
                     builtName);
    case JpegOutcome::Ok:
    case JpegOutcome::LibjpegError:
        break;
    }
    if (job.err.pub.msg_code == JERR_NO_BACKING_STORE) {
        if (map)
            return PictureLoader::mapTooLarge(builtName, job.cinfo.image_width, job.cinfo.image_height);
        return tooLarge(builtName, job.cinfo.image_width, job.cinfo.image_height);
    }
    return Error(QStringLiteral("JPEG error #%1").arg(job.err.pub.msg_code), builtName);
}

void releasePixels(void *pixels)
{
    free(pixels);
}

struct JpegTarget
{
    bool compact = false;
    quint64 maxBytes = quint64(PictureLoader::maxDecodedBytes);
    long maxMemory = kMaxLibjpegMemory;
    qint32 maxSide = 0; // 0: no limit of its own
};

Picture loadJpeg(const QString &builtName, const QString &path, const std::function<QSize(QSize)> &atLeastFor,
                 const JpegTarget &target)
{
    JpegJob job;
    memset(&job, 0, sizeof job);
    JpegJobRelease release(job);
    job.maxMemory = target.maxMemory;
    job.compact = target.compact ? 1 : 0;

    job.file = fopen(QFile::encodeName(path).constData(), "rbe");
    if (!job.file)
        throw Error::cannotOpenFile(builtName);

    JpegOutcome outcome = jpegReadHeader(&job);
    if (outcome != JpegOutcome::Ok)
        throw jpegError(builtName, job, outcome);

    const int orientation = exifOrientation(job.cinfo);
    const bool swapped = swapsSides(orientation);
    const qint32 storedWidth = qint32(job.cinfo.image_width);
    const qint32 storedHeight = qint32(job.cinfo.image_height);
    if (target.maxSide > 0 && (storedWidth > target.maxSide || storedHeight > target.maxSide))
        throw PictureLoader::mapTooLarge(builtName, swapped ? storedHeight : storedWidth,
                                         swapped ? storedWidth : storedHeight);

    Picture picture;
    picture.naturalWidth = swapped ? storedHeight : storedWidth;
    picture.naturalHeight = swapped ? storedWidth : storedHeight;

    QSize want;
    if (atLeastFor)
        want = atLeastFor(QSize(picture.naturalWidth, picture.naturalHeight));
    if (want.isEmpty())
        want = QSize(0, 0);
    if (swapped)
        want.transpose();

    outcome = jpegDecode(&job, JDIMENSION(want.width()), JDIMENSION(want.height()), target.maxBytes);
    if (outcome != JpegOutcome::Ok)
        throw jpegError(builtName, job, outcome);

    QImage::Format format = QImage::Format_RGB32;
    if (job.bytesPerPixel == 3)
        format = QImage::Format_RGB888;
    else if (job.bytesPerPixel == 1)
        format = QImage::Format_Grayscale8;
    QImage stored(job.pixels, int(job.cinfo.output_width), int(job.cinfo.output_height),
                  qsizetype(job.stride), format, releasePixels, job.pixels);
    if (stored.isNull())
        throw Error(QStringLiteral("Not enough memory to show picture %1").arg(builtName), builtName);
    job.pixels = nullptr; // the image owns them now
    picture.image = upright(stored, orientation);
    if (picture.image.isNull())
        throw Error(QStringLiteral("Not enough memory to show picture %1").arg(builtName), builtName);
    return picture;
}

// Windows bitmaps and icons, through Qt's own readers.

quint32 littleEndianAt(const QByteArray &bytes, int offset, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

// Qt reads a bitmap whose pixel rows stop early as a whole picture with the
// missing rows black. For an uncompressed bitmap the header says how long the
// file must be, so such a file is refused like a truncated JPEG.
bool bitmapRowsMissing(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false; // the reader reports it
    const QByteArray header = file.read(34);
    if (header.size() < 26 || !header.startsWith("BM"))
        return false;
    const quint64 pixelsAt = littleEndianAt(header, 10, 4);
    const quint32 infoSize = littleEndianAt(header, 14, 4);
    quint64 width = 0, height = 0, bitsPerPixel = 0;
    if (infoSize == 12) { // OS/2 BITMAPCOREHEADER
        width = littleEndianAt(header, 18, 2);
        height = littleEndianAt(header, 20, 2);
        bitsPerPixel = littleEndianAt(header, 24, 2);
    } else if (infoSize >= 40 && header.size() >= 34) {
        const quint32 compression = littleEndianAt(header, 30, 4);
        if (compression != 0 && compression != 3 && compression != 6)
            return false; // run-length and embedded formats have no fixed length
        width = qAbs(qint64(qint32(littleEndianAt(header, 18, 4))));
        height = qAbs(qint64(qint32(littleEndianAt(header, 22, 4))));
        bitsPerPixel = littleEndianAt(header, 28, 2);
    } else {
        return false;
    }
    const quint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    return quint64(file.size()) < pixelsAt + rowBytes * height;
}
Picture loadWithQt(const QString &builtName, const QString &path, const char *format)
{
    // A file that is missing or may not be read is one that cannot be opened,
    // whatever its kind; the reader would call it an invalid picture.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error::cannotOpenFile(builtName);
    file.close();
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    // Our own bound is checked first; Qt's must not refuse what ours allows.
    reader.setAllocationLimit(int(PictureLoader::maxDecodedBytes >> 20) + 64);

    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        if (reader.error() == QImageReader::FileNotFoundError)
            throw Error::cannotOpenFile(builtName);
        throw Error(QStringLiteral("Cannot read picture %1 (not a valid %2 file)")
                        .arg(builtName, QString::fromLatin1(format).toUpper()),
                    builtName);
    }
    if (exceedsDecodeLimit(quint64(size.width()), quint64(size.height())))
        throw tooLarge(builtName, quint64(size.width()), quint64(size.height()));

    if (qstrcmp(format, "bmp") == 0 && bitmapRowsMissing(path))
        throw Error(
            QStringLiteral("Cannot read picture %1 (the file ends before its last row)").arg(builtName),
            builtName);

    Picture picture;
    if (!reader.read(&picture.image)) {
        if (reader.error() == QImageReader::FileNotFoundError)
            throw Error::cannotOpenFile(builtName);
        throw Error(QStringLiteral("Cannot read picture %1 (%2)").arg(builtName, reader.errorString()),
                    builtName);
    }
    picture.naturalWidth = size.width();
    picture.naturalHeight = size.height();
    return picture;
}

} // namespace

namespace PictureLoader {

int exifOrientation(const unsigned char *app1, size_t size)
{
    if (size < 14 || memcmp(app1, "Exif\0\0", 6) != 0)
        return 0;
    const unsigned char *tiff = app1 + 6;
    size -= 6;
    bool little = false;
    if (memcmp(tiff, "II", 2) == 0)
        little = true;
    else if (memcmp(tiff, "MM", 2) != 0)
        return 1;
    const auto u16 = [&](size_t at) -> unsigned {
        return little ? unsigned(tiff[at] | (tiff[at + 1] << 8)) : unsigned((tiff[at] << 8) | tiff[at + 1]);
    };
    const auto u32 = [&](size_t at) -> quint32 {
        return little ? quint32(u16(at)) | (quint32(u16(at + 2)) << 16)
                      : (quint32(u16(at)) << 16) | quint32(u16(at + 2));
    };
    if (u16(2) != 42)
        return 1;
    const quint32 ifd = u32(4);
    if (ifd > size || size - ifd < 2)
        return 1;
    const unsigned entries = u16(ifd);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t entry = size_t(ifd) + 2 + size_t(i) * 12;
        if (entry + 12 > size)
            return 1;
        // Tag 0x0112, type SHORT, one value, stored in the entry itself.
        if (u16(entry) == 0x0112) {
            const unsigned value = u16(entry + 2) == 3 ? u16(entry + 8) : 1;
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}

int exifOrientation(const QByteArray &app1)
{
    return exifOrientation(reinterpret_cast<const unsigned char *>(app1.constData()), size_t(app1.size()));
}

Picture load(const QString &builtName)
{
    return load(builtName, std::function<QSize(QSize)>());
}

Picture load(const QString &builtName, const std::function<QSize(QSize natural)> &atLeastFor)
{
    const QString extension = extensionOf(builtName);
    const Decoder decoder = decoderFor(extension);
    if (decoder == Decoder::None)
        throw unknownExtension(builtName, extension);

    const QString path = ContentFolder::resolve(builtName);
    switch (decoder) {
    case Decoder::Jpeg:
        return loadJpeg(builtName, path, atLeastFor, JpegTarget());
    case Decoder::Bitmap:
        return loadWithQt(builtName, path, "bmp");
    case Decoder::Icon:
        return loadWithQt(builtName, path, "ico");
    case Decoder::None:
        break;
    }
    throw unknownExtension(builtName, extension);
}

void checkBeforeDecode(const QString &builtName)
{
    const QString extension = extensionOf(builtName);
    if (decoderFor(extension) == Decoder::None)
        throw unknownExtension(builtName, extension);
    ContentFolder::resolve(builtName);
}

Picture loadMap(const QString &builtName)
{
    const QString extension = extensionOf(builtName);
    if (decoderFor(extension) != Decoder::Jpeg)
        return load(builtName);
    JpegTarget target;
    target.compact = true;
    target.maxSide = maxMapSide;
    target.maxBytes = quint64(maxMapSide) * quint64(maxMapSide) * 3;
    target.maxMemory = maxMapLibjpegMemory;
    return loadJpeg(builtName, ContentFolder::resolve(builtName), std::function<QSize(QSize)>(), target);
}

Error mapTooLarge(const QString &builtName, qint64 width, qint64 height)
{
    return Error(
        QStringLiteral("Map %1 is too large to show (%2 x %3 pixels; a map may have at most %4 pixels "
                       "on a side)")
            .arg(builtName)
            .arg(width)
            .arg(height)
            .arg(maxMapSide),
        builtName);
}

} // namespace PictureLoader
