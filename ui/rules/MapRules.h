// The map's rules without the map: which hotspots a point lies in, which
// cursor the map shows, and how a press, a movement and a release pan it.
// The main window's karta handlers apply the results; nothing here touches a widget.
//
//   InHotspot(centre, p)            p inside the open 39 x 39 square around centre
//   HotspotsAt(stops, count, p)     indices of the stops a press at p starts, in order
//   CursorAt(stops, count, p)       the cursor the move handler sets, or none
//   ClampMapOffset(proposed, ...)   one axis of the pan clamp
//   MapDrag                         mouseDownOnMap, draggingMap, mouseDownX, mouseDownY
//   NextHotspot(stops, count, ...)  the keyboard's focus ring: the next hotspot in order
//   PanToShow(map, centre, screen)  where the map goes so a focused hotspot is in view
//
// How the handlers use them:
//   kartaMouseDown (not the right button):
//       for (i : HotspotsAt(stops, UsableStopCount(), {X, Y})) { StartStop(i); ShowPanels(); }
//       drag.press(X, Y);            // after the loop, so a failed start records nothing
//   kartaMouseMove:
//       if (auto shape = CursorAt(stops, UsableStopCount(), {X, Y})) karta->setCursor(*shape);
//       drag.move(X, Y);
//   kartaMouseUp (any button):
//       if (auto topLeft = drag.release(X, Y, karta->geometry(), screenSize)) karta->move(*topLeft);
// X and Y are always relative to the map's top left corner, that is map-picture pixels.
#pragma once

#include "catalogue/Catalogue.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

// True when p lies strictly within 20 pixels of centre on both axes; a point
// exactly 20 pixels away on either axis is outside. Safe for any qint32 values.
bool InHotspot(QPoint centre, QPoint p);

// The stops whose hotspot contains p, in catalogue order, each to be started in
// turn: a press does not stop at the first hit, so the last one is left playing.
// Only the first `count` records are looked at (never more than `stopRecords`
// holds), and a record whose section was never read has no hotspot.
QList<qint32> HotspotsAt(const std::vector<ekskursija> &stopRecords, qint32 count, QPoint p);

// The cursor the pointer's movement to p sets: the arrow over any hotspot, the
// pointing hand elsewhere. With no records to scan nothing is set (nullopt), so
// the map keeps the cursor it has, which is the hand from its creation on.
std::optional<Qt::CursorShape> CursorAt(const std::vector<ekskursija> &stopRecords, qint32 count, QPoint p);

// One axis of the pan clamp: a proposed offset of 0 or more goes back to 0;
// otherwise the offset is the larger of the proposal and screen - map length.
// A map at least as large as the screen therefore always covers it; a smaller
// one dragged below 0 sits with its far edge on the screen's far edge.
qint32 ClampMapOffset(qint64 proposed, qint32 screenLength, qint32 mapLength);

// The hotspot the keyboard's focus ring moves to from `from` by one step
// (+1 forward, -1 back) in catalogue order, going round at either end and
// skipping records without a hotspot; from -1 it is the first (forward) or
// the last (back). -1 when there is no hotspot at all.
qint32 NextHotspot(const std::vector<ekskursija> &stopRecords, qint32 count, qint32 from, int step);

// True when record `index` is one of the first `count` and has a hotspot.
bool HasHotspot(const std::vector<ekskursija> &stopRecords, qint32 count, qint32 index);

// The map's top left corner that brings the hotspot around `centre` (map
// pixels), with `marginPx` around it, into a screen of `screen`, moving the
// map as little as possible; the result obeys the pan clamp on each axis, so
// the map never uncovers the window where it is larger than the screen.
QPoint PanToShow(QRect map, QPoint centre, QSize screen, qint32 marginPx);

// The press-and-drag state of the map, false and 0 at start. It lives as long as
// the main window and keeps its values from one visit of the map to the next.
class MapDrag
{
public:
    // Records a press (any button but the right one) at (X, Y); a press while
    // dragging keeps the drag and moves its starting point.
    void press(qint32 X, qint32 Y);

    // Sets draggingMap once a press is recorded and the pointer is more than 10
    // pixels from it on either axis. Never clears it and looks at no buttons, so a
    // press that was released without dragging can still start a drag later.
    void move(qint32 X, qint32 Y);

    // The map's new top left corner after a release at (X, Y), the map having
    // geometry `map` on a screen of `screen`: moved by the displacement since the
    // press, clamped per axis by ClampMapOffset. Ends the drag and forgets the
    // press. Without a drag the state is kept (mouseDownOnMap stays true) and
    // there is nothing to move (nullopt).
    std::optional<QPoint> release(qint32 X, qint32 Y, QRect map, QSize screen);

    bool mouseDownOnMap() const { return m_mouseDownOnMap; }
    bool draggingMap() const { return m_draggingMap; }
    qint32 mouseDownX() const { return m_mouseDownX; }
    qint32 mouseDownY() const { return m_mouseDownY; }

private:
    bool m_mouseDownOnMap = false;
    bool m_draggingMap = false;
    qint32 m_mouseDownX = 0;
    qint32 m_mouseDownY = 0;
};
