// The keys the main window answers besides Esc, as plain data: which command
// a key press asks for. The window decides what a command does in its state
// (which control has the focus, whether the map is up); nothing here touches
// a widget.
//
//   Enter, Return          Activate: the focused stop-list row or button, or
//                          the focused hotspot on the map
//   Space, play/pause key  PlayPause: resume or start when not playing, else pause
//   play key               Play;  pause key, stop key: Pause
//   Page Down, next key    Next stop;  Page Up, previous key: Previous stop
//   M                      OpenMap (also the Cyrillic letter on that key)
//   F1                     Instructions
//   +, -                   ZoomIn, ZoomOut: the enlarged picture, as the magnifiers
//   on the map: Tab, Right, Down  MapNext;  Shift+Tab, Left, Up  MapPrevious
//
// Esc is not a command: it keeps its own meanings in the windows' key-press
// handlers. Auto-repeated presses ask only for map moves, so a held key
// steps through the hotspots but not through the tour.
#pragma once

#include <Qt>

enum class KeyCommand {
    None,
    Activate,
    PlayPause,
    Play,
    Pause,
    Next,
    Previous,
    OpenMap,
    Instructions,
    ZoomIn,
    ZoomOut,
    MapNext,
    MapPrevious,
};

KeyCommand KeyCommandFor(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool mapShown);
