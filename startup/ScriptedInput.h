// Input made up by the player itself, for test runs where no input tool can
// reach the window (a headless Wayland compositor): the environment variable
// SONAVIA_SCRIPTED_INPUT lists steps "MS click X Y", "MS dblclick X Y",
// "MS key NAME" separated by ";", each MS milliseconds after the main window
// was shown, X and Y in the main window's pixels, NAME a key name such as
// Escape. The events go through the window as the window system's would.
// Not for visitors: the variable is read only when set.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace ScriptedInput {

struct Step
{
    int atMs = 0;
    enum class Kind { Click, DoubleClick, Key } kind = Kind::Click;
    int x = 0;
    int y = 0;
    QString key;
};

// The steps of `script`; a step it cannot read ends the list with an error
// text in `error`.
QList<Step> parse(const QString &script, QString *error);

// Plays the steps of $SONAVIA_SCRIPTED_INPUT on `window` from now on; false
// (with a line on standard error) when the variable cannot be read.
bool playFromEnvironment(QWidget *window);

} // namespace ScriptedInput
