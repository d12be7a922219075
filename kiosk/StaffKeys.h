// The staff's way out of a kiosk: "Выход" or the window's close command ends
// the player only while Ctrl and Alt are held together (other modifiers may be
// held too). Visitors, who do not know it, cannot leave the player.
// May include platform/ only.
#pragma once

#include <Qt>

// Whether `modifiers` hold the staff combination.
bool IsStaffCombination(Qt::KeyboardModifiers modifiers);

// Whether the staff combination is held now: the modifiers of the input event
// being handled, or those the window system reports.
bool KioskStaffKeysHeld();
