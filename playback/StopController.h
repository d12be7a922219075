// The stop playback controller: which stop plays, pause and resume, stepping
// through the tour, the advance to the next stop when a track has run its
// length, and the presentation timers that keep the slides, the text and the
// gauge in step with the audio. The main window forwards its clicks here and
// reports what escapes; the timers tick on the clock given.
//
// Beyond the classic player:
// - a pause suspends the end-of-track countdown with the other three, and a
//   resume goes on with every countdown's time left, so the presentation
//   stays in step with the audio through any number of pauses and a paused
//   stop never advances by itself. The time left is lined up with where the
//   audio stands at the resume: the sound already handed to the device plays
//   out after a pause and a restart waits for the device's next buffer, which
//   would otherwise part the two a little further with every pause;
// - while a track plays, every tick of the slide, text and progress timers
//   looks where the audio stands against the presentation's own clock (what
//   the end-of-track countdown has counted) and moves all four countdowns by
//   the difference. A device whose clock runs a little fast or slow, or that
//   starts a buffer late, is thus followed to within a tick; a position that
//   has not moved since the last look, or that stands further off than a
//   device's buffering explains, is no timing reference and changes nothing.
//   Except when our own clock jumped: a tick that comes long after it was due
//   (the loop did not run: the process, or the machine, was stopped), when
//   the clock has run further than a moving position since the last tick,
//   moves all four countdowns back by the difference, and that tick waits
//   until the audio reaches it.
//   Right after a start or a resume it looks every few milliseconds until the
//   sound is heard, so that the device's first buffer and the time taken to
//   load the text are made up before the first slide;
// - while the player has lost its sound device (MediaPlayer::checkOutput,
//   looked at on every tick), the four countdowns wait where the sound
//   stopped, as in a pause but without its buttons, and the player tries the
//   device again every second; once the sound is back they go on from there;
// - a track whose length the player is still measuring when it starts
//   (a long MP3 without a usable header, not prepared ahead) plays at once
//   with its slides; the text, the gauge and the end are timed as soon as
//   the length is known, counting what has played by then;
// - a start re-arms all four countdowns in full, also when a stop is restarted
//   with the same track length;
// - stop while paused, or with no track open, does nothing;
// - a text without display lines gives a stop without scrolling, a stop
//   without slides shows none, and a slide not later than the one before it
//   (00:00 for the first) is shown at once, all without an error;
// - with an empty stop list play, next and previous do nothing.
#pragma once

#include "platform/audio/MediaPlayer.h"
#include "platform/time/Clock.h"
#include "platform/time/Timer.h"
#include "playback/PlaybackScreen.h"

#include <QString>

#include <functional>

struct ekskursija;

class StopController
{
public:
    StopController(PlaybackScreen &screen, MediaPlayer &player, Clock &clock);
    ~StopController();
    StopController(const StopController &) = delete;
    StopController &operator=(const StopController &) = delete;

    // The start sequence of stop `index` (0 <= index < stopCount): captions,
    // picture, audio from its start, text, then the timers. Raises the error of
    // the failing step, leaving the steps before it done; a stop outside the
    // list or without a catalogue section is refused before anything changes.
    // Each start is a new stop for the error report (ErrorReport::beginStop).
    void StartStop(qint32 index);

    // The main window's handlers, one for each control event.
    void prosmotrClick(); // resume the paused stop, or start the selected one
    void playClick();
    void spisokekskClick();
    void spisokekskDblClick();
    void stopClick(); // pause
    void stopMCClick();
    void nexttracClick();
    void prevtracClick();
    void forvardClick();
    void backClick();

    // The display-line count of a text whose loadText returned
    // textLaidOutLater: arms the text timer as the start would have, its
    // countdown counted from the start like the other three (the time the
    // layout took is taken off the first line), paused with them when the
    // stop was paused meanwhile. A count for a text no longer loading (a
    // later start loaded one laid out at once) changes nothing.
    void textLaidOut(qint32 lineCount);

    // Back to the state after start-up, for the next visitor: the audio
    // silenced, every countdown stopped, no current stop, not paused. The
    // screen is the caller's to put back. A track left open stays silent until
    // the next start opens another one.
    void resetToStart();
    // Whether a stop's track is running: its end-of-track countdown counts,
    // or waits for the player's lost sound device while the track would play.
    bool playing() const
    {
        return m_timerForEnd.Enabled()
            || (m_heldForOutput && m_timerForEnd.suspended()
                && m_player.mode() == MediaPlayer::Mode::Playing);
    }
    // Runs when the last stop has played to its end and everything stopped.
    std::function<void()> onTourEnded;
    // Runs when the start of stop `index` failed before its track could play
    // (its picture or its track is broken), with that stop current, just
    // before the error goes on to the caller that reports it.
    std::function<void(qint32 index)> onStartFailed;
    // Runs when stop `index` has started: its track plays from its start.
    std::function<void(qint32 index)> onStopStarted;
    // Runs when the track of stop `index` has played to its end (its
    // end-of-track countdown ran out), before the next stop starts or the
    // tour ends.
    std::function<void(qint32 index)> onTrackEnded;
    // Asks for the decoding of a stop's picture and first slide and the
    // length of its track, for a stop that may start soon; never raises.
    void prepareStop(qint32 index);

    // Tick handlers, wired to the timers' OnTimer.
    void timerforpictureTimer();
    void timerforlinesTimer();
    void timerForEndTimer();
    void timerforprogressTimer();

    qint32 currentStop() const { return m_currentStop; }
    bool paused() const { return m_paused; }
    qint32 slideIndex() const { return m_slideIndex; }
    qint32 lastSlideTimeMs() const { return m_lastSlideTimeMs; }
    const QString &nextSlideMinutes() const { return m_nextSlideMinutes; }
    const QString &nextSlideSeconds() const { return m_nextSlideSeconds; }

    const Timer &timerforpicture() const { return m_timerforpicture; }
    const Timer &timerforlines() const { return m_timerforlines; }
    const Timer &timerForEnd() const { return m_timerForEnd; }
    const Timer &timerforprogress() const { return m_timerforprogress; }

private:
    void resume();
    // Arms the text, end and progress countdowns for the open track's
    // length, less the `playedMs` the track has already played.
    void armForLength(qint64 playedMs);
    // The player has found the length of the track that plays.
    void lengthKnown();
    // Asks for the decoding of what comes next while this stop plays: its
    // slide `slide`, then the next stop's picture, first slide and track.
    void prepareAhead(qint32 slide);

    // How much further the clock has run than the audio since the last look,
    // which it makes the last look.
    qint64 clockRanAheadMs();
    // Moves the four countdowns by `leadMs`; the tick of `ticking` that runs
    // now is put off to where the audio will reach it.
    void lineUpWithAudio(Timer *ticking, qint64 leadMs);
    // Before a tick of one of the four countdowns: true when it must wait, for
    // a lost sound device or for audio that our clock has jumped ahead of.
    bool tickPutOff(Timer &ticking);
    // Holds the four countdowns while the player's sound device is lost.
    void holdForOutput(Timer *ticking);
    // After a start or a resume: held when the device is lost, else not.
    void holdWhileOutputLost();
    void watchOutput();

    // How far the paused audio stands ahead of the paused presentation
    // (negative: behind); 0 when that cannot be told.
    qint64 audioLeadMs() const;
    // Moves the running countdowns by how far the playing audio stands ahead
    // of the presentation, when the audio is a timing reference. True when
    // the audio was seen moving.
    bool followAudio();
    void watchAudioStart();
    void startAudioWatch();
    // The time of slide `index` of `stop` in milliseconds from the start of the
    // track; records its minutes and seconds texts first.
    qint32 readSlideTime(const ekskursija &stop, qint32 index);

    PlaybackScreen &m_screen;
    MediaPlayer &m_player;
    Clock &m_clock;

    qint32 m_currentStop = -10;
    bool m_paused = false;
    qint32 m_slideIndex = 0;
    qint32 m_lastSlideTimeMs = 0;
    QString m_nextSlideMinutes;
    QString m_nextSlideSeconds;
    // The countdowns were armed for the open track, so its position may time them.
    bool m_countdownsForTrack = false;
    // The current stop's text is still being laid out.
    bool m_textLinesPending = false;
    // The audio position at the last look, to tell a position that moves.
    qint64 m_audioSeenMs = 0;
    // The track's position has been seen moving: it is a timing reference.
    bool m_audioMoves = false;
    // The clock and the audio position when a countdown last ticked, or the
    // presentation last started or resumed.
    qint64 m_lookAtMs = 0;
    qint64 m_lookAudioMs = 0;
    // The countdowns wait for the player's lost sound device.
    bool m_heldForOutput = false;
    qint32 m_audioWatchLooksLeft = 0;
    qint32 m_lineCount = 0;
    // The track plays while the player still measures its length.
    bool m_waitingForLength = false;

    Timer m_timerforpicture;
    Timer m_timerforlines;
    Timer m_timerforprogress;
    // Looks for the sound to begin after a start or a resume.
    Timer m_timerForAudioStart;
    // Asks for a lost sound device again.
    Timer m_timerForOutput;
    // Made last, so that a slide, a line or a percent due at the very end of
    // the track comes before the end is handled.
    Timer m_timerForEnd;
};
