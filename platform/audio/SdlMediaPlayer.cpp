#include "platform/audio/SdlMediaPlayer.h"

#include "platform/audio/AudioContent.h"
#include "platform/audio/Mp3Length.h"
#include "platform/audio/TrackLengths.h"
#include "platform/content/ContentFolder.h"
#include "platform/errors/Error.h"
#include "platform/errors/ErrorReport.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTimer>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

constexpr int outputRate = 44100;
constexpr int outputChannels = 2;
// 1024 frames, about 23 ms: the step in which the device takes the sound.
// A smaller buffer would start the sound sooner after Play, but SDL's dummy and
// disk drivers wait whole milliseconds per buffer, so at 512 frames they play
// 4 % fast and at 256 frames 13 %; and a kiosk's device underruns less often
// with the larger one. The presentation lines itself up with the position.
constexpr int bufferFrames = 1024;

QString withoutFullStop(QString reason)
{
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return reason;
}

QString sdlError()
{
    return withoutFullStop(QString::fromUtf8(SDL_GetError()));
}

// A file source for SDL_mixer: the bytes of the file from `start` to `end`,
// as stored, except the type of the blocks at `commentBlocks`, which it gives
// as padding (keeping the last-block flag). The system's decoders have faults
// in the parts of a file that hold no sound: its MP3 decoder reads past its
// buffers on a damaged ID3 tag, its FLAC decoder crashes on an empty comment
// (both found by the audio fuzzer). So an MP3 reaches it without its tags and
// a FLAC stream with its comments as padding; neither changes the sound.
struct SourceView
{
    SDL_RWops *file = nullptr;
    qint64 start = 0;
    qint64 end = 0;
    QList<qint64> commentBlocks;
};

SourceView *sourceView(SDL_RWops *context)
{
    return static_cast<SourceView *>(context->hidden.unknown.data1);
}

// Takes `file` over: it is closed with the view, or at once when no view can
// be made.
SDL_RWops *viewOf(SDL_RWops *file, const SourceView &view)
{
    SDL_RWops *context = SDL_AllocRW();
    if (!context) {
        SDL_RWclose(file);
        return nullptr;
    }
    context->type = SDL_RWOPS_UNKNOWN;
    context->hidden.unknown.data1 = new SourceView { file, view.start, view.end, view.commentBlocks };
    context->size = [](SDL_RWops *self) -> Sint64 {
        return sourceView(self)->end - sourceView(self)->start;
    };
    context->seek = [](SDL_RWops *self, Sint64 offset, int whence) -> Sint64 {
        const SourceView *v = sourceView(self);
        const Sint64 at = SDL_RWtell(v->file);
        Sint64 target = 0;
        switch (whence) {
        case RW_SEEK_SET:
            target = v->start + offset;
            break;
        case RW_SEEK_CUR:
            target = at + offset;
            break;
        case RW_SEEK_END:
            target = v->end + offset;
            break;
        default:
            return SDL_SetError("Unknown seek origin");
        }
        if (at < 0 || target < v->start)
            return SDL_SetError("Seek before the start of the sound");
        const Sint64 reached = SDL_RWseek(v->file, target, RW_SEEK_SET);
        return reached < 0 ? reached : reached - v->start;
    };
    context->read = [](SDL_RWops *self, void *buffer, size_t size, size_t count) -> size_t {
        const SourceView *v = sourceView(self);
        const Sint64 from = SDL_RWtell(v->file);
        if (from < 0 || size == 0 || from >= v->end)
            return 0;
        const size_t items = std::min<size_t>(count, size_t((v->end - from) / Sint64(size)));
        const size_t read = SDL_RWread(v->file, buffer, size, items);
        const qint64 bytes = qint64(read) * qint64(size);
        constexpr quint8 padding = 1;
        for (const qint64 block : std::as_const(v->commentBlocks)) {
            if (block >= from && block < from + bytes) {
                auto &flagAndType = static_cast<quint8 *>(buffer)[block - from];
                flagAndType = quint8((flagAndType & 0x80) | padding);
            }
        }
        return read;
    };
    context->write = [](SDL_RWops *, const void *, size_t, size_t) -> size_t {
        return 0;
    };
    context->close = [](SDL_RWops *self) -> int {
        SourceView *v = sourceView(self);
        const int result = SDL_RWclose(v->file);
        delete v;
        SDL_FreeRW(self);
        return result;
    };
    if (SDL_RWseek(file, view.start, RW_SEEK_SET) < 0) {
        SDL_RWclose(context);
        return nullptr;
    }
    return context;
}

// The decoder a built name's extension asks for; an extension no decoder
// plays is refused before the file is looked at.
Mix_MusicType musicTypeFor(const QString &builtName)
{
    QString name = builtName;
    name.replace(u'\\', u'/');
    const QString extension = QFileInfo(name).suffix().toLower();
    if (extension == u"mp3")
        return MUS_MP3;
    if (extension == u"wav")
        return MUS_WAV;
    if (extension == u"ogg")
        return MUS_OGG;
    if (extension == u"flac")
        return MUS_FLAC;
    if (extension == u"opus")
        return MUS_OPUS;
    const QString reason = extension.isEmpty()
        ? QStringLiteral("its name has no extension, so no audio decoder is chosen")
        : QStringLiteral("no audio decoder plays files with the extension .%1").arg(extension);
    throw Error(MediaPlayer::cannotPlayMessage(builtName, reason));
}

// The decoder for what the file holds: its content decides when it is one of
// the formats played here, whatever the name says; content that is none of
// them goes to the decoder of the name, which refuses it with its own reason.
// SDL_mixer is never left to guess, since it would take stray bytes of other
// data for MP3 frames.
Mix_MusicType musicTypeFor(AudioContent::Kind kind, Mix_MusicType byName)
{
    switch (kind) {
    case AudioContent::Kind::Mpeg:
        return MUS_MP3;
    case AudioContent::Kind::Wav:
        return MUS_WAV;
    case AudioContent::Kind::OggVorbis:
        return MUS_OGG;
    case AudioContent::Kind::Opus:
        return MUS_OPUS;
    case AudioContent::Kind::Flac:
        return MUS_FLAC;
    case AudioContent::Kind::Unknown:
        break;
    }
    return byName;
}

// Initialises SDL audio on `driver` (empty: SDL's choice) and opens the mixer
// on it; on failure leaves SDL audio as it was and gives SDL's reason.
bool openMixer(const QByteArray &driver, QString *failure)
{
    SDL_SetMainReady();
    // SDL's audio brings up its event system, which would otherwise catch
    // SIGINT and SIGTERM and leave the player running when the kiosk's
    // session or an administrator asks it to end.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!driver.isEmpty())
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.constData(), SDL_HINT_OVERRIDE);
    const int initialised = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (!driver.isEmpty())
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (initialised < 0) {
        *failure = sdlError();
        return false;
    }
    if (Mix_OpenAudio(outputRate, MIX_DEFAULT_FORMAT, outputChannels, bufferFrames) < 0) {
        *failure = sdlError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// Loads the file at `path` (built name `name`) into the decoder `type` of the
// open mixer; raises an Error naming the file when it cannot.
Mix_Music *loadMusic(const QString &path, const QString &name, Mix_MusicType type)
{
    if (type == MUS_FLAC) {
        const QString fault = AudioContent::flacMetadataFault(path);
        if (!fault.isEmpty())
            throw Error(MediaPlayer::cannotPlayMessage(name, fault));
    }
    SDL_RWops *source = SDL_RWFromFile(QFile::encodeName(path).constData(), "rb");
    if (!source)
        throw Error::cannotOpenFile(name);
    SourceView view { nullptr, 0, SDL_RWsize(source), {} };
    if (type == MUS_FLAC)
        view.commentBlocks = AudioContent::flacCommentBlocks(path);
    if (type == MUS_MP3) {
        if (const std::optional<AudioContent::Range> sound = AudioContent::mpegSound(path)) {
            view.start = sound->start;
            view.end = sound->end;
        }
    }
    if (view.end < 0) {
        SDL_RWclose(source);
        throw Error(MediaPlayer::cannotPlayMessage(name, sdlError()));
    }
    if (!(source = viewOf(source, view)))
        throw Error(MediaPlayer::cannotPlayMessage(name, sdlError()));
    // Closes `source` whether it succeeds or not.
    Mix_Music *music = Mix_LoadMUSType_RW(source, type, 1);
    if (!music)
        throw Error(MediaPlayer::cannotPlayMessage(name, sdlError()));
    return music;
}

// SDL_mixer does not tell which device it opened: the one open device, which
// the mixer starts at once.
SDL_AudioDeviceID mixerDevice()
{
    // SDL keeps at most 16 devices open, numbered from 1.
    for (SDL_AudioDeviceID id = 1; id <= 16; ++id) {
        if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING)
            return id;
    }
    return 0;
}

} // namespace

SdlMediaPlayer::SdlMediaPlayer(QByteArray audioDriver)
    : m_audioDriver(std::move(audioDriver)), m_lengths(std::make_unique<TrackLengths>())
{ }

SdlMediaPlayer::~SdlMediaPlayer()
{
    close();
    closeMixer();
}

void SdlMediaPlayer::useDevice()
{
    m_output = Output::Device;
    m_mixerOpen = true;
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    const SDL_AudioDeviceID device = mixerDevice();
    {
        const std::lock_guard<std::mutex> lock(m_heardMutex);
        m_deviceRate = rate;
        m_bytesPerFrame = int(SDL_AUDIO_BITSIZE(format) / 8) * channels;
        m_deviceId = device;
    }
    const QString driver = QString::fromUtf8(SDL_GetCurrentAudioDriver());
    char *name = nullptr;
    SDL_AudioSpec defaultDevice;
    if (SDL_GetDefaultAudioInfo(&name, &defaultDevice, 0) == 0 && name && *name)
        m_deviceName = QStringLiteral("%1 on %2").arg(QString::fromUtf8(name), driver);
    else
        m_deviceName = driver;
    SDL_free(name);
    Mix_SetPostMix(&SdlMediaPlayer::countMixedMusic, this);
}

void SdlMediaPlayer::closeMixer()
{
    if (m_music) {
        Mix_FreeMusic(m_music);
        m_music = nullptr;
    }
    if (!m_mixerOpen)
        return;
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_mixerOpen = false;
    const std::lock_guard<std::mutex> lock(m_heardMutex);
    m_deviceId = 0;
}

bool SdlMediaPlayer::openDecoderOnly()
{
    QString failure;
    m_mixerOpen = openMixer(QByteArrayLiteral("dummy"), &failure);
    return m_mixerOpen;
}

void SdlMediaPlayer::openOutput()
{
    QString failure;
    if (openMixer(m_audioDriver, &failure)) {
        useDevice();
        return;
    }

    m_output = Output::Silent;
    // The decoders need an open mixer; SDL's dummy driver gives one without a
    // device. Should even that fail, MP3 files are still checked and measured.
    QString dummyFailure;
    m_mixerOpen = openMixer(QByteArrayLiteral("dummy"), &dummyFailure);
    // Through the report, so that the log and the kiosk's status have it too.
    const QString message
        = QStringLiteral("No audio device could be opened (%1). The tour plays in silence").arg(failure);
    ErrorReport::guard([&message] { throw Error(message); });
}

void SdlMediaPlayer::close()
{
    if (m_music) {
        // Halts the track first when it is the one playing.
        Mix_FreeMusic(m_music);
        m_music = nullptr;
    }
    m_lengthMs = 0;
    m_lengthKnown = true;
    m_lengths->cancelWait();
    m_state = State::NotOpen;
    m_onClock = false;
    m_clockBaseMs = 0;
    m_clock.invalidate();
    m_heldMs = 0;
    const std::lock_guard<std::mutex> lock(m_heardMutex);
    m_heardFrames = 0;
    m_lastBufferFrames = 0;
}

void SdlMediaPlayer::Open()
{
    if (m_output == Output::NotTried)
        openOutput();
    close();

    const QString name = FileName;
    const Mix_MusicType byName = musicTypeFor(name);
    const QString path = ContentFolder::resolve(name);
    const std::optional<AudioContent::Kind> kind = AudioContent::sniffFile(path);
    if (!kind)
        throw Error::cannotOpenFile(name);
    const Mix_MusicType type = musicTypeFor(*kind, byName);
    // Frame syncs found by chance in other data would give a false length.
    if (type == MUS_MP3 && *kind != AudioContent::Kind::Mpeg)
        throw Error(cannotPlayMessage(name, QStringLiteral("it holds no MPEG audio")));

    qint32 lengthMs = 0;
    bool measureLater = false;
    if (type == MUS_MP3) {
        // Measured ahead, or given by the header; otherwise the scan runs
        // while the track plays.
        if (const std::optional<Mp3Length> length = m_lengths->known(path))
            lengthMs = length->milliseconds();
        else
            measureLater = true;
    }

    // While the device is lost the track is checked and measured on a decoder
    // alone; it is loaded again when a device opens.
    const bool decoderOnly = m_output == Output::Lost && openDecoderOnly();
    if (!m_mixerOpen) {
        if (type != MUS_MP3)
            throw Error(cannotPlayMessage(name, QStringLiteral("no audio decoder could be started")));
    } else {
        try {
            m_music = loadMusic(path, name, type);
            if (type != MUS_MP3) {
                // Exact for these formats: WAV and FLAC carry their sample count, and
                // Ogg Vorbis gives it from the last page's granule position.
                const double seconds = Mix_MusicDuration(m_music);
                if (!(seconds >= 0.0))
                    throw Error(cannotPlayMessage(name, QStringLiteral("its length cannot be found")));
                const double ms = std::floor(seconds * 1000.0 + 1e-6);
                lengthMs = qint32(qMin<double>(ms, std::numeric_limits<qint32>::max()));
            }
        } catch (...) {
            if (m_music) {
                Mix_FreeMusic(m_music);
                m_music = nullptr;
            }
            if (decoderOnly)
                closeMixer();
            throw;
        }
        if (decoderOnly)
            closeMixer();
    }
    m_path = path;
    m_name = name;
    m_musicType = type;
    m_lengthMs = lengthMs;
    m_state = State::AtStart;
    if (measureLater)
        measureWhilePlaying(path, name);
}

bool SdlMediaPlayer::checkOutput()
{
    if (m_output == Output::Device) {
        const SDL_AudioDeviceID device = [this] {
            const std::lock_guard<std::mutex> lock(m_heardMutex);
            return m_deviceId;
        }();
        if (device != 0 && SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED)
            loseOutput();
    } else if (m_output == Output::Lost) {
        reopenOutput();
    }
    return m_output == Output::Lost;
}

void SdlMediaPlayer::loseOutput()
{
    // Where the sound stopped: the device took nothing more once it went.
    m_state = currentState();
    m_heldMs = positionMs();
    closeMixer();
    m_output = Output::Lost;
    m_onClock = false;
    m_clock.invalidate();
    const QString message
        = QStringLiteral("The audio device was lost (%1). The tour waits where its sound stopped until a "
                         "device can be opened again")
              .arg(m_deviceName);
    // Reported from the event loop once the caller has held its presentation,
    // since the error box waits for its OK in an event loop of its own.
    QTimer::singleShot(0, [message] { ErrorReport::guard([&message] { throw Error(message); }); });
}

void SdlMediaPlayer::reopenOutput()
{
    QString failure;
    if (!openMixer(m_audioDriver, &failure))
        return;
    useDevice();
    if (m_state == State::NotOpen)
        return;
    try {
        m_music = loadMusic(m_path, m_name, Mix_MusicType(m_musicType));
    } catch (const Error &) {
        // The file went meanwhile: the track goes on on the clock.
    }
    const SDL_AudioDeviceID device = [this] {
        const std::lock_guard<std::mutex> lock(m_heardMutex);
        // Rounded up, so that the position goes on from no less than where it stood.
        m_heardFrames = (m_heldMs * m_deviceRate + 999) / 1000;
        m_lastBufferFrames = 0;
        return m_deviceId;
    }();
    m_clockBaseMs = m_heldMs;
    m_clock.invalidate();
    if (m_state != State::Playing && m_state != State::Paused)
        return;
    // Started where the sound stopped, and paused there at once when it was
    // paused meanwhile, before the device takes a buffer of it.
    SDL_LockAudioDevice(device);
    m_onClock = !m_music || Mix_FadeInMusicPos(m_music, 0, 0, double(m_heldMs) / 1000.0) < 0;
    if (!m_onClock && m_state == State::Paused)
        Mix_PauseMusic();
    SDL_UnlockAudioDevice(device);
    if (m_state == State::Playing)
        m_clock.start();
}

void SdlMediaPlayer::prepare(const QString &builtName)
{
    try {
        if (musicTypeFor(builtName) == MUS_MP3)
            m_lengths->prepare(ContentFolder::resolve(builtName), builtName);
    } catch (const Error &) {
        // Open reports it.
    }
}

void SdlMediaPlayer::measureWhilePlaying(const QString &path, const QString &builtName)
{
    m_lengthKnown = false;
    m_lengths->whenMeasured(path, builtName, [this](const Mp3Length *length, const Error *error) {
        m_lengthMs = length ? length->milliseconds() : 0;
        m_lengthKnown = true;
        // The track already plays; a file the scan finds no audio in is
        // reported now, and its presentation is not timed.
        if (error)
            ErrorReport::guard([error] { throw Error(error->message(), error->file()); });
        else if (OnLengthKnown)
            OnLengthKnown();
    });
}

bool SdlMediaPlayer::measuringLength() const
{
    return m_lengths->busy();
}

qint64 SdlMediaPlayer::lengthBoundMs() const
{
    return m_lengthKnown ? qint64(m_lengthMs) : std::numeric_limits<qint64>::max();
}

void SdlMediaPlayer::Play()
{
    m_state = currentState();
    switch (m_state) {
    case State::NotOpen:
    case State::Playing:
        return;
    case State::AtStart:
    case State::AtEnd:
        startFromBeginning();
        return;
    case State::Paused:
        m_state = State::Playing;
        // Held while the device is lost.
        if (m_output == Output::Lost)
            return;
        if (!m_onClock)
            Mix_ResumeMusic();
        m_clock.start();
        return;
    }
}

void SdlMediaPlayer::Pause()
{
    m_state = currentState();
    switch (m_state) {
    case State::NotOpen:
        throw Error(notOpenMessage());
    case State::Playing:
        m_state = State::Paused;
        if (m_output == Output::Lost)
            return;
        if (!m_onClock)
            Mix_PauseMusic();
        m_clockBaseMs = clockMs();
        m_clock.invalidate();
        return;
    case State::Paused:
        Play();
        return;
    case State::AtStart:
    case State::AtEnd:
        return;
    }
}

void SdlMediaPlayer::startFromBeginning()
{
    {
        // Before the track starts, so that no buffer of it is lost to the reset.
        const std::lock_guard<std::mutex> lock(m_heardMutex);
        m_heardFrames = 0;
        m_lastBufferFrames = 0;
    }
    m_state = State::Playing;
    // Held at the start while the device is lost.
    if (m_output == Output::Lost) {
        m_heldMs = 0;
        return;
    }
    // A track that cannot be started plays in silence on the clock, so the
    // tour keeps its timing; the contract reports no failure to play.
    m_onClock = m_output != Output::Device || !m_music || Mix_PlayMusic(m_music, 0) < 0;
    m_clockBaseMs = 0;
    m_clock.start();
}

bool SdlMediaPlayer::reachedEnd() const
{
    if (m_output == Output::Lost)
        return m_heldMs >= lengthBoundMs();
    if (m_onClock)
        return clockMs() >= lengthBoundMs();
    return !Mix_PlayingMusic();
}

SdlMediaPlayer::State SdlMediaPlayer::currentState() const
{
    if (m_state == State::Playing && reachedEnd())
        return State::AtEnd;
    return m_state;
}

MediaPlayer::Mode SdlMediaPlayer::mode() const
{
    switch (currentState()) {
    case State::NotOpen:
        return Mode::NotOpen;
    case State::AtStart:
    case State::AtEnd:
        return Mode::Stopped;
    case State::Playing:
        return Mode::Playing;
    case State::Paused:
        return Mode::Paused;
    }
    return Mode::NotOpen;
}

qint64 SdlMediaPlayer::positionMs() const
{
    switch (currentState()) {
    case State::NotOpen:
    case State::AtStart:
        return 0;
    case State::AtEnd:
        return m_lengthMs;
    case State::Playing:
    case State::Paused:
        if (m_output == Output::Lost)
            return qMin<qint64>(m_heldMs, lengthBoundMs());
        return qMin<qint64>(m_onClock ? clockMs() : heardMs(), lengthBoundMs());
    }
    return 0;
}

qint64 SdlMediaPlayer::clockMs() const
{
    return m_clockBaseMs + (m_clock.isValid() ? m_clock.elapsed() : 0);
}

qint64 SdlMediaPlayer::heardMs() const
{
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard<std::mutex> lock(m_heardMutex);
    if (m_heardFrames <= 0 || m_deviceRate <= 0)
        return 0;
    // The last buffer is heard as the device plays it, at the clock's pace;
    // all the ones before it have been heard in full.
    const qint64 beforeUs = (m_heardFrames - m_lastBufferFrames) * 1000000 / m_deviceRate;
    const qint64 bufferUs = m_lastBufferFrames * 1000000 / m_deviceRate;
    const qint64 sinceUs
        = std::chrono::duration_cast<std::chrono::microseconds>(now - m_lastBufferAt).count();
    return (beforeUs + qBound<qint64>(0, sinceUs, bufferUs)) / 1000;
}

void SdlMediaPlayer::countMixedMusic(void *self, unsigned char *, int bytes)
{
    // Runs on the audio thread under the mixer's lock, after the buffer has
    // been mixed: the music's state is the one that buffer was mixed with.
    if (!Mix_PlayingMusic() || Mix_PausedMusic())
        return;
    auto *player = static_cast<SdlMediaPlayer *>(self);
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard<std::mutex> lock(player->m_heardMutex);
    if (player->m_bytesPerFrame <= 0)
        return;
    // SDL goes on asking for buffers of a device that has gone, for nothing.
    if (player->m_deviceId != 0 && SDL_GetAudioDeviceStatus(player->m_deviceId) != SDL_AUDIO_PLAYING)
        return;
    const qint64 frames = bytes / player->m_bytesPerFrame;
    player->m_heardFrames += frames;
    player->m_lastBufferFrames = frames;
    player->m_lastBufferAt = now;
}
