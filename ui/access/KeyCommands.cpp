#include "ui/access/KeyCommands.h"

namespace {

// The Cyrillic letter on the M key of the Russian layout, in both cases.
constexpr int kCyrillicSoftSign = 0x042C;
constexpr int kCyrillicSoftSignSmall = 0x044C;

KeyCommand mapCommand(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return KeyCommand::MapNext;
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Up:
        return KeyCommand::MapPrevious;
    default:
        return KeyCommand::None;
    }
}

} // namespace

KeyCommand KeyCommandFor(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool mapShown)
{
    // Shift only changes the direction of Tab (and types "+" on most
    // layouts); other combinations belong to the system or to a control.
    // The usual X keyboard map puts the pause key on the Shift level of the
    // play key, so a media key may come with Shift as well.
    const Qt::KeyboardModifiers relevant
        = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool mediaKey = key == Qt::Key_MediaTogglePlayPause || key == Qt::Key_MediaPlay
        || key == Qt::Key_MediaPause || key == Qt::Key_MediaStop || key == Qt::Key_MediaNext
        || key == Qt::Key_MediaPrevious;
    const bool shiftTyped = key == Qt::Key_Backtab || key == Qt::Key_Plus || mediaKey;
    const bool plain = relevant == Qt::NoModifier || (shiftTyped && relevant == Qt::ShiftModifier);
    if (!plain)
        return KeyCommand::None;

    if (mapShown) {
        if (const KeyCommand move = mapCommand(key); move != KeyCommand::None)
            return move;
    }
    if (autoRepeat)
        return KeyCommand::None;

    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyCommand::Activate;
    case Qt::Key_Space:
    case Qt::Key_MediaTogglePlayPause:
        return KeyCommand::PlayPause;
    case Qt::Key_MediaPlay:
        return KeyCommand::Play;
    case Qt::Key_MediaPause:
    case Qt::Key_MediaStop:
        return KeyCommand::Pause;
    case Qt::Key_PageDown:
    case Qt::Key_MediaNext:
        return KeyCommand::Next;
    case Qt::Key_PageUp:
    case Qt::Key_MediaPrevious:
        return KeyCommand::Previous;
    case Qt::Key_M:
    case kCyrillicSoftSign:
    case kCyrillicSoftSignSmall:
        return KeyCommand::OpenMap;
    case Qt::Key_F1:
        return KeyCommand::Instructions;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return KeyCommand::ZoomIn;
    case Qt::Key_Minus:
        return KeyCommand::ZoomOut;
    default:
        return KeyCommand::None;
    }
}
