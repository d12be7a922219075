// The integer conversion of catalogue text ("Size", "Number", a hotspot's X
// and Y): the classic runtime's rules, with its error for anything else.
#pragma once

#include <QString>

// Converts `text` to a 32-bit signed integer.
//
// Accepted: any number of leading spaces (U+0020 only), at most one sign "+" or
// "-", then either decimal digits or hexadecimal digits after "$", "x" or "0x"
// (letter case of the x and of the digits ignored), and nothing after the last
// digit: no trailing space, no second sign, no empty digit run.
//
// The value, sign included, must lie in -2147483648 .. 2147483647 whether it
// was written in decimal or hexadecimal. The classic runtime let hexadecimal up
// to $FFFFFFFF through as a bit pattern ($FFFFFFFF read as -1); here such a
// value is refused like any other overflow, because a catalogue number that
// silently turns negative is a fault of the catalogue, not a way of writing -1.
//
// Raises Error::notValidInteger(text), quoting the whole text as given.
qint32 StrToInt(const QString &text);
