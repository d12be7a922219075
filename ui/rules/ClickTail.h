// The rest of a click sequence whose first press changed what lies under the
// pointer. A press on a map spot starts the stop and brings the panels back at
// once; the release of that press, and the second press and release of a
// double click, would then land on whatever control now lies under the
// pointer (a spot over "Выход" would end the program). Those events are the
// tail of the first click and are not delivered.
//
// The tail: every release until the buttons pressed in it are up, and every
// press (or double click) that comes within the double-click time of the first
// press and within the double-click distance of it. Anything else ends the
// tail and is delivered as usual.
#pragma once

#include <QEvent>
#include <QPoint>

class ClickTail
{
public:
    // The press at `timeMs` (event time stamps), at `globalPos`, started the
    // tail; `doubleClickMs` and `distancePx` are the platform's double-click
    // limits.
    void begin(quint64 timeMs, QPoint globalPos, int doubleClickMs, int distancePx);

    // Whether a mouse event of `type` belongs to the tail (and is dropped).
    // `buttonsAfter` are the buttons held after the event.
    bool swallow(QEvent::Type type, quint64 timeMs, QPoint globalPos, Qt::MouseButtons buttonsAfter);

    bool active() const { return m_active; }

private:
    bool m_active = false;
    bool m_buttonDown = false;
    quint64 m_startMs = 0;
    QPoint m_start;
    int m_doubleClickMs = 0;
    int m_distancePx = 0;
};
