// What the instructions and about windows share: their frame and look, and
// how a section of the catalogue's lines is put into their text.
#pragma once

#include "platform/text/StringList.h"

#include <QSize>
#include <QString>

class FramedOverlay;
class RichTextView;

namespace InfoWindow {

// The text that ends a section: a whole line equal to it, letter case included.
inline QString endMarker()
{
    return QStringLiteral("[END]");
}

// Gives `window` the caption, a fixed client area of `clientSize`, the
// windows' colour and 11-pixel font, and centres it, frame included, on the
// screen. Returns the read-only text view that fills the whole client area,
// created with skin section "EDIT".
RichTextView *setUp(FramedOverlay *window, const QString &caption, QSize clientSize);

// Makes `window` stay-on-top, shows it without blocking above the rest of the
// main window with the keyboard in its text, then appends to `view` each line
// of `lines` after `headerLine` up to the first line that is exactly endMarker().
// Lines are appended as they are, empty ones included, to whatever the view
// holds. Without an end line the read past the last line raises the list's
// "List index out of bounds (%d)"; the window stays shown with the lines so far.
void showSection(FramedOverlay *window, RichTextView *view, const StringList &lines, qint32 headerLine);

} // namespace InfoWindow
