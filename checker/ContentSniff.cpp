/*
 * Tells what a picture, sound or text file really holds from its bytes, and reads a few facts out
 * of it: JPEG orientation, audio length, bit rates, text encoding. The functions share no state
 * and work on bytes the caller has already loaded. File-local helpers do the integer and
 * magic-number reading, and frameAt decodes one MPEG header for mpegFacts to walk by. The
 * AudioFormat from audioFormat selects the branch in statedAudioLengthMs, and trueText decodes by
 * the verdict of textEncoding. Unrecognised input ends in an Unknown value, a -1 or default facts;
 * text falls back to Windows-1251.
 */
#include "checker/ContentSniff.h"

#include "platform/pictures/PictureLoader.h"
#include "platform/text/TextCodec.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// Builds the value from the last byte down, so 44 AC 00 00 gives 0xAC44, 44100. The caller must
// have checked that at + size lies within the data, and size may be at most 4.
quint32 le(const QByteArray &b, qsizetype at, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

// Same precondition as le, most significant byte first: 00 10 gives 16.
quint32 be(const QByteArray &b, qsizetype at, int size)
{
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

quint64 le64(const QByteArray &b, qsizetype at)
{
    return quint64(le(b, at, 4)) | (quint64(le(b, at + 4, 4)) << 32);
}

// False when the data ends before the magic does, so callers need no size check of their own. The
// magic ends at its first zero byte, so signatures containing zeros have to be compared byte by
// byte.
bool has(const QByteArray &b, qsizetype at, const char *magic)
{
    const qsizetype n = qsizetype(qstrlen(magic));
    return b.size() >= at + n && b.mid(at, n) == QByteArray(magic, n);
}

struct FrameHeader
{
    bool valid = false;
    int version = 0; // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
    int layer = 0;
    int bitrateIndex = 0;
    int kbps = 0;
    int rate = 0;
    bool mono = false;
    // Bytes from this header to the next one, the header's own four included.
    qsizetype length = 0;
};

// Decodes the four header bytes at the given place. Anything that cannot be a frame, or too little
// data, returns with valid still false, which is how the walk in mpegFacts ends.
FrameHeader frameAt(const QByteArray &b, qsizetype at)
{
    FrameHeader h;
    if (at < 0 || b.size() < at + 4)
        return h;
    const quint32 word = be(b, at, 4);
    // The top eleven bits are the sync pattern and must all be set.
    if ((word & 0xffe00000u) != 0xffe00000u)
        return h;
    const int versionBits = (word >> 19) & 3;
    const int layerBits = (word >> 17) & 3;
    const int bitrateIndex = (word >> 12) & 15;
    const int rateIndex = (word >> 10) & 3;
    // Version 1, layer 0 and rate index 3 are reserved, and bit rate index 15 is forbidden. Index
    // 0 means a free bit rate, from which no frame length can be worked out.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return h;
    static const int rates[3] = { 44100, 48000, 32000 };
    static const int v1l3[16] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static const int v1l2[16] = { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0 };
    static const int v1l1[16] = { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0 };
    static const int v2l1[16] = { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0 };
    static const int v2l23[16] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 };
    // The rate table holds the MPEG-1 values; MPEG-2 halves them and MPEG-2.5 quarters them, so
    // 44100 becomes 22050 or 11025.
    h.version = versionBits == 3 ? 1 : (versionBits == 2 ? 2 : 25);
    // The layer bits count backwards: 3 is Layer I, 1 is Layer III.
    h.layer = 4 - layerBits;
    h.bitrateIndex = bitrateIndex;
    h.rate = rates[rateIndex] / (h.version == 1 ? 1 : (h.version == 2 ? 2 : 4));
    h.mono = ((word >> 6) & 3) == 3;
    const int padding = (word >> 9) & 1;
    int kbps = 0;
    if (h.version == 1)
        kbps = h.layer == 1 ? v1l1[bitrateIndex] : (h.layer == 2 ? v1l2[bitrateIndex] : v1l3[bitrateIndex]);
    else
        kbps = h.layer == 1 ? v2l1[bitrateIndex] : v2l23[bitrateIndex];
    if (h.layer == 1)
        h.length = (12 * kbps * 1000 / h.rate + padding) * 4;
    else if (h.layer == 3 && h.version != 1)
        h.length = 72 * kbps * 1000 / h.rate + padding;
    else
        h.length = 144 * kbps * 1000 / h.rate + padding;
    h.kbps = kbps;
    // A valid frame is longer than its header, so a loop that adds length always moves forward.
    h.valid = h.length > 4;
    return h;
}

} // namespace

namespace ContentSniff {

PictureFormat pictureFormat(const QByteArray &head)
{
    if (head.size() >= 3 && quint8(head.at(0)) == 0xff && quint8(head.at(1)) == 0xd8
        && quint8(head.at(2)) == 0xff)
        return PictureFormat::Jpeg;
    if (has(head, 0, "\x89PNG"))
        return PictureFormat::Png;
    if (has(head, 0, "BM"))
        return PictureFormat::Bmp;
    if (has(head, 0, "GIF8"))
        return PictureFormat::Gif;
    // RIFF is also the container of WAV files, so the form type at byte 8 has to decide.
    if (has(head, 0, "RIFF") && has(head, 8, "WEBP"))
        return PictureFormat::Webp;
    // has cannot match the zero byte in a TIFF signature, so it is tested here. After II* the
    // fourth byte must be zero; after MM a zero in the third or fourth is enough.
    if (has(head, 0, "II*") || has(head, 0, "MM"))
        return head.size() >= 4 && (head.at(3) == 0 || head.at(2) == 0) ? PictureFormat::Tiff
                                                                        : PictureFormat::Unknown;
    if (head.size() >= 4 && head.at(0) == 0 && head.at(1) == 0 && head.at(2) == 1 && head.at(3) == 0)
        return PictureFormat::Ico;
    return PictureFormat::Unknown;
}

QString pictureFormatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Jpeg:
        return QStringLiteral("JPEG");
    case PictureFormat::Png:
        return QStringLiteral("PNG");
    case PictureFormat::Bmp:
        return QStringLiteral("Windows bitmap");
    case PictureFormat::Gif:
        return QStringLiteral("GIF");
    case PictureFormat::Ico:
        return QStringLiteral("icon");
    case PictureFormat::Webp:
        return QStringLiteral("WebP");
    case PictureFormat::Tiff:
        return QStringLiteral("TIFF");
    case PictureFormat::Unknown:
        break;
    }
    return QStringLiteral("unknown data");
}

PictureFormat pictureFormatForName(const QString &builtName)
{
    const qsizetype separator = qMax(builtName.lastIndexOf(u'\\'), builtName.lastIndexOf(u'/'));
    const qsizetype dot = builtName.lastIndexOf(u'.');
    // A dot before the last separator belongs to a folder: in a.b\photo the dot is at 1 and the
    // separator at 3, so the name has no extension.
    if (dot < 0 || dot < separator)
        return PictureFormat::Unknown;
    const QString extension = builtName.mid(dot + 1).toLower();
    if (extension == u"jpg" || extension == u"jpeg")
        return PictureFormat::Jpeg;
    if (extension == u"bmp")
        return PictureFormat::Bmp;
    if (extension == u"ico")
        return PictureFormat::Ico;
    return PictureFormat::Unknown;
}

// Walks the marker segments from just after the two-byte start marker, which it does not check
// itself; call it on data already known to be JPEG.
JpegFacts jpegFacts(const QByteArray &b)
{
    JpegFacts facts;
    bool exifSeen = false;
    qsizetype at = 2;
    while (at + 4 <= b.size()) {
        if (quint8(b.at(at)) != 0xff) {
            ++at;
            continue;
        }
        const int marker = quint8(b.at(at + 1));
        // A marker may be preceded by any number of FF fill bytes; stepping by one leaves the last
        // FF to pair with the real marker code.
        if (marker == 0xff) {
            ++at;
            continue;
        }
        // These markers stand alone. Reading a length after them would take the next marker's
        // bytes for a size.
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
            at += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda)
            break; // the scan data follows; every frame marker came before it
        // The length counts its own two bytes but not the marker. With 00 10 here it is 16: 14
        // bytes of payload from at + 4, and the next marker at at + 18.
        const qsizetype length = qsizetype(be(b, at + 2, 2));
        // A segment cut off by the end of the data is still examined as far as it goes.
        const qsizetype end = qMin(b.size(), at + 2 + length);
        if (marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce)
            facts.progressive = true;
        // The loader takes the first EXIF block's orientation, read as it reads it.
        if (marker == 0xe1 && !exifSeen && end > at + 4) {
            // A result of zero leaves exifSeen false, so a later segment of the same kind still
            // gets its turn.
            if (const int orientation = PictureLoader::exifOrientation(b.mid(at + 4, end - at - 4))) {
                facts.orientation = orientation;
                exifSeen = true;
            }
        }
        // A length below 2 cannot cover its own field, so the next marker's place is unknown.
        if (length < 2)
            break;
        at += 2 + length;
    }
    return facts;
}

AudioFormat audioFormat(std::optional<AudioContent::Kind> kind, qint64 fileSize)
{
    // Size comes before kind, so an empty file is reported as Empty rather than Unknown. A missing
    // kind counts as Unknown.
    if (fileSize == 0)
        return AudioFormat::Empty;
    switch (kind.value_or(AudioContent::Kind::Unknown)) {
    case AudioContent::Kind::Mpeg:
        return AudioFormat::Mpeg;
    case AudioContent::Kind::Wav:
        return AudioFormat::Wav;
    case AudioContent::Kind::OggVorbis:
    case AudioContent::Kind::Opus:
        return AudioFormat::Ogg;
    case AudioContent::Kind::Flac:
        return AudioFormat::Flac;
    case AudioContent::Kind::Unknown:
        break;
    }
    return AudioFormat::Unknown;
}

QString audioFormatName(AudioFormat format)
{
    switch (format) {
    case AudioFormat::Mpeg:
        return QStringLiteral("MPEG audio");
    case AudioFormat::Wav:
        return QStringLiteral("WAV");
    case AudioFormat::Ogg:
        return QStringLiteral("Ogg");
    case AudioFormat::Flac:
        return QStringLiteral("FLAC");
    case AudioFormat::Empty:
        return QStringLiteral("nothing (an empty file)");
    case AudioFormat::Unknown:
        break;
    }
    return QStringLiteral("no audio the player recognises");
}

// Length in milliseconds from the file's own headers, or -1 when they do not give one. Needs the
// whole file: WAV measures the data present and Ogg looks for the last page. MPEG gets -1 here;
// mpegFacts estimates its length instead.
qint64 statedAudioLengthMs(AudioFormat format, const QByteArray &file)
{
    // The player finds these formats past an ID3v2 tag too.
    const qint64 tag = AudioContent::id3v2Length(file);
    const QByteArray b = tag > 0 && tag < file.size() ? file.mid(qsizetype(tag)) : file;
    switch (format) {
    case AudioFormat::Wav: {
        quint32 byteRate = 0;
        // Chunks begin after RIFF, the size and WAVE, twelve bytes in all.
        qsizetype at = 12;
        while (at + 8 <= b.size()) {
            const quint32 size = le(b, at + 4, 4);
            if (has(b, at, "fmt ") && at + 16 <= b.size())
                byteRate = le(b, at + 16, 4);
            if (has(b, at, "data")) {
                const quint64 available = quint64(b.size() - at - 8);
                // The stated size may exceed what is there, as in a truncated file, so the smaller
                // counts. 1764000 bytes at 176400 per second give 10000 ms. Without a byte rate
                // from an earlier fmt chunk the result is -1.
                const quint64 bytes = qMin<quint64>(size, available);
                return byteRate ? qint64(bytes * 1000 / byteRate) : -1;
            }
            // Chunks start at even offsets: one of size 5 takes 8 + 5 bytes and one of padding.
            at += 8 + qsizetype(size) + (size & 1);
        }
        return -1;
    }
    case AudioFormat::Flac: {
        if (b.size() < 8 + 18)
            return -1;
        // STREAMINFO, the first metadata block: 20 bits of rate, 36 of samples.
        const quint64 bits = (quint64(be(b, 8 + 10, 4)) << 32) | be(b, 8 + 14, 4);
        const quint64 rate = bits >> 44;
        const quint64 samples = bits & 0xfffffffffULL;
        // Zero samples means the encoder did not know the total. Otherwise 441000 samples at 44100
        // Hz give 10000 ms.
        return rate && samples ? qint64(samples * 1000 / rate) : -1;
    }
    case AudioFormat::Ogg: {
        // The rate from the first packet, the length from the last page's granule.
        if (b.size() < 28 + 1)
            return -1;
        const int segments = quint8(b.at(26));
        // A page header is 27 bytes followed by one length byte per segment; its last fixed byte,
        // at 26, holds the segment count.
        const qsizetype packet = 27 + segments;
        qint64 rate = 0;
        qint64 skip = 0;
        if (has(b, packet, "\x01vorbis") && packet + 16 <= b.size())
            rate = le(b, packet + 12, 4);
        else if (has(b, packet, "OpusHead") && packet + 12 <= b.size()) {
            // Opus granules count at 48000 Hz whatever the source rate was, and include the
            // pre-skip samples that are not played.
            rate = 48000;
            skip = le(b, packet + 10, 2);
        }
        const qsizetype last = b.lastIndexOf("OggS");
        if (rate <= 0 || last < 0 || last + 14 > b.size())
            return -1;
        const qint64 granule = qint64(le64(b, last + 6));
        // With granule 480312 and skip 312, 480000 samples at 48000 Hz give 10000 ms. A granule of
        // all ones marks a page where no packet ends; it reads as -1 here and yields no length.
        return granule > skip ? (granule - skip) * 1000 / rate : -1;
    }
    case AudioFormat::Mpeg:
    case AudioFormat::Unknown:
    case AudioFormat::Empty:
        break;
    }
    return -1;
}

// b may be just the start of the file, while fileSize is the size of the whole; the guessed length
// uses the larger of the two.
MpegFacts mpegFacts(const QByteArray &b, qint64 fileSize)
{
    MpegFacts facts;
    // Where the player finds the audio: past the tag, at the first frames that chain.
    qint64 tag = AudioContent::id3v2Length(b);
    // A tag claiming to fill the whole file leaves no room for audio, so the search then starts at
    // byte 0.
    if (tag >= qMax<qint64>(fileSize, b.size()))
        tag = 0;
    const qsizetype start = qsizetype(tag);
    qsizetype at = AudioContent::firstChainedFrame(b.left(start + AudioContent::sniffBytes), start,
                                                   start + AudioContent::sniffBytes >= fileSize);
    if (at < 0)
        return facts;
    const FrameHeader first = frameAt(b, at);
    const QByteArray frame = b.mid(at, first.length);
    facts.hasLengthHeader = frame.contains("Xing") || frame.contains("Info") || frame.contains("VBRI");
    // What a program that trusts the first audio frame's bit rate takes for the length.
    const FrameHeader audio = facts.hasLengthHeader ? frameAt(b, at + first.length) : first;
    if (audio.valid && audio.kbps > 0)
        facts.guessedLengthMs = (qMax<qint64>(fileSize, b.size()) - start) * 8 / audio.kbps;
    // Bit rates of the frames after a length header's own frame.
    int seenIndex = 0;
    at += first.length;
    // The walk ends at the first invalid header, at the end of the data, or after 2000 frames,
    // about 52 seconds of MPEG-1 Layer III at 44100 Hz. A change of bit rate beyond that goes
    // unnoticed.
    for (int n = 0; n < 2000; ++n) {
        const FrameHeader h = frameAt(b, at);
        if (!h.valid)
            break;
        if (seenIndex == 0)
            seenIndex = h.bitrateIndex;
        else if (h.bitrateIndex != seenIndex)
            facts.variableBitRate = true;
        at += h.length;
    }
    return facts;
}

// The order of tests matters. Marks come first, and the UTF-16 guess precedes the ASCII test
// because Latin text in UTF-16 is all bytes below 0x80 and would pass as ASCII. An empty file is
// Ascii.
TextEncoding textEncoding(const QByteArray &b)
{
    if (b.startsWith("{\\rtf"))
        return TextEncoding::Rtf;
    if (b.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8Bom;
    if (b.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LeBom;
    if (b.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BeBom;
    // Text in UTF-16 without a mark: some code units with a zero high byte
    // (spaces, line ends), which Windows-1251 and UTF-8 text never hold, and
    // nearly all of them letters, digits, punctuation or Cyrillic.
    const qsizetype probe = std::min<qsizetype>(b.size(), 4096) & ~qsizetype(1);
    auto utf16Like = [&b, probe](bool little) {
        qsizetype zeroHigh = 0;
        qsizetype textual = 0;
        for (qsizetype i = 0; i < probe; i += 2) {
            const quint8 low = quint8(b.at(little ? i : i + 1));
            const quint8 high = quint8(b.at(little ? i + 1 : i));
            const quint16 unit = quint16((high << 8) | low);
            zeroHigh += high == 0 && low != 0;
            textual += (unit >= 0x20 && unit < 0x7F) || unit == 0x09 || unit == 0x0A || unit == 0x0D
                || (unit >= 0xA0 && unit < 0x530) || (unit >= 0x2000 && unit < 0x2070) || unit == 0x2116;
        }
        // probe / 2 is the number of units, so at least nine in ten must be textual: 90 of 100.
        // The wrong byte order fails this, since a letter such as 0x0041 then reads as 0x4100.
        return probe >= 4 && zeroHigh > 0 && textual * 10 >= (probe / 2) * 9;
    };
    if (utf16Like(true))
        return TextEncoding::Utf16Le;
    if (utf16Like(false))
        return TextEncoding::Utf16Be;
    bool ascii = true;
    for (const char c : b) {
        if (quint8(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return TextEncoding::Ascii;
    // Windows-1251 is the fallback for whatever is not valid UTF-8. CF F0, two Cyrillic letters
    // there, fails as UTF-8 because F0 cannot continue a sequence.
    return TextCodec::isValidUtf8(b) ? TextEncoding::Utf8 : TextEncoding::Windows1251;
}

QString textEncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Ascii:
        return QStringLiteral("ASCII");
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf8Bom:
        return QStringLiteral("UTF-8 with a byte-order mark");
    case TextEncoding::Utf16LeBom:
        return QStringLiteral("UTF-16 (little-endian, with a byte-order mark)");
    case TextEncoding::Utf16BeBom:
        return QStringLiteral("UTF-16 (big-endian, with a byte-order mark)");
    case TextEncoding::Utf16Le:
        return QStringLiteral("UTF-16 (little-endian, without a byte-order mark)");
    case TextEncoding::Utf16Be:
        return QStringLiteral("UTF-16 (big-endian, without a byte-order mark)");
    case TextEncoding::Windows1251:
        return QStringLiteral("Windows-1251");
    case TextEncoding::Rtf:
        return QStringLiteral("RTF");
    }
    return QString();
}

// Counts the groups still open at the end, so 0 means none was left unclosed. Surplus closing
// braces are ignored instead of going below zero. In {a\}{b} the escaped brace is skipped and the
// result is 1.
int openRtfGroups(const QByteArray &b)
{
    int depth = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b.at(i);
        if (c == '\\')
            ++i; // \{ \} \\ and the first letter of a control word
        else if (c == '{')
            ++depth;
        else if (c == '}' && depth > 0)
            --depth;
    }
    return depth;
}

// Decodes by the detected encoding and drops any byte-order mark. RTF gives a null string, as its
// markup is not plain text, so callers must not take that for an empty file.
QString trueText(const QByteArray &b)
{
    switch (textEncoding(b)) {
    case TextEncoding::Rtf:
        return QString();
    case TextEncoding::Utf8Bom:
        return QString::fromUtf8(b.mid(3));
    case TextEncoding::Utf16LeBom: {
        QStringDecoder d(QStringDecoder::Utf16LE);
        // decode returns a lazy object that refers to d; the conversion to QString in the return
        // does the work while d still exists.
        return d.decode(b.mid(2));
    }
    case TextEncoding::Utf16BeBom: {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(b.mid(2));
    }
    case TextEncoding::Utf16Le: {
        QStringDecoder d(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return d.decode(b);
    }
    case TextEncoding::Utf16Be: {
        QStringDecoder d(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        return d.decode(b);
    }
    case TextEncoding::Ascii:
    case TextEncoding::Utf8:
        return QString::fromUtf8(b);
    case TextEncoding::Windows1251:
        return TextCodec::fromWindows1251(b);
    }
    return QString();
}

} // namespace ContentSniff
