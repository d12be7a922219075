#include "platform/audio/AudioContent.h"

#include <QFile>

namespace {

// The length in bytes of the MPEG audio frame whose header is at `p`
// (4 bytes), and the fields later frames of the same stream keep; 0 when
// the bytes are no frame header (free-format bit rates included: their length
// cannot be told from the header).
struct Header
{
    int length = 0;
    int version = 0; // 3 MPEG 1, 2 MPEG 2, 0 MPEG 2.5
    int layer = 0; // 3 layer I, 2 layer II, 1 layer III
    int rateIndex = 0;
};

Header frameHeader(const unsigned char *p)
{
    Header h;
    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0)
        return h;
    const int version = (p[1] >> 3) & 3;
    const int layer = (p[1] >> 1) & 3;
    const int bitrateIndex = (p[2] >> 4) & 15;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return h;
    // Emphasis 2 is reserved.
    if ((p[3] & 3) == 2)
        return h;
    static const int kbps[2][3][15] = {
        // MPEG 1: layer III, II, I
        { { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },
          { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
          { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 } },
        // MPEG 2 and 2.5: layer III, II, I
        { { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
          { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 } },
    };
    static const int rates[3] = { 44100, 48000, 32000 };
    const bool mpeg1 = version == 3;
    const int rate = rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int bitrate = kbps[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
    if (layer == 3)
        h.length = (12 * bitrate / rate + padding) * 4;
    else if (layer == 1 && !mpeg1)
        h.length = 72 * bitrate / rate + padding;
    else
        h.length = 144 * bitrate / rate + padding;
    h.version = version;
    h.layer = layer;
    h.rateIndex = rateIndex;
    return h;
}

AudioContent::Kind sniffAfterTags(const QByteArray &data, bool dataEndsFile)
{
    using AudioContent::Kind;
    if (data.size() >= 12 && (data.startsWith("RIFF") || data.startsWith("RIFX") || data.startsWith("RF64"))
        && data.mid(8, 4) == "WAVE")
        return Kind::Wav;
    if (data.startsWith("fLaC"))
        return Kind::Flac;
    if (data.startsWith("OggS") && data.size() >= 27) {
        // The first page holds the first packet alone, after its segment table.
        const int segments = quint8(data.at(26));
        const QByteArray packet = data.mid(27 + segments, 8);
        if (packet.startsWith("\x01vorbis"))
            return Kind::OggVorbis;
        if (packet.startsWith("OpusHead"))
            return Kind::Opus;
        return Kind::Unknown;
    }
    if (AudioContent::firstChainedFrame(data, 0, dataEndsFile) >= 0)
        return Kind::Mpeg;
    return Kind::Unknown;
}

} // namespace

namespace AudioContent {

qint64 id3v2Length(const QByteArray &head)
{
    if (head.size() < 10 || !head.startsWith("ID3"))
        return 0;
    qint64 body = 0;
    for (int i = 6; i < 10; ++i) {
        const auto b = quint8(head.at(i));
        if (b & 0x80)
            return 0; // not a synchsafe size: no tag
        body = (body << 7) | b;
    }
    return 10 + body + ((quint8(head.at(5)) & 0x10) ? 10 : 0);
}

namespace {

// Positions `file` where its content starts, past an ID3v2 tag at its start,
// and returns that offset: 0 without a tag or with one that claims to run
// past the end of the file (that is no tag); -1 when the file cannot be
// positioned.
qint64 seekPastLeadingTag(QFile &file)
{
    qint64 tag = id3v2Length(file.read(10));
    if (tag >= file.size())
        tag = 0;
    return file.seek(tag) ? tag : -1;
}

} // namespace

qsizetype firstChainedFrame(const QByteArray &data, qsizetype from, bool dataEndsFile)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype size = data.size();
    for (qsizetype start = std::max<qsizetype>(from, 0); start + 4 <= size; ++start) {
        const Header first = frameHeader(bytes + start);
        if (first.length == 0)
            continue;
        qsizetype at = start;
        int chained = 0;
        for (;;) {
            const Header h = frameHeader(bytes + at);
            if (h.length == 0 || h.version != first.version || h.layer != first.layer
                || h.rateIndex != first.rateIndex)
                break;
            ++chained;
            at += h.length;
            if (chained == chainedFrames)
                return start;
            if (at + 4 > size) {
                // The data ends inside or right after this frame: a short
                // file whose frames run exactly to its end is MPEG audio.
                if (dataEndsFile && at == size && chained >= 2)
                    return start;
                break;
            }
        }
    }
    return -1;
}

Kind sniff(const QByteArray &head, qint64 fileSize)
{
    // A tag that claims to run past the end of the file is no tag.
    const qint64 tag = id3v2Length(head);
    if (tag > 0 && tag < fileSize)
        return sniffAfterTags(head.mid(tag, sniffBytes), tag + sniffBytes >= fileSize);
    return sniffAfterTags(head.left(sniffBytes), sniffBytes >= fileSize);
}

std::optional<Kind> sniffFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (seekPastLeadingTag(file) < 0)
        return Kind::Unknown;
    const QByteArray data = file.read(sniffBytes);
    return sniffAfterTags(data, file.atEnd());
}

qint64 trailingTagBytes(QFile &file)
{
    const qint64 size = file.size();
    qint64 tags = 0;
    if (size >= 128 && file.seek(size - 128) && file.read(3) == "TAG")
        tags += 128;
    if (size - tags >= 32 && file.seek(size - tags - 32)) {
        const QByteArray footer = file.read(32);
        if (footer.size() == 32 && footer.startsWith("APETAGEX")) {
            const auto littleEndianAt = [&](int at) {
                return quint32(quint8(footer.at(at))) | quint32(quint8(footer.at(at + 1))) << 8
                    | quint32(quint8(footer.at(at + 2))) << 16 | quint32(quint8(footer.at(at + 3))) << 24;
            };
            const quint32 flags = littleEndianAt(20);
            tags += qint64(littleEndianAt(12)) + ((flags & 0x80000000u) ? 32 : 0);
        }
    }
    return qMin(tags, size);
}

std::optional<Range> mpegSound(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    const qint64 tag = seekPastLeadingTag(file);
    if (tag < 0)
        return std::nullopt;
    const QByteArray data = file.read(sniffBytes);
    const qsizetype first = firstChainedFrame(data, 0, file.atEnd());
    if (first < 0)
        return std::nullopt;
    Range sound { tag + first, size - trailingTagBytes(file) };
    if (sound.end <= sound.start)
        sound.end = size; // what looked like tags at the end is sound
    return sound;
}

QList<qint64> flacCommentBlocks(const QString &path)
{
    QList<qint64> blocks;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return blocks;
    const qint64 size = file.size();
    qint64 at = seekPastLeadingTag(file);
    if (at < 0 || file.read(4) != "fLaC")
        return blocks;
    at += 4;
    // Each metadata block: one byte of last-block flag and type, a 24-bit
    // length, then its data. The walk ends at the last block or the file's end.
    constexpr int vorbisComment = 4;
    for (int count = 0; count < 4096 && at + 4 <= size; ++count) {
        if (!file.seek(at))
            break;
        const QByteArray header = file.read(4);
        if (header.size() < 4)
            break;
        const auto flagAndType = quint8(header.at(0));
        if ((flagAndType & 0x7f) == vorbisComment)
            blocks.append(at);
        if (flagAndType & 0x80)
            break;
        const qint64 length
            = (qint64(quint8(header.at(1))) << 16) | (quint8(header.at(2)) << 8) | quint8(header.at(3));
        at += 4 + length;
    }
    return blocks;
}

namespace {

// Why the 34 bytes of a STREAMINFO block describe no stream; empty when they do.
QString streamInfoFault(const QByteArray &info)
{
    const auto byte = [&info](int at) {
        return quint32(quint8(info.at(at)));
    };
    const quint32 minBlock = byte(0) << 8 | byte(1);
    const quint32 maxBlock = byte(2) << 8 | byte(3);
    // 20 bits of sample rate, 3 of channels less one, 5 of bits per sample less one.
    const quint32 rate = byte(10) << 12 | byte(11) << 4 | byte(12) >> 4;
    const quint32 bits = ((byte(12) & 1) << 4 | byte(13) >> 4) + 1;
    if (minBlock < 16 || minBlock > maxBlock)
        return QStringLiteral("its FLAC STREAMINFO block gives block sizes of %1 to %2 samples")
            .arg(minBlock)
            .arg(maxBlock);
    if (rate == 0)
        return QStringLiteral("its FLAC STREAMINFO block gives a sample rate of 0");
    if (bits < 4)
        return QStringLiteral("its FLAC STREAMINFO block gives %1 bits per sample").arg(bits);
    return QString();
}

} // namespace

QString flacMetadataFault(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = file.size();
    qint64 at = seekPastLeadingTag(file);
    if (at < 0 || file.read(4) != "fLaC")
        return QString();
    at += 4;
    constexpr int streamInfo = 0;
    constexpr int invalidType = 127;
    constexpr qint64 streamInfoBytes = 34;
    // Every block takes at least its 4 header bytes, so the walk ends.
    for (bool first = true;; first = false) {
        const QByteArray header = file.seek(at) ? file.read(4) : QByteArray();
        if (header.size() < 4)
            return QStringLiteral("its FLAC metadata ends before its last block");
        const auto flagAndType = quint8(header.at(0));
        const int type = flagAndType & 0x7f;
        const qint64 length
            = (qint64(quint8(header.at(1))) << 16) | (quint8(header.at(2)) << 8) | quint8(header.at(3));
        if (at + 4 + length > size)
            return QStringLiteral("its FLAC metadata block at byte %1 runs past the end of the file").arg(at);
        if (first) {
            if (type != streamInfo)
                return QStringLiteral("its FLAC metadata does not begin with a STREAMINFO block");
            if (length != streamInfoBytes)
                return QStringLiteral("its FLAC STREAMINFO block is %1 bytes long, not 34").arg(length);
            const QByteArray info = file.read(streamInfoBytes);
            if (info.size() < streamInfoBytes)
                return QStringLiteral("its FLAC metadata ends before its last block");
            const QString fault = streamInfoFault(info);
            if (!fault.isEmpty())
                return fault;
        } else if (type == streamInfo) {
            return QStringLiteral("its FLAC metadata has a second STREAMINFO block at byte %1").arg(at);
        } else if (type == invalidType) {
            return QStringLiteral("its FLAC metadata has a block of the invalid type 127 at byte %1").arg(at);
        }
        if (flagAndType & 0x80)
            return QString();
        at += 4 + length;
    }
}

} // namespace AudioContent
