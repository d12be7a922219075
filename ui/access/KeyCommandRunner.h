// Carries out the key commands (KeyCommands.h) in the main window's present
// state, through the handlers the window hands over and the map's MapFocus.
// May include platform/ and ui/access/; no form.
#pragma once

#include "ui/access/KeyCommands.h"

#include <QtGlobal>

#include <functional>

class MapFocus;
class QWidget;

// What Activate does follows from whether the map is up and which control
// has the focus, what the play keys do from whether the stop plays.
class KeyCommandRunner
{
public:
    // What the commands ask of the window. Each handler runs as its
    // control's click runs it, and raises its errors.
    struct Window
    {
        // The window, whose control with the focus Activate goes to, and the
        // stop list among its controls, where Activate is a double click.
        const QWidget *window = nullptr;
        const QWidget *stopList = nullptr;
        // The magnifiers: their keys act only while they are enabled.
        const QWidget *zoom = nullptr;
        const QWidget *dezoom = nullptr;
        std::function<bool()> mapShown;
        // The stop's audio plays (not paused, not ended, not failed).
        std::function<bool()> playing;
        std::function<void()> chooseListedStop;
        std::function<void()> play;
        std::function<void()> pause;
        std::function<void()> next;
        std::function<void()> previous;
        std::function<void()> openMap;
        std::function<void()> instructions;
        std::function<void()> zoomIn;
        std::function<void()> zoomOut;
        // As a press on the stop's hotspot: the stop starts and the panels
        // come back, without the enlarged view.
        std::function<void(qint32 stop)> startFromMap;
    };

    // `mapFocus` outlives this.
    KeyCommandRunner(Window window, MapFocus &mapFocus);

    // Carries out `command`; false when it does not apply in this state, so
    // that its key goes on to the control with the focus.
    bool run(KeyCommand command);

private:
    Window m_window;
    MapFocus &m_mapFocus;
};
