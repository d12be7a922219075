#include "playback/StopController.h"

#include "catalogue/Catalogue.h"
#include "catalogue/StopFileNames.h"
#include "platform/errors/Error.h"
#include "platform/errors/ErrorReport.h"
#include "platform/text/StrToInt.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The record of stop `index`, which must be one other parts may read.
const ekskursija &StopRecord(qint32 index)
{
    if (index < 0 || index >= UsableStopCount())
        throw Error::listIndexOutOfBounds(index);
    return stops[size_t(index)];
}

const QString &Entry(const QStringList &list, qint32 index)
{
    if (index < 0 || index >= list.size())
        throw Error::listIndexOutOfBounds(index);
    return list[index];
}

// The audio device's buffering moves the sound against the presentation by
// about a buffer at a start or a pause, and its clock drifts a little between
// two looks; a bigger difference means the player's position is no timing
// reference, and the presentation keeps its own clock.
constexpr qint64 kMaxAudioLeadMs = 250;

// After a start or a resume the position is looked at this often until the
// device plays the sound, for as long as the difference above allows.
constexpr quint32 kAudioWatchMs = 10;
constexpr qint32 kAudioWatchLooks = qint32(kMaxAudioLeadMs / kAudioWatchMs);

// How often a lost sound device is asked for again.
constexpr quint32 kOutputRetryMs = 1000;

// Starts a full countdown of `intervalMs` now, even when the timer already
// runs with that interval: a start must not inherit the previous countdown.
void Rearm(Timer &timer, quint32 intervalMs)
{
    timer.setEnabled(false);
    timer.setInterval(intervalMs);
    timer.setEnabled(true);
}

} // namespace

StopController::StopController(PlaybackScreen &screen, MediaPlayer &player, Clock &clock)
    : m_screen(screen)
    , m_player(player)
    , m_clock(clock)
    , m_timerforpicture(clock, 1000)
    , m_timerforlines(clock, 1000)
    , m_timerforprogress(clock, 1000)
    , m_timerForAudioStart(clock, kAudioWatchMs)
    , m_timerForOutput(clock, kOutputRetryMs)
    , m_timerForEnd(clock, 0)
{
    m_timerforpicture.OnTimer = [this] {
        if (!tickPutOff(m_timerforpicture))
            timerforpictureTimer();
    };
    m_timerforlines.OnTimer = [this] {
        if (!tickPutOff(m_timerforlines))
            timerforlinesTimer();
    };
    m_timerForEnd.OnTimer = [this] {
        if (tickPutOff(m_timerForEnd))
            return;
        if (onTrackEnded)
            onTrackEnded(m_currentStop);
        timerForEndTimer();
    };
    m_timerforprogress.OnTimer = [this] {
        if (!tickPutOff(m_timerforprogress))
            timerforprogressTimer();
    };
    m_timerForAudioStart.OnTimer = [this] {
        watchAudioStart();
    };
    m_timerForOutput.OnTimer = [this] {
        watchOutput();
    };
    m_player.OnLengthKnown = [this] {
        lengthKnown();
    };
}

StopController::~StopController()
{
    m_player.OnLengthKnown = nullptr;
}

void StopController::StartStop(qint32 index)
{
    const ekskursija &stop = StopRecord(index);
    if (!stop.sectionRead)
        throw NoSectionError(index);

    ErrorReport::beginStop();
    m_slideIndex = 0;
    m_currentStop = index;
    m_waitingForLength = false;
    m_screen.selectRow(index);
    m_screen.setTextCaption(stop.name);
    m_screen.setPictureCaption(stop.name);
    const StopFiles files = StopFileNames(index);
    try {
        m_screen.ShowPicture(files.picture);
        prepareAhead(0);

        m_countdownsForTrack = false;
        m_player.FileName = files.audio;
        const ErrorReport::FileScope audio(files.audio);
        m_player.Open();
    } catch (...) {
        if (onStartFailed)
            onStartFailed(index);
        throw;
    }
    m_player.Play();
    m_audioSeenMs = m_player.positionMs();
    m_audioMoves = false;
    clockRanAheadMs();
    if (onStopStarted)
        onStopStarted(index);

    m_lineCount = m_screen.loadText(files.text);
    // A long text's count comes later; until then it has nothing to scroll.
    m_textLinesPending = m_lineCount == PlaybackScreen::textLaidOutLater;
    m_screen.setProgress(0);
    m_waitingForLength = !m_player.lengthKnown();
    if (m_waitingForLength) {
        // The track plays while its length is measured; the text, the gauge
        // and the end are timed once it is known, from where the audio is then.
        m_timerforlines.setEnabled(false);
        m_timerForEnd.setEnabled(false);
        m_timerforprogress.setEnabled(false);
    } else {
        armForLength(0);
    }

    bool firstSlideDue = false;
    if (stop.slideFiles.isEmpty()) {
        m_timerforpicture.setEnabled(false);
    } else {
        qint32 firstMs = 0;
        try {
            firstMs = readSlideTime(stop, 0);
        } catch (...) {
            // The slides of this stop cannot be timed; none of the previous
            // stop's countdown may show them at a random moment.
            m_timerforpicture.setEnabled(false);
            throw;
        }
        // The schedule counts from now; a slide due at or before now is shown
        // at once.
        m_lastSlideTimeMs = std::max(0, firstMs);
        Rearm(m_timerforpicture, quint32(m_lastSlideTimeMs));
        firstSlideDue = m_lastSlideTimeMs == 0;
    }

    m_screen.setStopEnabled(true);
    m_screen.setProsmotrEnabled(false);
    holdWhileOutputLost();

    if (firstSlideDue)
        timerforpictureTimer();
}

void StopController::textLaidOut(qint32 lineCount)
{
    if (!m_textLinesPending)
        return;
    m_textLinesPending = false;
    m_lineCount = lineCount;
    // A track whose length is still measured arms the text with the rest.
    if (lineCount <= 0 || m_waitingForLength)
        return;
    const quint32 lengthMs = quint32(std::max<qint32>(0, m_player.Length()));
    const quint32 intervalMs = lengthMs / quint32(lineCount);
    // How long the presentation has run since the start: what the end
    // countdown has counted.
    qint64 elapsedMs = 0;
    const qint64 leftMs = m_timerForEnd.remainingMs();
    if (m_countdownsForTrack && leftMs >= 0)
        elapsedMs = std::max<qint64>(0, qint64(m_timerForEnd.Interval()) - leftMs);
    const bool paused = m_timerForEnd.suspended();
    Rearm(m_timerforlines, intervalMs);
    if (paused)
        m_timerforlines.suspend();
    m_timerforlines.advance(elapsedMs);
}

void StopController::armForLength(qint64 playedMs)
{
    const quint32 lengthMs = quint32(std::max<qint32>(0, m_player.Length()));
    // A text without display lines has nothing to scroll.
    if (m_lineCount > 0)
        Rearm(m_timerforlines, lengthMs / quint32(m_lineCount));
    else
        m_timerforlines.setEnabled(false);

    Rearm(m_timerForEnd, lengthMs);
    m_countdownsForTrack = true;
    Rearm(m_timerforprogress, lengthMs / 100);
    if (playedMs <= 0) {
        startAudioWatch();
        return;
    }
    for (Timer *timer : { &m_timerforlines, &m_timerForEnd, &m_timerforprogress })
        timer->advance(playedMs);
    // The gauge shows the part already played.
    m_screen.setProgress(lengthMs >= 100 ? qint32(std::min<qint64>(100, playedMs / (lengthMs / 100))) : 0);
}

void StopController::lengthKnown()
{
    if (!m_waitingForLength)
        return;
    m_waitingForLength = false;
    const MediaPlayer::Mode mode = m_player.mode();
    armForLength(std::max<qint64>(1, m_player.positionMs()));
    m_audioSeenMs = m_player.positionMs();
    // Paused meanwhile: the new countdowns wait with the others.
    if (mode != MediaPlayer::Mode::Playing && m_paused) {
        m_timerforlines.suspend();
        m_timerforprogress.suspend();
        m_timerForEnd.suspend();
    } else if (m_heldForOutput) {
        holdForOutput(nullptr);
    }
}

void StopController::prosmotrClick()
{
    if (UsableStopCount() == 0)
        return;
    const qint32 row = m_screen.selectedRow();
    if (row < 0)
        return;
    if (m_paused && row == m_currentStop) {
        resume();
        return;
    }
    StartStop(row);
}

void StopController::resume()
{
    m_paused = false;
    // A stop started while `paused` stayed set is already playing; its
    // timers run, and resuming them leaves them as they are.
    const qint64 leadMs = audioLeadMs();
    m_audioSeenMs = m_player.positionMs();
    clockRanAheadMs();
    const MediaPlayer::Mode mode = m_player.mode();
    const bool played = mode == MediaPlayer::Mode::Paused || mode == MediaPlayer::Mode::Stopped;
    if (played)
        m_player.Play();
    // Moved after the resume, so that a countdown with less time left than
    // the lead keeps its step with the others.
    for (Timer *timer : { &m_timerforlines, &m_timerforpicture, &m_timerforprogress, &m_timerForEnd }) {
        timer->resume();
        timer->advance(leadMs);
    }
    if (played)
        startAudioWatch();
    m_screen.setProsmotrEnabled(false);
    m_screen.setStopEnabled(true);
    holdWhileOutputLost();
}

qint64 StopController::audioLeadMs() const
{
    // Only the paused track the suspended countdowns were armed for.
    if (m_player.mode() != MediaPlayer::Mode::Paused || !m_timerForEnd.suspended() || !m_countdownsForTrack)
        return 0;
    const qint64 keptMs = m_timerForEnd.remainingMs();
    if (keptMs < 0)
        return 0;
    // A position that has not moved since the last look would hold the
    // presentation back at every pause.
    const qint64 audioMs = m_player.positionMs();
    if (audioMs <= m_audioSeenMs)
        return 0;
    const qint64 presentationMs = qint64(m_timerForEnd.Interval()) - keptMs;
    const qint64 leadMs = audioMs - presentationMs;
    return std::abs(leadMs) <= kMaxAudioLeadMs ? leadMs : 0;
}

bool StopController::followAudio()
{
    // Only the playing track the running countdowns were armed for.
    if (m_player.mode() != MediaPlayer::Mode::Playing || !m_timerForEnd.Enabled() || !m_countdownsForTrack)
        return false;
    const qint64 leftMs = m_timerForEnd.remainingMs();
    if (leftMs < 0)
        return false;
    const qint64 audioMs = m_player.positionMs();
    // A position that stands still would otherwise hold the presentation
    // back at every look.
    const bool moved = audioMs > m_audioSeenMs;
    m_audioSeenMs = audioMs;
    if (!moved)
        return false;
    m_audioMoves = true;
    const qint64 leadMs = audioMs - (qint64(m_timerForEnd.Interval()) - leftMs);
    if (std::abs(leadMs) <= kMaxAudioLeadMs) {
        m_timerforlines.advance(leadMs);
        m_timerforpicture.advance(leadMs);
        m_timerforprogress.advance(leadMs);
        m_timerForEnd.advance(leadMs);
    }
    return true;
}

qint64 StopController::clockRanAheadMs()
{
    const qint64 nowMs = m_clock.nowMs();
    const qint64 audioMs = m_player.positionMs();
    const qint64 aheadMs = (nowMs - m_lookAtMs) - (audioMs - m_lookAudioMs);
    m_lookAtMs = nowMs;
    m_lookAudioMs = audioMs;
    return aheadMs;
}

void StopController::lineUpWithAudio(Timer *ticking, qint64 leadMs)
{
    for (Timer *timer : { &m_timerforlines, &m_timerforpicture, &m_timerforprogress, &m_timerForEnd }) {
        // The tick that runs now comes again when the audio reaches it, and
        // the repeats after it keep their step.
        if (timer == ticking)
            timer->advance(timer->remainingMs() + timer->overdueMs() + leadMs);
        else
            timer->advance(leadMs);
    }
}

bool StopController::tickPutOff(Timer &ticking)
{
    if (m_player.checkOutput()) {
        holdForOutput(&ticking);
        return true;
    }
    const qint64 aheadMs = clockRanAheadMs();
    // Our clock jumped: the loop came late to this tick, and meanwhile the
    // clock ran further than a position seen moving by more than buffering
    // explains. The sound stood still with the loop; a position off by
    // itself changes nothing here.
    if (ticking.overdueMs() <= kMaxAudioLeadMs || aheadMs <= kMaxAudioLeadMs || !m_audioMoves
        || !m_countdownsForTrack || !m_timerForEnd.Enabled() || m_player.mode() != MediaPlayer::Mode::Playing)
        return false;
    lineUpWithAudio(&ticking, -aheadMs);
    m_audioSeenMs = m_lookAudioMs;
    return true;
}

void StopController::holdForOutput(Timer *ticking)
{
    // At the first look after the loss the countdowns go back by as much as
    // they ran on past the sound since the look before.
    const qint64 aheadMs = clockRanAheadMs();
    if (!m_heldForOutput)
        lineUpWithAudio(ticking, -std::max<qint64>(0, aheadMs));
    m_heldForOutput = true;
    for (Timer *timer : { &m_timerforlines, &m_timerforpicture, &m_timerforprogress, &m_timerForEnd })
        timer->suspend();
    m_timerForAudioStart.setEnabled(false);
    m_timerForOutput.setEnabled(true);
}

void StopController::holdWhileOutputLost()
{
    if (m_player.checkOutput()) {
        holdForOutput(nullptr);
        return;
    }
    m_heldForOutput = false;
    m_timerForOutput.setEnabled(false);
}

void StopController::watchOutput()
{
    if (m_player.checkOutput())
        return;
    m_timerForOutput.setEnabled(false);
    const bool held = m_heldForOutput;
    m_heldForOutput = false;
    // Paused meanwhile, the countdowns wait for the resume.
    if (!held || m_player.mode() != MediaPlayer::Mode::Playing)
        return;
    m_audioSeenMs = m_player.positionMs();
    clockRanAheadMs();
    for (Timer *timer : { &m_timerforlines, &m_timerforpicture, &m_timerforprogress, &m_timerForEnd })
        timer->resume();
    startAudioWatch();
}

void StopController::startAudioWatch()
{
    m_audioWatchLooksLeft = kAudioWatchLooks;
    Rearm(m_timerForAudioStart, kAudioWatchMs);
}

void StopController::watchAudioStart()
{
    // Once the sound is heard the ticks of the presentation follow it; a
    // position that does not move within the time allowed is no reference.
    if (followAudio() || --m_audioWatchLooksLeft <= 0)
        m_timerForAudioStart.setEnabled(false);
}

void StopController::playClick()
{
    prosmotrClick();
}

void StopController::spisokekskClick()
{
    m_screen.setProsmotrEnabled(true);
    prepareStop(m_screen.selectedRow());
}

void StopController::spisokekskDblClick()
{
    prosmotrClick();
}

void StopController::stopClick()
{
    const MediaPlayer::Mode mode = m_player.mode();
    if (mode == MediaPlayer::Mode::NotOpen)
        return;
    // A second press must not resume the audio behind the stopped timers.
    if (m_paused && mode == MediaPlayer::Mode::Paused)
        return;
    if (mode == MediaPlayer::Mode::Playing)
        m_player.Pause();
    m_paused = true;
    m_timerforlines.suspend();
    m_timerforpicture.suspend();
    m_timerforprogress.suspend();
    m_timerForEnd.suspend();
    m_timerForAudioStart.setEnabled(false);
    m_screen.setProsmotrEnabled(true);
    m_screen.setStopEnabled(false);
}

void StopController::resetToStart()
{
    for (Timer *timer : { &m_timerForEnd, &m_timerforprogress, &m_timerforpicture, &m_timerforlines,
                          &m_timerForAudioStart, &m_timerForOutput })
        timer->setEnabled(false);
    m_heldForOutput = false;
    m_audioMoves = false;
    if (m_player.mode() == MediaPlayer::Mode::Playing)
        m_player.Pause();
    m_currentStop = -10;
    m_paused = false;
    m_slideIndex = 0;
    m_lastSlideTimeMs = 0;
    m_nextSlideMinutes.clear();
    m_nextSlideSeconds.clear();
    m_countdownsForTrack = false;
    m_textLinesPending = false;
    m_audioSeenMs = 0;
    m_audioWatchLooksLeft = 0;
}

void StopController::stopMCClick()
{
    stopClick();
}

void StopController::nexttracClick()
{
    const qint32 count = UsableStopCount();
    if (count == 0)
        return;
    const qint32 row = m_screen.selectedRow();
    if (row < count - 1) {
        m_screen.selectRow(row + 1);
        prosmotrClick();
    }
}

void StopController::prevtracClick()
{
    if (UsableStopCount() == 0)
        return;
    const qint32 row = m_screen.selectedRow();
    if (row > 0) {
        m_screen.selectRow(row - 1);
        prosmotrClick();
    }
}

void StopController::forvardClick()
{ }

void StopController::backClick()
{ }

void StopController::timerforpictureTimer()
{
    followAudio();
    const ekskursija &stop = StopRecord(m_currentStop);
    const qint32 slideCount = qint32(stop.slideFiles.size());
    if (m_slideIndex >= slideCount) {
        m_timerforpicture.setEnabled(false);
        return;
    }
    for (;;) {
        m_screen.ShowPicture(SlidePath(Entry(stop.slideFiles, m_slideIndex)));
        m_screen.setPictureCaption(Entry(stop.slideCaptions, m_slideIndex));
        ++m_slideIndex;
        prepareAhead(m_slideIndex);
        // After the last slide the interval stays: one more tick switches the
        // timer off.
        if (m_slideIndex == slideCount)
            return;
        const qint32 nextMs = readSlideTime(stop, m_slideIndex);
        if (nextMs > m_lastSlideTimeMs) {
            m_timerforpicture.setInterval(quint32(nextMs - m_lastSlideTimeMs));
            m_lastSlideTimeMs = nextMs;
            return;
        }
        // Not later than the slide before: due already.
    }
}

void StopController::timerforlinesTimer()
{
    followAudio();
    m_screen.scrollTextLineDown();
}

void StopController::timerForEndTimer()
{
    if (m_currentStop + 1 >= UsableStopCount()) {
        m_timerForEnd.setEnabled(false);
        m_timerforprogress.setEnabled(false);
        m_timerforpicture.setEnabled(false);
        m_timerforlines.setEnabled(false);
        m_timerForAudioStart.setEnabled(false);
        if (onTourEnded)
            onTourEnded();
        return;
    }
    // The stop after the one that ended, whatever row is selected now.
    m_screen.selectRow(m_currentStop + 1);
    m_timerforpicture.setEnabled(false);
    m_timerforprogress.setEnabled(false);
    m_timerForEnd.setEnabled(false);
    prosmotrClick();
}

void StopController::timerforprogressTimer()
{
    followAudio();
    m_screen.setProgress(std::min(100, m_screen.progress() + 1));
}

void StopController::prepareAhead(qint32 slide)
{
    if (m_currentStop < 0 || m_currentStop >= UsableStopCount())
        return;
    const ekskursija &stop = stops[size_t(m_currentStop)];
    if (slide >= 0 && slide < stop.slideFiles.size())
        m_screen.preparePicture(SlidePath(stop.slideFiles[slide]));
    prepareStop(m_currentStop + 1);
}

void StopController::prepareStop(qint32 index)
{
    if (index < 0 || index >= UsableStopCount() || !stops[size_t(index)].sectionRead)
        return;
    const ekskursija &stop = stops[size_t(index)];
    const StopFiles files = StopFileNames(index);
    m_screen.preparePicture(files.picture);
    if (!stop.slideFiles.isEmpty())
        m_screen.preparePicture(SlidePath(stop.slideFiles.front()));
    m_player.prepare(files.audio);
}

qint32 StopController::readSlideTime(const ekskursija &stop, qint32 index)
{
    const ErrorReport::FileScope catalogue(CatalogueFileName());
    const QString &time = Entry(stop.slideTimes, index);
    m_nextSlideMinutes = time.mid(0, 2);
    m_nextSlideSeconds = time.mid(3, 2);
    const qint64 minutes = StrToInt(m_nextSlideMinutes);
    const qint64 seconds = StrToInt(m_nextSlideSeconds);
    return qint32((minutes * 60 + seconds) * 1000);
}
