// Decoding of the tour's texts: the catalogue and plain stop texts are
// Windows-1251, unless a file says otherwise: one that begins with a UTF-16
// byte-order mark (Notepad's "Unicode") is UTF-16, and one that is entirely
// valid UTF-8 is UTF-8, so that tours written on Linux work too. The mark
// itself is no character of the text and is dropped.
#pragma once

#include <QByteArray>
#include <QString>

namespace TextCodec {

// True when every byte sequence of `bytes` is well-formed UTF-8.
bool isValidUtf8(const QByteArray &bytes);

// Windows-1251 to Unicode; the byte 0x98, which the code page leaves
// undefined, becomes U+FFFD and does not stop the decoding.
QString fromWindows1251(const QByteArray &bytes);

enum class Encoding { Windows1251, Utf8, Utf16LE, Utf16BE };

// How decode() reads `bytes`: UTF-16 after the mark FF FE (little endian) or
// FE FF (big endian); UTF-8 when every byte sequence is well-formed UTF-8,
// with or without the mark EF BB BF; Windows-1251 otherwise, every byte kept
// (a broken UTF-8 file with a mark shows the mark as its three letters).
Encoding encodingOf(const QByteArray &bytes);

// The text of `bytes` in the encoding encodingOf() finds, without the mark.
// UTF-16 with an odd last byte or an unpaired surrogate shows U+FFFD there.
QString decode(const QByteArray &bytes);

// The text of a file's bytes up to its first NUL character: in an 8-bit file
// the first zero byte, in a UTF-16 file the first zero code unit.
QString decodeUpToNul(const QByteArray &bytes);

// The length of the byte-order mark `bytes` begins with (2 or 3), 0 for none.
qsizetype byteOrderMarkLength(const QByteArray &bytes);

} // namespace TextCodec
