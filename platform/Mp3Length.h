// The exact playing length of an MP3 file: the number of samples the MP3
// decoder puts out, counted by reading every frame header. The length an MP3
// decoder reports without that scan is guessed from the first frame's bit rate
// and is far off for VBR files without a Xing/Info header.
#pragma once

#include <QString>

class Mp3Length
{
public:
    // Scans the file at `path`; `builtName` is the name the errors give.
    // Raises "Cannot open file <builtName>" when the file cannot be read, and
    // MediaPlayer::cannotPlayMessage when it holds no MPEG audio. A LAME tag's
    // encoder delay and padding are left out, as the decoder drops them too.
    static Mp3Length scan(const QString &path, const QString &builtName);

    qint64 samples() const { return m_samples; }
    qint32 sampleRate() const { return m_sampleRate; }
    // Whole milliseconds, truncated; at most the largest 32-bit value.
    qint32 milliseconds() const;

private:
    qint64 m_samples = 0;
    qint32 m_sampleRate = 0;
};
