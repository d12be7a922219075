// What an audio file holds, told from its first bytes rather than its name, so
// that a track saved under the wrong extension still goes to the decoder that
// can play it and is timed by its real length.
//
// MPEG audio has no signature of its own: it is recognised by frame headers
// that follow one another, each starting where the one before says it ends.
// A single frame sync (eleven bits set) turns up by chance in any sound data
// every few kilobytes, and the MP3 decoder's scan would take such false frames
// for a short track; four chained headers do not happen by chance.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <optional>

namespace AudioContent {

enum class Kind {
    Unknown, // none of those below
    Mpeg, // MPEG audio frames (layer I, II or III), after an optional ID3v2 tag
    Wav, // RIFF/WAVE (or RIFX, RF64)
    OggVorbis, // an Ogg stream whose first packet is a Vorbis header
    Opus, // an Ogg stream whose first packet is an Opus header
    Flac, // a native FLAC stream, after an optional ID3v2 tag
};

// How many bytes of a file sniff() looks at, after an ID3v2 tag.
constexpr qsizetype sniffBytes = 64 * 1024;
// Frames that must follow one another for MPEG audio (fewer when the file ends
// right after the last of them).
constexpr int chainedFrames = 4;

// What `head` holds: the first bytes of a file (an ID3v2 tag is skipped; one
// that claims to run past the end of the file counts as no tag). `fileSize` is the whole file's, so that a
// track of fewer frames than chainedFrames that ends exactly at the file's end still counts.
Kind sniff(const QByteArray &head, qint64 fileSize);

// The kind of the file at `path`, read from its first bytes (and past an ID3v2
// tag however long); none when the file cannot be read.
std::optional<Kind> sniffFile(const QString &path);

// The offset of the first of chainedFrames MPEG audio frame headers that
// follow one another in `data`, searched from `from`; -1 when there is none.
// `dataEndsFile` lets a shorter chain that ends exactly at the end count.
qsizetype firstChainedFrame(const QByteArray &data, qsizetype from, bool dataEndsFile);

// Bytes of the ID3v1 and APEv2 tags at the end of `file`, which hold no audio.
qint64 trailingTagBytes(QFile &file);

// Where the MPEG audio frames of the file at `path` lie: from the first of
// chained frames after any ID3v2 tag to the end less the tags there; none when
// the file holds no MPEG audio or cannot be read.
struct Range
{
    qint64 start = 0;
    qint64 end = 0;
};
std::optional<Range> mpegSound(const QString &path);

// The offsets, in the file at `path`, of the header bytes of the comment
// (VORBIS_COMMENT) blocks of a native FLAC stream; empty when the file holds
// none or is no FLAC stream. The system's FLAC decoder copies every comment
// with a string function and crashes on one that the stream library leaves
// without text (an empty comment, or one cut short by the block's end); the
// comments play no part in the sound, so the media player hands the decoder
// these blocks marked as padding, which it skips.
QList<qint64> flacCommentBlocks(const QString &path);

// Why the metadata of the native FLAC stream at `path` is not well formed;
// empty when it is, and when the file is no FLAC stream or cannot be read.
// Well formed: a STREAMINFO block of 34 bytes first, with block sizes of 16
// to 65535 samples (the smaller first), a sample rate and at least 4 bits per
// sample; then blocks one after the other, none of them a second STREAMINFO
// or of the invalid type 127, up to one marked last, all within the file. The
// system's FLAC decoder refuses a chain that is not, but only after it has
// taken memory for the STREAMINFO it read, which it never gives back; so the
// media player refuses such a stream before the decoder sees it.
QString flacMetadataFault(const QString &path);

// The length of the ID3v2 tag at the start of `head` (header, body and
// footer), 0 when there is none (a size that is not synchsafe is no tag).
qint64 id3v2Length(const QByteArray &head);

} // namespace AudioContent
