/*
 * Drops the mouse events that finish a click whose first press has already been acted on. A call
 * to begin arms the state with that press and its limits; swallow then judges later events against
 * it, and a press or release that does not belong disarms it.
 */
#include "ui/rules/ClickTail.h"

#include <cstdlib>

void ClickTail::begin(quint64 timeMs, QPoint globalPos, int doubleClickMs, int distancePx)
{
    m_active = true;
    m_buttonDown = true;
    m_startMs = timeMs;
    m_start = globalPos;
    m_doubleClickMs = doubleClickMs;
    m_distancePx = distancePx;
}

bool ClickTail::swallow(QEvent::Type type, quint64 timeMs, QPoint globalPos, Qt::MouseButtons buttonsAfter)
{
    if (!m_active)
        return false;
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The order test comes first because the unsigned difference would wrap for a stamp
        // earlier than the start.
        const bool soon = timeMs >= m_startMs && timeMs - m_startMs <= quint64(m_doubleClickMs);
        const QPoint d = globalPos - m_start;
        const bool near = std::abs(d.x()) <= m_distancePx && std::abs(d.y()) <= m_distancePx;
        if (soon && near) {
            m_buttonDown = true;
            return true;
        }
        m_active = false;
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (!m_buttonDown) {
            m_active = false;
            return false;
        }
        // While another button is still held the flag stays set, so its release is dropped too.
        if (buttonsAfter == Qt::NoButton) {
            m_buttonDown = false;
            // A tail whose time is up ends with its last release.
            if (timeMs < m_startMs || timeMs - m_startMs > quint64(m_doubleClickMs))
                m_active = false;
        }
        return true;
    case QEvent::MouseMove:
        // A move with a button of the tail held is part of it; other moves
        // end nothing.
        return m_buttonDown && buttonsAfter != Qt::NoButton;
    default:
        return false;
    }
}
