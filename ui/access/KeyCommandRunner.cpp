/*
 * Chooses the window handler for a command after asking the window for its state. The result of
 * run says whether the key is used up, not whether anything happened: a Play while already
 * playing, or a zoom while the magnifier is disabled, still returns true. Activate without a
 * target returns false, so its key can travel on.
 */
#include "ui/access/KeyCommandRunner.h"

#include "ui/access/MapFocus.h"

#include <QPushButton>
#include <QWidget>

KeyCommandRunner::KeyCommandRunner(Window window, MapFocus &mapFocus)
    : m_window(std::move(window)), m_mapFocus(mapFocus)
{ }

bool KeyCommandRunner::run(KeyCommand command)
{
    const Window &w = m_window;
    switch (command) {
    case KeyCommand::None:
        return false;
    case KeyCommand::Activate:
        // The map is asked first: while it is up the key is used up even with the ring on no
        // hotspot, so a button that still has the focus is not clicked.
        if (w.mapShown()) {
            if (const qint32 stop = m_mapFocus.focusedHotspot(); stop >= 0)
                w.startFromMap(stop);
        } else if (QWidget *focus = w.window->focusWidget(); focus == w.stopList) {
            w.chooseListedStop();
        } else if (auto *button = qobject_cast<QPushButton *>(focus);
                   button && button->isVisible() && button->isEnabled()) {
            button->click();
        } else {
            return false;
        }
        return true;
    case KeyCommand::PlayPause:
        if (w.playing())
            w.pause();
        else
            w.play();
        return true;
    case KeyCommand::Play:
        if (!w.playing())
            w.play();
        return true;
    case KeyCommand::Pause:
        if (w.playing())
            w.pause();
        return true;
    case KeyCommand::Next:
        w.next();
        return true;
    case KeyCommand::Previous:
        w.previous();
        return true;
    case KeyCommand::OpenMap:
        if (!w.mapShown())
            w.openMap();
        return true;
    case KeyCommand::Instructions:
        w.instructions();
        return true;
    case KeyCommand::ZoomIn:
        if (w.zoom->isEnabled() && !w.mapShown())
            w.zoomIn();
        return true;
    case KeyCommand::ZoomOut:
        if (w.dezoom->isEnabled() && !w.mapShown())
            w.zoomOut();
        return true;
    case KeyCommand::MapNext:
        // The map is not checked here, because KeyCommandFor gives the two map moves only while it
        // is shown.
        m_mapFocus.move(+1);
        return true;
    case KeyCommand::MapPrevious:
        m_mapFocus.move(-1);
        return true;
    }
    return false;
}
