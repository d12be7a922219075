// What a screen reader hears: every control of the player's windows gets an
// accessible name (and where it helps a description) in the tour's language
// as it is first polished, and the drawn controls (captions, pictures, the
// map's focus ring) get the roles Qt cannot guess: a caption is static text
// named by its caption, a picture a graphic. Buttons with text are named by
// their text already; the glyph buttons, the gauge, the list, the text view
// and the pictures are named here.
#pragma once

#include <QString>

class QWidget;

namespace AccessibleNames {

// Installs the naming and the roles for the whole application, once.
void install();

// Names `root` and every control in it now, for controls polished before
// the naming was installed.
void nameAll(QWidget *root);

// The name the table gives `control` (by its object name, within the
// program window it belongs to), empty when it has none.
QString nameFor(const QWidget *control);
QString descriptionFor(const QWidget *control);

} // namespace AccessibleNames
