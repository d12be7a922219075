/*
 * Decides what the pointer and keyboard do on the map, from the stop records and plain
 * coordinates. The scanning functions share one bound on the record count and one test for a
 * hotspot, which requires a section that was read. Dragging runs through MapDrag as press, move,
 * release, and the new corner is worked out only at release. That corner and the keyboard's
 * panning both go through ClampMapOffset.
 */
#include "ui/rules/MapRules.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Hotspot half-width: the square is open, so the reach is 19 pixels each way.
constexpr qint64 hotspotReachPx = 20;
// A pointer movement must exceed this on one axis to count as a drag.
constexpr qint64 dragThresholdPx = 10;

qint32 recordsToScan(const std::vector<ekskursija> &stopRecords, qint32 count)
{
    // Keeps a negative or too large count from indexing outside the vector.
    return qint32(std::clamp<qint64>(count, 0, qint64(stopRecords.size())));
}

bool hasHotspotAt(const ekskursija &record, QPoint p)
{
    return record.sectionRead && InHotspot(QPoint(record.x, record.y), p);
}

} // namespace

bool InHotspot(QPoint centre, QPoint p)
{
    // 64-bit so that a centre near the ends of the 32-bit range cannot overflow.
    const qint64 dx = qint64(p.x()) - centre.x();
    const qint64 dy = qint64(p.y()) - centre.y();
    return -hotspotReachPx < dx && dx < hotspotReachPx && -hotspotReachPx < dy && dy < hotspotReachPx;
}

QList<qint32> HotspotsAt(const std::vector<ekskursija> &stopRecords, qint32 count, QPoint p)
{
    QList<qint32> hits;
    const qint32 n = recordsToScan(stopRecords, count);
    for (qint32 i = 0; i < n; ++i) {
        if (hasHotspotAt(stopRecords[size_t(i)], p))
            hits.append(i);
    }
    return hits;
}

std::optional<Qt::CursorShape> CursorAt(const std::vector<ekskursija> &stopRecords, qint32 count, QPoint p)
{
    std::optional<Qt::CursorShape> shape;
    const qint32 n = recordsToScan(stopRecords, count);
    for (qint32 i = 0; i < n; ++i) {
        if (hasHotspotAt(stopRecords[size_t(i)], p))
            return Qt::ArrowCursor;
        // Reached only after a miss, so an empty scan leaves no shape; a later hit still overrides
        // the hand with the arrow.
        shape = Qt::PointingHandCursor;
    }
    return shape;
}

qint32 ClampMapOffset(qint64 proposed, qint32 screenLength, qint32 mapLength)
{
    if (proposed >= 0)
        return 0;
    // A 3000 pixel map on a 1024 pixel screen has its limit at -1976, so a proposal of -2500 stops
    // there. For an 800 pixel map the limit is 224, and a proposal of -10 becomes 224.
    const qint64 farEdge = qint64(screenLength) - mapLength;
    // Below 0 and at least farEdge, or farEdge itself: both fit in 32 bits.
    return qint32(std::max(proposed, farEdge));
}

void MapDrag::press(qint32 X, qint32 Y)
{
    m_mouseDownOnMap = true;
    m_mouseDownX = X;
    m_mouseDownY = Y;
}

void MapDrag::move(qint32 X, qint32 Y)
{
    if (!m_mouseDownOnMap)
        return;
    if (std::llabs(qint64(X) - m_mouseDownX) > dragThresholdPx
        || std::llabs(qint64(Y) - m_mouseDownY) > dragThresholdPx)
        m_draggingMap = true;
}

std::optional<QPoint> MapDrag::release(qint32 X, qint32 Y, QRect map, QSize screen)
{
    if (!m_draggingMap)
        return std::nullopt;
    const qint64 left = qint64(map.left()) + (qint64(X) - m_mouseDownX);
    const qint64 top = qint64(map.top()) + (qint64(Y) - m_mouseDownY);
    // Both flags are cleared, so later movement starts no drag until the next press.
    m_draggingMap = false;
    m_mouseDownOnMap = false;
    return QPoint(ClampMapOffset(left, screen.width(), map.width()),
                  ClampMapOffset(top, screen.height(), map.height()));
}

bool HasHotspot(const std::vector<ekskursija> &stopRecords, qint32 count, qint32 index)
{
    // The range checks must come before the element access.
    return index >= 0 && index < recordsToScan(stopRecords, count) && stopRecords[size_t(index)].sectionRead;
}

qint32 NextHotspot(const std::vector<ekskursija> &stopRecords, qint32 count, qint32 from, int step)
{
    const qint32 usable = recordsToScan(stopRecords, count);
    if (usable == 0)
        return -1;
    const qint32 direction = step < 0 ? -1 : 1;
    qint32 index = from;
    // Starts one place outside the range, so the first step lands on the first or last record.
    if (index < 0 || index >= usable)
        index = direction > 0 ? -1 : usable;
    // The last try comes back to the starting record, so a lone hotspot is found again from
    // itself.
    for (qint32 tried = 0; tried < usable; ++tried) {
        // Adding usable lifts a negative remainder: from 0 back by one among 5 records, -1 becomes
        // 4.
        index = ((index + direction) % usable + usable) % usable;
        if (stopRecords[size_t(index)].sectionRead)
            return index;
    }
    return -1;
}

namespace {

// One axis: the offset that keeps [low, high) of the map inside the screen,
// moving as little as possible from `offset`.
qint64 showSpan(qint64 offset, qint64 low, qint64 high, qint32 screenLength)
{
    // The low edge is tested first, so a span wider than the screen is aligned by its low edge if
    // that edge is off screen.
    if (offset + low < 0)
        return -low;
    if (offset + high > screenLength)
        return qint64(screenLength) - high;
    return offset;
}

} // namespace

QPoint PanToShow(QRect map, QPoint centre, QSize screen, qint32 marginPx)
{
    const qint64 reach = hotspotReachPx + qint64(marginPx);
    const qint64 left
        = showSpan(map.x(), qint64(centre.x()) - reach, qint64(centre.x()) + reach, screen.width());
    const qint64 top
        = showSpan(map.y(), qint64(centre.y()) - reach, qint64(centre.y()) + reach, screen.height());
    // An axis that needs no move skips the clamp, which could shift it: an 800 pixel map resting
    // at 224 on a 1024 pixel screen would jump to 0.
    const qint32 x = left == map.x() ? map.x() : ClampMapOffset(left, screen.width(), map.width());
    const qint32 y = top == map.y() ? map.y() : ClampMapOffset(top, screen.height(), map.height());
    return QPoint(x, y);
}
