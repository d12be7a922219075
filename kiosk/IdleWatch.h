// When a kiosk returns to its start-up state for the next visitor: after the
// idle time with no input and no stop playing (the time counts from the last
// input or from when the last stop stopped playing, whichever is later), or
// once the last stop of the tour has played to its end. Widget-free: the
// session tells it of input and of the tour's end, and it calls `reset`.
// May include platform/ only.
#pragma once

#include "platform/time/Clock.h"
#include "platform/time/Timer.h"

#include <functional>

class IdleWatch
{
public:
    // Looks once a second on `clock`. `timeoutMs` 0: only the tour's end
    // resets. `playing` tells whether a stop plays now.
    IdleWatch(Clock &clock, qint32 timeoutMs, std::function<bool()> playing, std::function<void()> reset);

    // A visitor's input: the idle time starts again.
    void noteInput();
    // The last stop has ended: reset at the next look.
    void noteTourEnded();

    // Whether the player is in its start-up state, reset or never used since.
    bool atStart() const { return m_atStart; }
    // Runs after each look, for what the session does once a second.
    std::function<void()> onLook;

private:
    void look();

    Clock &m_clock;
    qint32 m_timeoutMs;
    std::function<bool()> m_playing;
    std::function<void()> m_reset;
    Timer m_timer;
    qint64 m_lastActivityMs;
    bool m_atStart = true;
    bool m_tourEnded = false;
};
