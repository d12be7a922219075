#include "platform/PictureLoader.h"

#include "platform/ContentFolder.h"
#include "platform/Error.h"

#include <QFile>
#include <QImageReader>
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
                     .arg(height));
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
    unsigned char *pixels; // malloc'ed; owned by the job until handed to the QImage
    size_t stride;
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
    job->cinfo.mem->max_memory_to_use = kMaxLibjpegMemory;
    job->progress.progress_monitor = jpegProgress;
    job->cinfo.progress = &job->progress;
    jpeg_stdio_src(&job->cinfo, job->file);
    jpeg_read_header(&job->cinfo, TRUE);
    return JpegOutcome::Ok;
}

// Chooses the scale for `wantWidth` x `wantHeight` (none when either is 0),
// then decodes into job->pixels as 0xffRRGGBB words.
JpegOutcome jpegDecode(JpegJob *job, JDIMENSION wantWidth, JDIMENSION wantHeight)
{
    if (setjmp(job->err.jump))
        return job->err.outcome;

    j_decompress_ptr cinfo = &job->cinfo;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
#else
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_XRGB;
#endif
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
    if (exceedsDecodeLimit(cinfo->output_width, cinfo->output_height))
        return JpegOutcome::TooLarge;

    job->stride = size_t(cinfo->output_width) * 4;
    job->pixels = static_cast<unsigned char *>(malloc(job->stride * cinfo->output_height));
    if (!job->pixels)
        return JpegOutcome::OutOfMemory;

    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 4)
        return JpegOutcome::LibjpegError; // not reached: both colour spaces have four
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = job->pixels + size_t(cinfo->output_scanline) * job->stride;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    // Every row is decoded; what may follow (the end marker, trailing bytes)
    // holds no picture, so a file cut just after its last scan still shows.
    jpeg_abort_decompress(cinfo);

    if (cmyk) {
        // Photoshop and everything after it write Adobe CMYK inverted (255 is no ink).
        const bool inverted = cinfo->saw_Adobe_marker;
        for (JDIMENSION y = 0; y < cinfo->output_height; ++y) {
            unsigned char *p = job->pixels + size_t(y) * job->stride;
            for (JDIMENSION x = 0; x < cinfo->output_width; ++x, p += 4) {
                unsigned int c = p[0], m = p[1], ye = p[2], k = p[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    ye = 255 - ye;
                    k = 255 - k;
                }
                const uint32_t rgb
                    = 0xff000000u | ((c * k / 255) << 16) | ((m * k / 255) << 8) | (ye * k / 255);
                memcpy(p, &rgb, 4);
            }
        }
    }
    return JpegOutcome::Ok;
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
    }
    JpegJobRelease(const JpegJobRelease &) = delete;
    JpegJobRelease &operator=(const JpegJobRelease &) = delete;

private:
    JpegJob &m_job;
};

Error jpegError(const QString &builtName, const JpegJob &job, JpegOutcome outcome)
{
    switch (outcome) {
    case JpegOutcome::TooManyScans:
        return Error(QStringLiteral("Picture %1 has too many progressive scans (more than %2)")
                         .arg(builtName)
                         .arg(kMaxScans));
    case JpegOutcome::TooLarge:
        return tooLarge(builtName, job.cinfo.output_width, job.cinfo.output_height);
    case JpegOutcome::OutOfMemory:
        return Error(QStringLiteral("Not enough memory to show picture %1 (%2 x %3 pixels)")
                         .arg(builtName)
                         .arg(job.cinfo.output_width)
                         .arg(job.cinfo.output_height));
    case JpegOutcome::Ok:
    case JpegOutcome::LibjpegError:
        break;
    }
    if (job.err.pub.msg_code == JERR_NO_BACKING_STORE)
        return tooLarge(builtName, job.cinfo.image_width, job.cinfo.image_height);
    return Error(QStringLiteral("JPEG error #%1").arg(job.err.pub.msg_code));
}

void releasePixels(void *pixels)
{
    free(pixels);
}

Picture loadJpeg(const QString &builtName, const QString &path, const std::function<QSize(QSize)> &atLeastFor)
{
    JpegJob job;
    memset(&job, 0, sizeof job);
    JpegJobRelease release(job);

    job.file = fopen(QFile::encodeName(path).constData(), "rbe");
    if (!job.file)
        throw Error::cannotOpenFile(builtName);

    JpegOutcome outcome = jpegReadHeader(&job);
    if (outcome != JpegOutcome::Ok)
        throw jpegError(builtName, job, outcome);

    Picture picture;
    picture.naturalWidth = qint32(job.cinfo.image_width);
    picture.naturalHeight = qint32(job.cinfo.image_height);

    QSize want;
    if (atLeastFor)
        want = atLeastFor(QSize(picture.naturalWidth, picture.naturalHeight));
    if (want.isEmpty())
        want = QSize(0, 0);

    outcome = jpegDecode(&job, JDIMENSION(want.width()), JDIMENSION(want.height()));
    if (outcome != JpegOutcome::Ok)
        throw jpegError(builtName, job, outcome);

    picture.image = QImage(job.pixels, int(job.cinfo.output_width), int(job.cinfo.output_height),
                           qsizetype(job.stride), QImage::Format_RGB32, releasePixels, job.pixels);
    if (picture.image.isNull())
        throw Error(QStringLiteral("Not enough memory to show picture %1").arg(builtName));
    job.pixels = nullptr; // the image owns them now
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
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    // Our own bound is checked first; Qt's must not refuse what ours allows.
    reader.setAllocationLimit(int(PictureLoader::maxDecodedBytes >> 20) + 64);

    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        if (reader.error() == QImageReader::FileNotFoundError)
            throw Error::cannotOpenFile(builtName);
        throw Error(QStringLiteral("Cannot read picture %1 (not a valid %2 file)")
                        .arg(builtName, QString::fromLatin1(format).toUpper()));
    }
    if (exceedsDecodeLimit(quint64(size.width()), quint64(size.height())))
        throw tooLarge(builtName, quint64(size.width()), quint64(size.height()));

    if (qstrcmp(format, "bmp") == 0 && bitmapRowsMissing(path))
        throw Error(
            QStringLiteral("Cannot read picture %1 (the file ends before its last row)").arg(builtName));

    Picture picture;
    if (!reader.read(&picture.image)) {
        if (reader.error() == QImageReader::FileNotFoundError)
            throw Error::cannotOpenFile(builtName);
        throw Error(QStringLiteral("Cannot read picture %1 (%2)").arg(builtName, reader.errorString()));
    }
    picture.naturalWidth = size.width();
    picture.naturalHeight = size.height();
    return picture;
}

} // namespace

namespace PictureLoader {

Picture load(const QString &builtName)
{
    return load(builtName, std::function<QSize(QSize)>());
}

Picture load(const QString &builtName, const std::function<QSize(QSize natural)> &atLeastFor)
{
    const QString extension = extensionOf(builtName);
    const Decoder decoder = decoderFor(extension);
    if (decoder == Decoder::None)
        throw Error(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));

    const QString path = ContentFolder::resolve(builtName);
    switch (decoder) {
    case Decoder::Jpeg:
        return loadJpeg(builtName, path, atLeastFor);
    case Decoder::Bitmap:
        return loadWithQt(builtName, path, "bmp");
    case Decoder::Icon:
        return loadWithQt(builtName, path, "ico");
    case Decoder::None:
        break;
    }
    throw Error(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
}

void checkBeforeDecode(const QString &builtName)
{
    const QString extension = extensionOf(builtName);
    if (decoderFor(extension) == Decoder::None)
        throw Error(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
    ContentFolder::resolve(builtName);
}

} // namespace PictureLoader
