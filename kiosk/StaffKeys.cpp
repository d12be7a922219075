/*
 * The combination counts when either of Qt's two modifier readings holds both Ctrl and Alt by
 * itself.
 */
#include "kiosk/StaffKeys.h"

#include <QGuiApplication>

bool IsStaffCombination(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::ControlModifier) && modifiers.testFlag(Qt::AltModifier);
}

bool KioskStaffKeysHeld()
{
    return IsStaffCombination(QGuiApplication::keyboardModifiers())
        || IsStaffCombination(QGuiApplication::queryKeyboardModifiers());
}
