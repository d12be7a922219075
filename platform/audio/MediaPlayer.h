// The media player the playback controller drives: one audio track at a time.
//
// Contract the controller relies on:
// - FileName names the file the next Open opens (a built content name such as
//   "FULL\03.mp3", resolved through ContentFolder).
// - Open closes the track opened before (which stops it), then opens FileName
//   and returns only when it is ready to play. On failure it raises an Error
//   naming the file and the reason; the previous track stays closed.
// - Play starts from the current position and returns at once: right after
//   Open that is the start, after Pause it resumes, and a track at its end is
//   first rewound. A failure to start is not reported.
// - Pause pauses a playing track, resumes a paused one, does nothing in any
//   other mode (stopped at the start or at the end); raises
//   Error(notOpenMessage()) when no track is open.
// - Length is the open track's exact length in milliseconds (0 when none, and
//   while lengthKnown() is false).
// - The sound device can go away while the player runs (its sound server
//   ended, the device was unplugged); see checkOutput().
#pragma once

#include <QString>

#include <functional>

class MediaPlayer
{
public:
    enum class Mode { NotOpen, Stopped, Playing, Paused };

    virtual ~MediaPlayer() = default;

    QString FileName;

    virtual void Open() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual qint32 Length() const = 0;
    // Starts finding the length of a file that Open will soon be asked to
    // open, off the GUI thread; never raises (an error waits for Open).
    virtual void prepare(const QString &) { }
    // False while the open track's length is still being found, after Open
    // and while it plays (Length() is 0 then); OnLengthKnown runs on the GUI
    // thread once it is known.
    virtual bool lengthKnown() const { return true; }
    std::function<void()> OnLengthKnown;

    // Stopped covers both a track just opened and one that has played to its end.
    virtual Mode mode() const = 0;
    // Position in the open track in milliseconds, for measuring synchronisation:
    // 0 right after Open, Length once the track has played to its end.
    virtual qint64 positionMs() const = 0;

    // Looks whether the sound still reaches a device, on the GUI thread, and
    // returns true while it does not. A player that finds its device gone
    // reports that once (through the error report, after this call has
    // returned) and holds its track where the sound stopped: positionMs()
    // stands still and the track does not reach its end, while mode() and
    // Pause and Play go on as before; a track opened meanwhile is held at its
    // start. Each later call tries to open a device again, quickly when there
    // is none; once one opens, the track goes on from where it stood (or
    // stays paused there). A player without a device never loses it.
    virtual bool checkOutput() { return false; }

    // What Pause raises when no track is open.
    static QString notOpenMessage() { return QStringLiteral("No audio file is open"); }
    // What Open raises for a file that exists but cannot be played.
    static QString cannotPlayMessage(const QString &builtName, const QString &reason)
    {
        return QStringLiteral("Cannot play file %1: %2").arg(builtName, reason);
    }
};
