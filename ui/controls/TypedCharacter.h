// The character a key press types, as the windows' key-press handlers receive
// it. The only key the program acts on is Esc, character code 27.
#pragma once

#include <QChar>
#include <QKeyEvent>

constexpr char16_t kEscapeCharacter = 27;

// The event's one typed character; Esc for the Escape key also where the
// platform gives it no text; a null character when the key types nothing.
inline QChar TypedCharacter(const QKeyEvent &event)
{
    const QString text = event.text();
    if (text.size() == 1)
        return text.front();
    if (event.key() == Qt::Key_Escape)
        return QChar(kEscapeCharacter);
    return QChar();
}
