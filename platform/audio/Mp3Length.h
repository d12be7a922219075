// The exact playing length of an MP3 file: the number of samples the MP3
// decoder puts out. When the first frame is a Xing/Info frame with the
// encoder's LAME tag, its frame count less the encoder delay and padding is
// that number, read from the first kilobytes of the file; otherwise every
// frame header is read. The length an MP3 decoder reports without either is
// guessed from the first frame's bit rate and is far off for VBR files without
// a Xing/Info header.
//
// Reentrant: measure, fromHeader and scan may run on any thread at once.
#pragma once

#include <QString>

#include <optional>

class Mp3Length
{
public:
    // Scans the file at `path`; `builtName` is the name the errors give.
    // Raises "Cannot open file <builtName>" when the file cannot be read, and
    // MediaPlayer::cannotPlayMessage when it holds no MPEG audio. A LAME tag's
    // encoder delay and padding are left out, as the decoder drops them too.
    static Mp3Length scan(const QString &path, const QString &builtName);

    // The length from the first frame's Xing/Info header and LAME tag, when
    // they give it exactly: a frame count, the encoder delay and padding, and
    // a stream size that agrees with the file's size to within one frame (a
    // file cut short or with data appended disagrees). None otherwise, also
    // when the file cannot be read; it never raises.
    static std::optional<Mp3Length> fromHeader(const QString &path);

    // fromHeader when it gives the length, else scan; raises as scan does.
    static Mp3Length measure(const QString &path, const QString &builtName);

    // How the length was found: from the header alone, or by the frame scan.
    bool fromHeaderOnly() const { return m_fromHeader; }

    qint64 samples() const { return m_samples; }
    qint32 sampleRate() const { return m_sampleRate; }
    // Whole milliseconds, truncated; at most the largest 32-bit value.
    qint32 milliseconds() const;

private:
    qint64 m_samples = 0;
    qint32 m_sampleRate = 0;
    bool m_fromHeader = false;
};
