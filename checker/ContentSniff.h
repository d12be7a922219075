// What a file's bytes hold, told from the bytes alone and not from its name:
// picture formats, the few JPEG facts that change how a picture shows, the
// lengths that WAV, FLAC and Ogg files carry, and the encoding of a text. The
// checker compares these with what the player makes of the file. Where the
// player itself tells a fact from the bytes (the audio kind, where MPEG frames
// start, the EXIF orientation), these use the player's own parsers, so that
// the checker never reads a file otherwise than the player does.
// Plain functions on byte arrays; safe on any thread and on any input.
#pragma once

#include "platform/audio/AudioContent.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace ContentSniff {

enum class PictureFormat { Unknown, Jpeg, Png, Bmp, Gif, Ico, Webp, Tiff };
enum class AudioFormat { Unknown, Mpeg, Wav, Ogg, Flac, Empty };
// Utf16Le and Utf16Be: UTF-16 without a byte-order mark, told by the zero
// bytes every other byte (what iconv and some exporters write).
enum class TextEncoding { Ascii, Utf8, Utf8Bom, Utf16LeBom, Utf16BeBom, Utf16Le, Utf16Be, Windows1251, Rtf };

PictureFormat pictureFormat(const QByteArray &head);
// "JPEG", "PNG", "Windows bitmap", ...; "unknown data" for Unknown.
QString pictureFormatName(PictureFormat format);
// The format the player's loader expects for a name's extension, Unknown when
// it has none.
PictureFormat pictureFormatForName(const QString &builtName);

struct JpegFacts
{
    bool progressive = false;
    // EXIF orientation 1 to 8; 1 ("normal") when the file has none.
    int orientation = 1;
};
JpegFacts jpegFacts(const QByteArray &bytes);

// What the player's own sniffing (AudioContent) made of a file of `fileSize`
// bytes; none, a file that could not be read, is Unknown.
AudioFormat audioFormat(std::optional<AudioContent::Kind> kind, qint64 fileSize);
// "MPEG audio", "WAV", ...; "no audio the player recognises" for Unknown.
QString audioFormatName(AudioFormat format);
// The playing length a WAV, FLAC or Ogg (Vorbis or Opus) file states, in
// milliseconds; -1 when it cannot be told.
qint64 statedAudioLengthMs(AudioFormat format, const QByteArray &file);

// For an MPEG file, from its first bytes `head` (a few hundred kilobytes do)
// and its size: whether its first frame carries a Xing, Info or VBRI header,
// and whether the frames that follow change bit rate (a VBR file).
struct MpegFacts
{
    bool hasLengthHeader = false;
    bool variableBitRate = false;
    // The length guessed from the file size and the first frame's bit rate.
    qint64 guessedLengthMs = -1;
};
MpegFacts mpegFacts(const QByteArray &head, qint64 fileSize);

TextEncoding textEncoding(const QByteArray &bytes);
QString textEncodingName(TextEncoding encoding);
// For RTF: the groups still open where the bytes end, 0 for a whole file
// (escaped braces and backslashes do not count).
int openRtfGroups(const QByteArray &bytes);

// The text as its bytes really are, whatever the player makes of it: BOMs
// honoured, valid UTF-8 as UTF-8, else Windows-1251. Empty for RTF.
QString trueText(const QByteArray &bytes);

} // namespace ContentSniff
