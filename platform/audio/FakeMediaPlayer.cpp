/*
 * Simulates a track by arithmetic on the injected clock: while playing, the position is m_baseMs
 * plus the time since m_startedAtMs, capped at m_lengthMs. Nothing fires when a track ends; m_mode
 * stays Playing and mode() works out Stopped when asked, so Play and Pause branch on mode().
 * Outcomes are scripted per name before Open, which copies the length.
 */
#include "platform/audio/FakeMediaPlayer.h"

#include "platform/errors/Error.h"

FakeMediaPlayer::FakeMediaPlayer(std::function<qint64()> nowMs) : m_nowMs(std::move(nowMs))
{ }

void FakeMediaPlayer::setLength(const QString &fileName, qint32 lengthMs)
{
    // Open checks failures first, so one left here would hide the new length.
    m_failures.remove(fileName);
    m_lengths.insert(fileName, lengthMs);
}

void FakeMediaPlayer::setOpenFailure(const QString &fileName, const QString &message)
{
    m_lengths.remove(fileName);
    m_failures.insert(fileName, message);
}

void FakeMediaPlayer::setMeasuredLater(const QString &fileName, qint32 lengthMs)
{
    setLength(fileName, lengthMs);
    m_measuredLater.insert(fileName, lengthMs);
}

void FakeMediaPlayer::finishMeasuring()
{
    if (m_lengthKnown)
        return;
    // Set before the callback, so that Length() called from it already gives the real value.
    m_lengthKnown = true;
    if (OnLengthKnown)
        OnLengthKnown();
}

void FakeMediaPlayer::Open()
{
    m_calls.append(QStringLiteral("Open ") + FileName);
    // Cleared before the lookups, so an Open that throws leaves no track open.
    m_openFile.clear();
    m_mode = Mode::NotOpen;
    m_lengthMs = 0;
    m_lengthKnown = true;
    m_baseMs = 0;
    const auto failure = m_failures.constFind(FileName);
    if (failure != m_failures.cend())
        throw Error(failure.value());
    const auto length = m_lengths.constFind(FileName);
    if (length == m_lengths.cend())
        throw Error::cannotOpenFile(FileName);
    m_openFile = FileName;
    m_lengthMs = length.value();
    m_lengthKnown = !m_measuredLater.contains(FileName);
    m_mode = Mode::Stopped;
}

void FakeMediaPlayer::Play()
{
    m_calls.append(QStringLiteral("Play"));
    switch (mode()) {
    case Mode::NotOpen:
    case Mode::Playing:
        return;
    case Mode::Stopped:
        // At the start or at the end: either way the track plays from its start.
        m_baseMs = 0;
        break;
    case Mode::Paused:
        break;
    }
    m_startedAtMs = m_nowMs();
    m_mode = Mode::Playing;
}

void FakeMediaPlayer::Pause()
{
    m_calls.append(QStringLiteral("Pause"));
    switch (mode()) {
    case Mode::NotOpen:
        throw Error(notOpenMessage());
    case Mode::Playing:
        // Must precede the mode change, as playedMs() counts clock time only while Playing.
        // Started at 1000 and paused at 1400 banks 400; resumed at 5000, the position at 5100 is
        // 500.
        m_baseMs = playedMs();
        m_mode = Mode::Paused;
        return;
    case Mode::Paused:
        m_startedAtMs = m_nowMs();
        m_mode = Mode::Playing;
        return;
    case Mode::Stopped:
        return;
    }
}

MediaPlayer::Mode FakeMediaPlayer::mode() const
{
    return atEnd() ? Mode::Stopped : m_mode;
}

qint64 FakeMediaPlayer::positionMs() const
{
    // Uses m_mode, since mode() says Stopped at the end and would yield m_baseMs instead of the
    // length.
    switch (m_mode) {
    case Mode::NotOpen:
        return 0;
    case Mode::Stopped:
        return m_baseMs;
    case Mode::Playing:
    case Mode::Paused:
        return playedMs();
    }
    return 0;
}

bool FakeMediaPlayer::atEnd() const
{
    // Until the length is known, the track stays Playing even with its position at the cap.
    return m_mode == Mode::Playing && m_lengthKnown && playedMs() >= m_lengthMs;
}

qint64 FakeMediaPlayer::playedMs() const
{
    if (m_mode != Mode::Playing)
        return m_baseMs;
    return qMin<qint64>(m_baseMs + (m_nowMs() - m_startedAtMs), m_lengthMs);
}
