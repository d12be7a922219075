#include "platform/audio/Mp3Length.h"

#include "platform/audio/AudioContent.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/errors/Error.h"

#include <QFile>

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

struct HandleDeleter
{
    void operator()(mpg123_handle *handle) const
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

// The file, read for the decoder in 64 KiB blocks. The decoder asks for a few
// bytes at a time (each frame's header, then its body); straight from the
// file that is several system calls per frame, which made the kernel's read
// path most of a scan's time and slowed scans running side by side.
class BufferedReader
{
public:
    explicit BufferedReader(const QString &path) : m_file(path) { }

    bool open() { return m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

    static mpg123_ssize_t read(void *handle, void *into, size_t count)
    {
        return static_cast<BufferedReader *>(handle)->readInto(static_cast<char *>(into), count);
    }

    static off_t seek(void *handle, off_t offset, int whence)
    {
        return static_cast<BufferedReader *>(handle)->seekTo(offset, whence);
    }

private:
    static constexpr qint64 kBlock = 64 * 1024;

    mpg123_ssize_t readInto(char *into, size_t count)
    {
        size_t copied = 0;
        while (copied < count) {
            if (m_next == qsizetype(m_block.size())) {
                if (!refill())
                    return copied > 0 ? mpg123_ssize_t(copied) : -1;
                if (m_block.isEmpty())
                    break;
            }
            const size_t n = std::min(count - copied, size_t(m_block.size() - m_next));
            std::memcpy(into + copied, m_block.constData() + m_next, n);
            copied += n;
            m_next += qsizetype(n);
        }
        return mpg123_ssize_t(copied);
    }

    bool refill()
    {
        m_blockAt += m_block.size();
        m_block.resize(kBlock);
        const qint64 got = m_file.read(m_block.data(), kBlock);
        m_block.resize(got > 0 ? qsizetype(got) : 0);
        m_next = 0;
        return got >= 0;
    }

    off_t seekTo(off_t offset, int whence)
    {
        const qint64 now = m_blockAt + m_next;
        const qint64 target = whence == SEEK_SET ? offset
            : whence == SEEK_CUR                 ? now + offset
            : whence == SEEK_END                 ? m_file.size() + offset
                                                 : -1;
        if (target < 0)
            return -1;
        if (target >= m_blockAt && target <= m_blockAt + m_block.size()) {
            m_next = qsizetype(target - m_blockAt);
            return off_t(target);
        }
        if (!m_file.seek(target))
            return -1;
        m_blockAt = target;
        m_block.clear();
        m_next = 0;
        return off_t(target);
    }

    QFile m_file;
    QByteArray m_block;
    qint64 m_blockAt = 0; // file offset of m_block's first byte
    qsizetype m_next = 0; // next byte of m_block to hand out
};

QString reasonOf(int code)
{
    return QString::fromUtf8(mpg123_plain_strerror(code));
}

quint32 bigEndianAt(const QByteArray &bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// The parts of an MPEG audio layer III frame header the Xing frame needs.
struct FrameHeader
{
    qint32 sampleRate = 0;
    qint32 samplesPerFrame = 0;
    qint32 frameBytes = 0;
    // Bytes from the frame's start to the Xing/Info tag: the header, its CRC
    // and the side information.
    qint32 tagOffset = 0;
};

std::optional<FrameHeader> layer3Header(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    const quint32 h = bigEndianAt(bytes, 0, 4);
    if ((h & 0xffe00000u) != 0xffe00000u)
        return std::nullopt;
    const int version = int(h >> 19) & 3; // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
    const int layer = int(h >> 17) & 3; // 1 is layer III
    const bool protectedByCrc = ((h >> 16) & 1) == 0;
    const int bitrateIndex = int(h >> 12) & 15;
    const int rateIndex = int(h >> 10) & 3;
    const int padding = int(h >> 9) & 1;
    const bool mono = ((h >> 6) & 3) == 3;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static const int kbpsMpeg1[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
    static const int kbpsMpeg2[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
    static const int ratesMpeg1[] = { 44100, 48000, 32000 };
    const bool mpeg1 = version == 3;
    FrameHeader frame;
    frame.sampleRate = ratesMpeg1[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    frame.samplesPerFrame = mpeg1 ? 1152 : 576;
    const int bitrate = (mpeg1 ? kbpsMpeg1 : kbpsMpeg2)[bitrateIndex] * 1000;
    frame.frameBytes = (mpeg1 ? 144 : 72) * bitrate / frame.sampleRate + padding;
    const int sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    frame.tagOffset = 4 + (protectedByCrc ? 2 : 0) + sideInfo;
    return frame;
}

} // namespace

std::optional<Mp3Length> Mp3Length::fromHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An ID3v2 tag comes first; the Xing frame must follow it at once.
    qint64 frameAt = 0;
    const QByteArray id3 = file.read(10);
    if (id3.size() == 10 && id3.startsWith("ID3")) {
        quint32 tagBytes = 0;
        for (int i = 6; i < 10; ++i)
            tagBytes = (tagBytes << 7) | (quint8(id3.at(i)) & 0x7f);
        frameAt = 10 + qint64(tagBytes) + ((quint8(id3.at(5)) & 0x10) ? 10 : 0);
    }
    if (!file.seek(frameAt))
        return std::nullopt;
    const QByteArray frame = file.read(4096);
    const std::optional<FrameHeader> header = layer3Header(frame);
    if (!header || frame.size() < header->frameBytes || header->tagOffset + 8 > frame.size())
        return std::nullopt;

    qsizetype at = header->tagOffset;
    const QByteArray id = frame.mid(at, 4);
    if (id != "Xing" && id != "Info")
        return std::nullopt;
    const quint32 flags = bigEndianAt(frame, at + 4, 4);
    at += 8;
    // Both the frame count and the stream size are needed: the size is what
    // tells that the count belongs to this file as it is now.
    if ((flags & 3) != 3 || at + 8 > frame.size())
        return std::nullopt;
    const qint64 frames = bigEndianAt(frame, at, 4);
    const qint64 streamBytes = bigEndianAt(frame, at + 4, 4);
    at += 8;
    if (flags & 4)
        at += 100; // seek table
    if (flags & 8)
        at += 4; // quality
    // The LAME tag: the encoder's name, then at byte 21 the encoder delay
    // and padding, twelve bits each.
    if (at + 24 > qsizetype(header->frameBytes))
        return std::nullopt;
    const QByteArray encoder = frame.mid(at, 4);
    if (encoder != "LAME" && encoder != "Lavf" && encoder != "Lavc")
        return std::nullopt;
    const quint32 delayPadding = bigEndianAt(frame, at + 21, 3);
    const qint64 delay = delayPadding >> 12;
    const qint64 padding = delayPadding & 0xfff;

    const qint64 audioBytes = file.size() - frameAt - AudioContent::trailingTagBytes(file);
    const qint64 oneFrame = std::max<qint64>(header->frameBytes, frames > 0 ? streamBytes / frames : 0);
    if (frames <= 0 || std::abs(audioBytes - streamBytes) > oneFrame)
        return std::nullopt;
    const qint64 samples = frames * header->samplesPerFrame - delay - padding;
    if (samples <= 0)
        return std::nullopt;

    Mp3Length length;
    length.m_samples = samples;
    length.m_sampleRate = header->sampleRate;
    length.m_fromHeader = true;
    return length;
}

Mp3Length Mp3Length::measure(const QString &path, const QString &builtName)
{
    if (const std::optional<Mp3Length> length = fromHeader(path))
        return *length;
    return scan(path, builtName);
}

Mp3Length Mp3Length::scan(const QString &path, const QString &builtName)
{
    // Required before the first handle by libraries older than 1.27; a no-op after.
    static const int initialised = mpg123_init();
    if (initialised != MPG123_OK)
        throw Error(MediaPlayer::cannotPlayMessage(builtName, reasonOf(initialised)), builtName);

    // Outlives the handle, which reads through it.
    BufferedReader reader(path);
    int code = MPG123_OK;
    const std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &code));
    if (!handle)
        throw Error(MediaPlayer::cannotPlayMessage(builtName, reasonOf(code)), builtName);
    // Added to the defaults, which include gapless decoding: the length then
    // matches what SDL_mixer's own mpg123 decoder plays.
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);

    if (!reader.open()
        || mpg123_replace_reader_handle(handle.get(), BufferedReader::read, BufferedReader::seek, nullptr)
            != MPG123_OK
        || mpg123_open_handle(handle.get(), &reader) != MPG123_OK)
        throw Error::cannotOpenFile(builtName);

    const QString noAudio = QStringLiteral("it holds no MPEG audio");
    if (mpg123_scan(handle.get()) != MPG123_OK)
        throw Error(MediaPlayer::cannotPlayMessage(builtName, noAudio), builtName);
    const off_t samples = mpg123_length(handle.get());
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (samples <= 0 || mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0)
        throw Error(MediaPlayer::cannotPlayMessage(builtName, noAudio), builtName);

    Mp3Length length;
    length.m_samples = qint64(samples);
    length.m_sampleRate = qint32(rate);
    return length;
}

qint32 Mp3Length::milliseconds() const
{
    if (m_sampleRate <= 0)
        return 0;
    const qint64 ms = m_samples * 1000 / m_sampleRate;
    return qint32(qMin<qint64>(ms, std::numeric_limits<qint32>::max()));
}
