// Telling audio formats apart by their content: every fixture, real MP3 files
// of each MPEG version among them, and data in which frame syncs occur only by
// chance.
#include "platform/audio/AudioContent.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using AudioContent::Kind;

namespace {

// `SONAVIA_FIXTURES` must be a string literal, because it is joined to the rest of the path at
// compile time.
QString fixture(const char *file)
{
    return QStringLiteral(SONAVIA_FIXTURES "/audio/") + QString::fromUtf8(file);
}

// One MPEG 1 layer III frame header of 128 kbit/s at 44.1 kHz: 417 bytes a frame.
const QByteArray kFrameHeader("\xff\xfb\x90\x00", 4);

// A frame has 144 x 128000 / 44100 = 417.96 bytes, rounded down to 417 as the header's padding bit
// is clear. The header takes 4 of them and zeros fill the other 413, so header n stands at 417 x n
// and `frames(4)` is 1668 bytes long.
QByteArray frames(int count)
{
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data += kFrameHeader + QByteArray(417 - 4, '\0');
    return data;
}

} // namespace

// Each fixture is told twice, once from the file and once from its bytes, and both ways must
// agree. The names that end in `.mp3` over WAV, Ogg, FLAC or Opus data show that the suffix
// carries no weight.
TEST(AudioContent, EveryFixtureIsToldByItsContentNotItsName)
{
    const struct
    {
        const char *file;
        Kind kind;
    } cases[] = {
        { "cbr-with-info-header.mp3", Kind::Mpeg },
        { "cbr-without-info-header.mp3", Kind::Mpeg },
        { "vbr-with-xing-header.mp3", Kind::Mpeg },
        { "vbr-without-xing-header.mp3", Kind::Mpeg },
        { "half-second.mp3", Kind::Mpeg },
        { "mpeg2-22khz-mono-vbr.mp3", Kind::Mpeg },
        { "mpeg25-8khz-mono-cbr.mp3", Kind::Mpeg },
        { "id3v2-and-id3v1-tags.mp3", Kind::Mpeg },
        { "tone-8khz.wav", Kind::Wav },
        { "wav-data-named.mp3", Kind::Wav },
        { "tone-8khz.ogg", Kind::OggVorbis },
        { "ogg-data-named.mp3", Kind::OggVorbis },
        { "tone-8khz.flac", Kind::Flac },
        { "flac-data-named.mp3", Kind::Flac },
        { "tone-8khz.opus", Kind::Opus },
        { "opus-data-named.mp3", Kind::Opus },
        { "speech-pcm-named.mp3", Kind::Unknown },
        { "text-named.mp3", Kind::Unknown },
        { "empty.mp3", Kind::Unknown },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        if (!QFile::exists(fixture(c.file)))
            continue; // a fixture another change brings
        EXPECT_EQ(AudioContent::sniffFile(fixture(c.file)), c.kind);
        QFile file(fixture(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The second argument is the size of the whole file, which here equals the bytes given.
        EXPECT_EQ(AudioContent::sniff(file.readAll(), file.size()), c.kind);
    }
    // A file that cannot be opened gives no kind at all, which differs from `Kind::Unknown` for a
    // readable file such as the empty one.
    EXPECT_EQ(AudioContent::sniffFile(fixture("no-such-file.mp3")), std::nullopt);
}

TEST(AudioContent, MpegNeedsFramesThatFollowOneAnother)
{
    // An ID3v2 size carries 7 bits in each byte, so `00 00 01 00` means 128 and not 256. That
    // matches the 128 bytes of filling, and the first frame follows at byte 138.
    const QByteArray id3 = QByteArray("ID3\x04\x00\x00\x00\x00\x01\x00", 10) + QByteArray(128, 'x');
    const struct
    {
        const char *name;
        QByteArray data;
        // The cases fix how long a chain must be. Two frames are enough when they end the file,
        // three are not when other data follows, and one alone does not count. The oversized tag
        // claims 2097151 bytes in a file of 1678, so the search must go on behind its header.
        Kind kind;
    } cases[] = {
        { "four frames", frames(4), Kind::Mpeg },
        { "after junk", QByteArray(1000, 'j') + frames(4), Kind::Mpeg },
        { "after an ID3v2 tag", id3 + frames(4), Kind::Mpeg },
        // A tag that claims more than the file holds is no tag.
        { "after a tag longer than the file", QByteArray("ID3\x04\x00\x00\x00\x7f\x7f\x7f", 10) + frames(4),
          Kind::Mpeg },
        { "two frames that end the file", frames(2), Kind::Mpeg },
        { "one frame alone", frames(1), Kind::Unknown },
        { "three frames, then other data", frames(3) + QByteArray(1000, 'x'), Kind::Unknown },
        { "frame syncs one byte off",
          [] {
              QByteArray d = frames(4);
              // The extra byte goes in at 834, where the third header stood. The first two headers
              // still fit together, but the third now begins at 835 and the fourth at 1252, so the
              // chain breaks into two pairs.
              d.insert(417 * 2, 'x');
              // The filling keeps the second pair from ending the file, where two frames would be
              // enough.
              return d + QByteArray(1000, 'x');
          }(),
          Kind::Unknown },
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioContent::sniff(c.data, c.data.size()), c.kind);
        // The file gives what its bytes give.
        QFile file(dir.filePath(QStringLiteral("track.mp3")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.data);
        // Closed before the file is read again, so that no bytes are left in the write buffer.
        file.close();
        EXPECT_EQ(AudioContent::sniffFile(file.fileName()), c.kind);
    }

    // Random data holds a frame sync every few kilobytes, never a chain.
    QRandomGenerator random(11);
    // One mebibyte, filled below as 262144 words of 4 bytes. The generator has a fixed seed, so
    // the noise is the same at each run.
    QByteArray noise(1 << 20, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    // The result -1 means that no chain was found.
    EXPECT_EQ(AudioContent::firstChainedFrame(noise, 0, true), -1);
}

TEST(AudioContent, FindsTheCommentBlocksOfAFlacStream)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is closed as the lambda returns, so the path it gives can be read at once. The
    // cases share one name, so each must be examined before the next is written.
    const auto written = [&](const QByteArray &data) {
        const QString path = dir.filePath(QStringLiteral("track.flac"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
        return path;
    };
    // A metadata block is one byte of flag and type, a length of three bytes with the highest
    // first, and the body. The length leaves out these 4 bytes: a body of 34 gives `00 00 22`. The
    // bit 0x80 marks the last block, so 0x84 is a comment block (type 4) that ends the metadata.
    const auto block = [](int flagAndType, const QByteArray &body) {
        return QByteArray(1, char(flagAndType)) + char(body.size() >> 16) + char(body.size() >> 8)
            + char(body.size()) + body;
    };
    // With its header this block takes 38 bytes. After the 4 bytes of the marker, the next block
    // therefore begins at byte 42.
    const QByteArray streamInfo = block(0, QByteArray(34, '\0'));
    // The size 0x10 covers the 16 bytes of filling; with its header of 10 the tag moves all that
    // follows by 26.
    const QByteArray id3 = QByteArray("ID3\x04\x00\x00\x00\x00\x00\x10", 10) + QByteArray(16, 'x');
    const struct
    {
        const char *name;
        QByteArray data;
        // The expected values are offsets of the block headers from the start of the file, in file
        // order. In the second case the comment at 42 takes 5 bytes and the block after it 14, so
        // the second comment is at 61. What follows a block marked last is sound data, even if it
        // looks like a comment block.
        QList<qint64> blocks;
    } cases[] = {
        { "a comment block last", "fLaC" + streamInfo + block(0x84, "comment"), { 42 } },
        { "two, between other blocks",
          "fLaC" + streamInfo + block(4, "a") + block(1, QByteArray(10, '\0')) + block(0x84, "b"),
          { 42, 61 } },
        { "after an ID3v2 tag", id3 + "fLaC" + streamInfo + block(0x84, "c"), { 26 + 42 } },
        { "none after the last block", "fLaC" + block(0x80, QByteArray(34, '\0')) + block(4, "frames"), {} },
        { "a block that claims more than the file holds",
          QByteArray("fLaC\x00\xff\xff\xff", 8) + block(0x84, "x"),
          {} },
        { "no FLAC stream", QByteArray("OggS") + QByteArray(100, '\0'), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioContent::flacCommentBlocks(written(c.data)), c.blocks);
    }
    // Here 22 bytes of other metadata lie between STREAMINFO and the comment, which puts it at
    // byte 64.
    EXPECT_EQ(AudioContent::flacCommentBlocks(QStringLiteral(SONAVIA_FIXTURES "/audio/tone-8khz.flac")),
              QList<qint64> { 4 + 38 + 22 });
}

// The function gives a description of the first fault, or an empty string when there is none. A
// file that is no FLAC stream also gives an empty string, so the answer alone does not say that
// the file is FLAC.
TEST(AudioContent, FlacMetadataMustBeWellFormedBeforeTheDecoderSeesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto written = [&](const QByteArray &data) {
        const QString path = dir.filePath(QStringLiteral("track.flac"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
        return path;
    };
    const auto block = [](int flagAndType, const QByteArray &body) {
        return QByteArray(1, char(flagAndType)) + char(body.size() >> 16) + char(body.size() >> 8)
            + char(body.size()) + body;
    };
    // The STREAMINFO of the 8 kHz fixture, with one field changed at a time.
    QFile tone(fixture("tone-8khz.flac"));
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    const QByteArray toneBytes = tone.readAll();
    // The body begins at byte 8, behind the marker and the block header of 4 bytes each.
    const QByteArray info = toneBytes.mid(8, 34);
    // The new bytes replace as many old ones, so the block stays 34 bytes long and the other
    // fields keep their places. `info` itself is not changed, so each case starts from the
    // fixture's values.
    const auto infoWith = [&info](int at, const QByteArray &bytes) {
        QByteArray changed = info;
        changed.replace(at, bytes.size(), bytes);
        return changed;
    };
    // The start of a FLAC frame, placed where the sound would follow the metadata. In this test
    // the name hides the `frames` function that builds MPEG data.
    const QByteArray frames("\xff\xf8\x69\x08", 4);
    const QByteArray id3 = QByteArray("ID3\x04\x00\x00\x00\x00\x00\x10", 10) + QByteArray(16, 'x');
    const struct
    {
        const char *name;
        QByteArray data;
        // The offsets in the messages count from the start of the file: the first block is at 4,
        // the one after STREAMINFO at 42. Bytes 0 and 1 of STREAMINFO are the smallest block size
        // and 2 and 3 the largest, so `00 0f` gives 15 and `10 01` gives 4097 against the
        // fixture's 4096. The sample rate ends in the upper half of byte 12, so the mask 0x0f
        // keeps the lower half. The value 0x20 in byte 13 stores 2, which means 3 bits per sample.
        const char *fault;
    } cases[] = {
        { "STREAMINFO alone, last", "fLaC" + block(0x80, info) + frames, "" },
        { "STREAMINFO, padding, a comment last",
          "fLaC" + block(0, info) + block(1, QByteArray(8, '\0')) + block(0x84, "comment") + frames, "" },
        { "after an ID3v2 tag", id3 + "fLaC" + block(0x80, info) + frames, "" },
        { "a last block that ends the file", "fLaC" + block(0, info) + block(0x81, QByteArray(3, '\0')), "" },
        { "no FLAC stream", QByteArray("OggS") + QByteArray(100, '\0'), "" },
        { "STREAMINFO not marked last, then the end", "fLaC" + block(0, info),
          "its FLAC metadata ends before its last block" },
        { "STREAMINFO cut short", "fLaC" + block(0x80, info).left(20),
          "its FLAC metadata block at byte 4 runs past the end of the file" },
        { "a second STREAMINFO", "fLaC" + block(0, info) + block(0x80, info) + frames,
          "its FLAC metadata has a second STREAMINFO block at byte 42" },
        { "a block of type 127", "fLaC" + block(0, info) + block(0xff, "x") + frames,
          "its FLAC metadata has a block of the invalid type 127 at byte 42" },
        { "a comment first", "fLaC" + block(4, "c") + block(0x80, info) + frames,
          "its FLAC metadata does not begin with a STREAMINFO block" },
        { "STREAMINFO of 33 bytes", "fLaC" + block(0x80, info.left(33)) + frames,
          "its FLAC STREAMINFO block is 33 bytes long, not 34" },
        { "a block size below 16", "fLaC" + block(0x80, infoWith(0, QByteArray("\x00\x0f", 2))) + frames,
          "its FLAC STREAMINFO block gives block sizes of 15 to 4096 samples" },
        { "the smaller block size above the larger",
          "fLaC" + block(0x80, infoWith(0, QByteArray("\x10\x01", 2))) + frames,
          "its FLAC STREAMINFO block gives block sizes of 4097 to 4096 samples" },
        { "a sample rate of 0",
          "fLaC" + block(0x80, infoWith(10, QByteArray("\x00\x00", 2) + char(info.at(12) & 0x0f))) + frames,
          "its FLAC STREAMINFO block gives a sample rate of 0" },
        // Bits per sample less one: the last bit of byte 12 (clear here) and the top of byte 13.
        { "3 bits per sample",
          "fLaC" + block(0x80, infoWith(13, QByteArray(1, char(0x20 | (info.at(13) & 0x0f))))) + frames,
          "its FLAC STREAMINFO block gives 3 bits per sample" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioContent::flacMetadataFault(written(c.data)), QString::fromUtf8(c.fault));
    }
    // Real files must pass as well: FLAC data under an MP3 name, a stream with an empty comment,
    // and a WAV file, which has no FLAC metadata to find fault with.
    for (const char *file :
         { "tone-8khz.flac", "flac-data-named.mp3", "flac-with-empty-comment.flac", "tone-8khz.wav" }) {
        SCOPED_TRACE(file);
        EXPECT_EQ(AudioContent::flacMetadataFault(fixture(file)), QString());
    }
    // The marker and STREAMINFO, then text read as a block header.
    EXPECT_EQ(AudioContent::flacMetadataFault(fixture("flac-streaminfo-then-other-data.mp3")),
              QStringLiteral("its FLAC metadata block at byte 42 runs past the end of the file"));
}

TEST(AudioContent, TheSoundOfAnMp3LiesBetweenItsTags)
{
    const auto fixtureSize = [](const char *file) {
        return QFileInfo(fixture(file)).size();
    };
    // ID3v2 (the size in its header) before, ID3v1 (128 bytes) after.
    const std::optional<AudioContent::Range> tagged
        = AudioContent::mpegSound(fixture("id3v2-and-id3v1-tags.mp3"));
    // Later lines read through `tagged`, so the test must stop here if there is no range.
    ASSERT_TRUE(tagged);
    QFile file(fixture("id3v2-and-id3v1-tags.mp3"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // An ID3v2 header alone takes 10 bytes, so a start beyond that shows that the body of the tag
    // was skipped too.
    EXPECT_GT(tagged->start, 10);
    // An MPEG frame header begins with 0xff, so the sound starts right at a frame.
    EXPECT_EQ(bytes.mid(tagged->start, 1), QByteArray("\xff"));
    EXPECT_EQ(tagged->end, bytes.size() - 128);
    // The end is exclusive: the byte at `end` is already the first of the ID3v1 tag, which begins
    // with `TAG`.
    EXPECT_EQ(bytes.mid(tagged->end, 3), QByteArray("TAG"));

    const std::optional<AudioContent::Range> plain
        = AudioContent::mpegSound(fixture("cbr-without-info-header.mp3"));
    ASSERT_TRUE(plain);
    // Without tags the range is the whole file, from 0 to its size.
    EXPECT_EQ(plain->start, 0);
    EXPECT_EQ(plain->end, fixtureSize("cbr-without-info-header.mp3"));

    // A file without MPEG sound and a file that is missing both give no range, so the caller
    // cannot tell these two apart here.
    EXPECT_FALSE(AudioContent::mpegSound(fixture("tone-8khz.wav")));
    EXPECT_FALSE(AudioContent::mpegSound(fixture("no-such-file.mp3")));
}
