/*
 * Measures an MP3 by letting mpg123 walk its frames, then keeps the sample count and rate, from
 * which milliseconds are worked out on demand. Failures leave as an Error that carries the
 * caller's name for the file, not its path. The handle is released on every way out, thrown errors
 * included.
 */
#include "platform/Mp3Length.h"

#include "platform/Error.h"
#include "platform/MediaPlayer.h"

#include <QFile>

#include <mpg123.h>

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

QString reasonOf(int code)
{
    return QString::fromUtf8(mpg123_plain_strerror(code));
}

} // namespace

Mp3Length Mp3Length::scan(const QString &path, const QString &builtName)
{
    // Required before the first handle by libraries older than 1.27; a no-op after.
    static const int initialised = mpg123_init();
    // The result is kept for the whole run, so after one failed initialisation every later scan
    // fails here too.
    if (initialised != MPG123_OK)
        throw Error(MediaPlayer::cannotPlayMessage(builtName, reasonOf(initialised)));

    int code = MPG123_OK;
    const std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &code));
    if (!handle)
        throw Error(MediaPlayer::cannotPlayMessage(builtName, reasonOf(code)));
    // Added to the defaults, which include gapless decoding: the length then
    // matches what SDL_mixer's own mpg123 decoder plays.
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);

    if (mpg123_open(handle.get(), QFile::encodeName(path).constData()) != MPG123_OK)
        throw Error::cannotOpenFile(builtName);

    const QString noAudio = QStringLiteral("it holds no MPEG audio");
    if (mpg123_scan(handle.get()) != MPG123_OK)
        throw Error(MediaPlayer::cannotPlayMessage(builtName, noAudio));
    const off_t samples = mpg123_length(handle.get());
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (samples <= 0 || mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0)
        throw Error(MediaPlayer::cannotPlayMessage(builtName, noAudio));

    Mp3Length length;
    length.m_samples = qint64(samples);
    length.m_sampleRate = qint32(rate);
    return length;
}

qint32 Mp3Length::milliseconds() const
{
    // A default-constructed length has rate 0 and would otherwise divide by zero.
    if (m_sampleRate <= 0)
        return 0;
    // Multiplying first keeps the fraction of a second: 66150 samples at 44100 give 1500, while
    // dividing first would give 1000.
    const qint64 ms = m_samples * 1000 / m_sampleRate;
    return qint32(qMin<qint64>(ms, std::numeric_limits<qint32>::max()));
}
