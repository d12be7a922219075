/*
 * Decides from two flags and a timestamp when the player resets. noteInput and noteTourEnded only
 * change that state; the reset itself runs from look, which the timer calls once a second.
 */
#include "kiosk/IdleWatch.h"

IdleWatch::IdleWatch(Clock &clock, qint32 timeoutMs, std::function<bool()> playing,
                     std::function<void()> reset)
    : m_clock(clock)
    , m_timeoutMs(timeoutMs)
    , m_playing(std::move(playing))
    , m_reset(std::move(reset))
    , m_timer(clock, 1000)
    , m_lastActivityMs(clock.nowMs())
{
    m_timer.OnTimer = [this] {
        look();
    };
    m_timer.setEnabled(true);
}

void IdleWatch::noteInput()
{
    m_lastActivityMs = m_clock.nowMs();
    m_atStart = false;
    // Input before the next look calls off a reset the tour's end had asked for.
    m_tourEnded = false;
}

void IdleWatch::noteTourEnded()
{
    m_tourEnded = true;
}

void IdleWatch::look()
{
    const qint64 now = m_clock.nowMs();
    bool reset = false;
    if (m_tourEnded) {
        reset = true;
    } else if (m_playing && m_playing()) {
        m_lastActivityMs = now;
        m_atStart = false;
    } else if (!m_atStart && m_timeoutMs > 0 && now - m_lastActivityMs >= m_timeoutMs) {
        reset = true;
    }
    if (reset) {
        // Settled before the callback runs, so that anything it notes here in turn is not
        // overwritten.
        m_tourEnded = false;
        m_atStart = true;
        m_lastActivityMs = now;
        if (m_reset)
            m_reset();
    }
    if (onLook)
        onLook();
}
