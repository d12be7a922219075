// The colours and fonts the windows are described with, mapped to this system:
// the Windows system colours to fixed RGB values, and the stored "MS Sans
// Serif" heights to an installed sans-serif face at the same pixel heights.
#pragma once

#include <QColor>
#include <QFont>

namespace Appearance {

// The windows' own background, a soft grey-blue.
QColor clInactiveCaption();
// The desktop colour, behind the title captions.
QColor clBackground();
QColor clRed();
QColor clNavy();
QColor clBlack();
QColor clWindowText();

// A stored font height: negative values are character heights in pixels
// (-11, -12, -13, -16); a positive value is taken as the same pixel height.
// The face covers Cyrillic. The height is multiplied by the text scale.
QFont font(int storedHeight);

// The factor every font, the stop list's row height and the glyphs are
// drawn at; 1, the designed look, unless the program was asked for larger
// text. Set once before the windows are made: controls take it as they are
// created.
void setTextScale(double factor);
double textScale();
// A designed length in pixels at the text scale, rounded, at least 1.
int scaled(int designedPx);

} // namespace Appearance
