/*
 * Walks the focus ring over the hotspots, with one index that serves both the stop table and the
 * rows of the list. A move picks the next index, pans the map, then places, names and shows the
 * ring.
 */
#include "ui/access/MapFocus.h"

#include "catalogue/Catalogue.h"
#include "ui/access/FocusRing.h"
#include "ui/controls/ListBox.h"
#include "ui/rules/MapRules.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Room kept around a focused hotspot when the map pans to it.
constexpr qint32 kMarginPx = 40;

// The main window covers the screen.
QSize screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(0, 0);
}

} // namespace

MapFocus::MapFocus(QWidget &map, FocusRing &ring, const ListBox &list)
    : m_map(map), m_ring(ring), m_list(list)
{ }

void MapFocus::move(int step)
{
    const qint32 count = UsableStopCount();
    qint32 next = -1;
    // With no place yet and a selected row 3 that has a hotspot, the ring lands on 3 whatever the
    // step.
    if (m_index < 0 && HasHotspot(stops, count, m_list.itemIndex()))
        next = m_list.itemIndex();
    else
        next = NextHotspot(stops, count, m_index, step);
    if (next < 0)
        return;
    m_index = next;
    const ekskursija &record = stops[size_t(next)];
    const QPoint centre(record.x, record.y);
    m_map.move(PanToShow(m_map.geometry(), centre, screenSize(), kMarginPx));
    // The ring is a child of the map, so its centre is in map coordinates and the pan does not
    // change it.
    m_ring.centreOn(centre);
    m_ring.setAccessibleName(m_list.item(next) ? m_list.item(next)->text() : record.name);
    m_ring.show();
    m_ring.raise();
}

qint32 MapFocus::focusedHotspot() const
{
    // The index is checked against the present stops again before it is handed out.
    return HasHotspot(stops, UsableStopCount(), m_index) ? m_index : -1;
}

void MapFocus::mapShown(bool keyboardInUse)
{
    m_ring.setVisible(m_index >= 0 && keyboardInUse);
}
