// Decoding of the tour's 8-bit texts: the catalogue and plain stop texts are
// Windows-1251, unless a file is entirely valid UTF-8, which is then read as
// UTF-8 so that tours written on Linux work too.
#pragma once

#include <QByteArray>
#include <QString>

namespace TextCodec {

// True when every byte sequence of `bytes` is well-formed UTF-8.
bool isValidUtf8(const QByteArray &bytes);

// Windows-1251 to Unicode; the byte 0x98, which the code page leaves
// undefined, becomes U+FFFD and does not stop the decoding.
QString fromWindows1251(const QByteArray &bytes);

// UTF-8 when `bytes` is valid UTF-8, Windows-1251 otherwise.
QString decode(const QByteArray &bytes);

} // namespace TextCodec
