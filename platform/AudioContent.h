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

// The length of the ID3v2 tag at the start of `head` (header, body and
// footer), 0 when there is none (a size that is not synchsafe is no tag).
qint64 id3v2Length(const QByteArray &head);

} // namespace AudioContent
