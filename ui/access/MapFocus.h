// The keyboard's place on the map: the focus ring walked from hotspot to
// hotspot in catalogue order, the map panned to keep it in the window, and the
// stop it stands on. May include catalogue/, platform/, ui/rules/, ui/controls/.
#pragma once

#include <QtGlobal>

class FocusRing;
class ListBox;
class QWidget;

class MapFocus
{
public:
    // `ring` lies on `map`; `list` is the stop list, whose selected row the
    // first move stands on and whose rows name the ring. All outlive this.
    MapFocus(QWidget &map, FocusRing &ring, const ListBox &list);

    // The stop the ring stands on; -1 before a key has moved it.
    qint32 index() const { return m_index; }

    // Moves the ring `step` hotspots on (+1 forward, -1 back), going round at
    // either end; the first move stands on the selected row's stop when it
    // has a hotspot. The map pans as little as it must to show the ring with
    // room around it. Nothing moves on a map without hotspots.
    void move(int step);

    // The stop whose hotspot the ring stands on, for a key that starts it;
    // -1 while it stands on none.
    qint32 focusedHotspot() const;

    // The map has come up: the ring is seen where it was left, once a key
    // has moved it, while the keyboard is in use.
    void mapShown(bool keyboardInUse);

private:
    QWidget &m_map;
    FocusRing &m_ring;
    const ListBox &m_list;
    qint32 m_index = -1;
};
