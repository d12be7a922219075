// What the instructions and about windows share: their dialog frame and look,
// and how a section of the catalogue's lines is put into their text.
#pragma once

#include "platform/StringList.h"

#include <QSize>
#include <QString>

class QDialog;
class RichTextView;

namespace InfoWindow {

// The text that ends a section: a whole line equal to it, letter case included.
inline QString endMarker()
{
    return QStringLiteral("[END]");
}

// Gives `window` a fixed-size dialog frame with a close button and no minimise
// or maximise, the caption, a client area of `clientSize`, the windows' colour
// and 11-pixel font, skin section "FORM", and centres it on the primary screen.
// Returns the read-only text view that fills the whole client area, created
// with skin section "EDIT". Closing such a window never keeps the program
// running: that is the main window's role alone.
RichTextView *setUp(QDialog *window, const QString &caption, QSize clientSize);

// Makes `window` stay-on-top (once; Qt re-creates a window whose flags change),
// shows it without blocking and raises it, then appends to `view` each line of
// `lines` after `headerLine` up to the first line that is exactly endMarker().
// Lines are appended as they are, empty ones included, to whatever the view
// holds. Without an end line the read past the last line raises the list's
// "List index out of bounds (%d)"; the window stays shown with the lines so far.
void showSection(QDialog *window, RichTextView *view, const StringList &lines, qint32 headerLine);

} // namespace InfoWindow
