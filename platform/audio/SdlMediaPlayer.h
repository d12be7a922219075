// The media player on SDL2_mixer. The decoder is chosen by the file name's
// extension (".mp3", ".wav", ".ogg", ".flac", ".opus"), never guessed from the
// content, and an MP3's length comes from its Xing/Info header and LAME tag
// when they give it exactly, else from a scan of all its frames (Mp3Length),
// made ahead on a worker when prepare() names the track before its Open, or
// on that worker while the track already plays (see lengthKnown()).
//
// The audio device is opened at the first Open. When it cannot be opened the
// player says so once, in the error report, and goes on in silence: Open still
// opens and checks the file, Length is still exact, and Play and Pause run a
// clock, so the tour keeps its timing.
//
// A device that goes away later (SDL stops it: its sound server ended, it was
// unplugged) is found by checkOutput(), reported once, and the track is held
// where its sound stopped; each later checkOutput() tries the same driver
// again (well under a millisecond while the server is gone), and once it
// opens the track is loaded again and plays on from where it stood.
//
// SDL_mixer plays one track per process: only one player may play at a time.
#pragma once

#include "platform/audio/MediaPlayer.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <chrono>
#include <memory>
#include <mutex>

struct _Mix_Music;
class TrackLengths;

class SdlMediaPlayer : public MediaPlayer
{
public:
    // `audioDriver` names the SDL audio driver to use ("pulseaudio", "alsa",
    // "disk", ...); empty lets SDL choose (SDL_AUDIODRIVER, else the first that works).
    explicit SdlMediaPlayer(QByteArray audioDriver = QByteArray());
    ~SdlMediaPlayer() override;

    SdlMediaPlayer(const SdlMediaPlayer &) = delete;
    SdlMediaPlayer &operator=(const SdlMediaPlayer &) = delete;

    void Open() override;
    void Play() override;
    void Pause() override;
    qint32 Length() const override { return m_lengthKnown ? m_lengthMs : 0; }
    // Measures an MP3 file's length on a worker, for an Open soon after.
    void prepare(const QString &builtName) override;
    // An MP3 file whose length was neither prepared nor given by its header
    // opens and plays at once; its frames are scanned on a worker meanwhile.
    bool lengthKnown() const override { return m_lengthKnown; }

    // Whether a length is being measured on the worker; for tests.
    bool measuringLength() const;

    bool checkOutput() override;

    Mode mode() const override;
    // On a device: the sound handed to the device so far, counted in samples,
    // and advanced by the clock within the last buffer; the device's own
    // latency is not known and not subtracted. In silence: the playing time.
    qint64 positionMs() const override;

    // False before the first Open, in the silent mode and while the device is lost.
    bool hasAudioDevice() const { return m_output == Output::Device; }

private:
    // Lost: the device went after it had opened; no mixer is open.
    enum class Output { NotTried, Device, Silent, Lost };
    enum class State { NotOpen, AtStart, Playing, Paused, AtEnd };

    void openOutput();
    // The mixer has opened on a device: its format, and where it is watched.
    void useDevice();
    void closeMixer();
    // SDL's dummy driver decodes without a device, for a track opened while
    // the device is lost; false when even that cannot be opened.
    bool openDecoderOnly();
    void loseOutput();
    void reopenOutput();
    void measureWhilePlaying(const QString &path, const QString &builtName);
    // The position never passes the length, once it is known.
    qint64 lengthBoundMs() const;
    void close();
    bool reachedEnd() const;
    State currentState() const;
    void startFromBeginning();
    qint64 heardMs() const;
    qint64 clockMs() const;
    static void countMixedMusic(void *self, unsigned char *stream, int bytes);

    QByteArray m_audioDriver;
    Output m_output = Output::NotTried;
    // SDL_mixer can decode (the device, or in silence the dummy driver, opened).
    bool m_mixerOpen = false;
    _Mix_Music *m_music = nullptr;
    // The open track, to load it again when a lost device comes back: its
    // file, built name and SDL_mixer decoder (a Mix_MusicType).
    QString m_path;
    QString m_name;
    int m_musicType = 0;
    // While the device is lost: the position where the sound stopped.
    qint64 m_heldMs = 0;
    // The device, named in the report of its loss.
    QString m_deviceName;
    qint32 m_lengthMs = 0;
    bool m_lengthKnown = true;
    std::unique_ptr<TrackLengths> m_lengths;
    State m_state = State::NotOpen;
    // The track's position runs on the clock: in silence, or when the device
    // refused to start it.
    bool m_onClock = false;

    // The playing-time clock of the silent mode: the time played before the
    // last Play, plus the running timer while playing.
    qint64 m_clockBaseMs = 0;
    QElapsedTimer m_clock;

    // Written by the audio thread after each buffer that carried the music.
    mutable std::mutex m_heardMutex;
    qint64 m_heardFrames = 0;
    qint64 m_lastBufferFrames = 0;
    std::chrono::steady_clock::time_point m_lastBufferAt;
    qint32 m_deviceRate = 0;
    qint32 m_bytesPerFrame = 0;
    // The SDL device the mixer plays on; 0 when it could not be told.
    quint32 m_deviceId = 0;
};
