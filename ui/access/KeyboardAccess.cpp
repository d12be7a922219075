/*
 * Filters the events of the whole application, to run key commands and to keep at most one control
 * marked as having the keyboard's focus. A key press in one of the program's windows first
 * switches keyboard use on and is then offered to the form as a command. Both switches and the
 * application's focus changes end in mark, which moves the mark from the old control to the new
 * one.
 */
#include "ui/access/KeyboardAccess.h"

#include "platform/skin/Skin.h"
#include "ui/access/KeyCommands.h"
#include "ui/forms/ErrorBox.h"
#include "ui/forms/Unit1.h"
#include "ui/forms/Unit2.h"
#include "ui/forms/Unit3.h"
#include "ui/forms/Unit4.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace {
const char kKeyFocusProperty[] = "keyFocus";

void setKeyFocus(QWidget *control, bool on)
{
    control->setProperty(kKeyFocusProperty, on);
    // A style sheet does not re-evaluate a selector on a dynamic property by itself, so the
    // restyling has to follow the change.
    Skin::restyle(control);
}
} // namespace

KeyboardAccess::KeyboardAccess(TForm1 &form) : QObject(&form), m_form(form)
{
    QCoreApplication::instance()->installEventFilter(this);
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // While the mouse is in use a focus change passes null, which keeps the frame away.
        connect(application, &QApplication::focusChanged, this,
                [this](QWidget *, QWidget *now) { mark(m_keyboardInUse ? now : nullptr); });
    }
}

bool KeyboardAccess::belongsToProgram(const QWidget *widget) const
{
    // The error box and any other dialog of the system keep their own keys.
    const QWidget *window = widget->window();
    return window == Form1 || window == Form2 || window == Form3 || window == Form4;
}

void KeyboardAccess::setKeyboardInUse(bool inUse)
{
    m_keyboardInUse = inUse;
    mark(inUse ? QApplication::focusWidget() : nullptr);
}

void KeyboardAccess::mark(QWidget *control)
{
    if (control && !belongsToProgram(control))
        control = nullptr;
    // This runs on key presses too, so an unchanged control must not be restyled each time.
    if (control == m_marked)
        return;
    if (m_marked)
        setKeyFocus(m_marked, false);
    m_marked = control;
    if (m_marked)
        setKeyFocus(m_marked, true);
}

bool KeyboardAccess::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The filter also sees key presses sent to objects that are not widgets, such as the
        // native window; those pass through.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !belongsToProgram(widget))
            break;
        // Comes before the command is looked up, so a key that is no command, such as Tab between
        // controls, shows the frame too.
        setKeyboardInUse(true);
        // An open error box takes every key itself, as a modal box does.
        if (!ErrorBoxReport::openBoxes().isEmpty())
            break;
        const auto *key = static_cast<const QKeyEvent *>(event);
        const KeyCommand command
            = KeyCommandFor(key->key(), key->modifiers(), key->isAutoRepeat(), m_form.isMapShown());
        if (command != KeyCommand::None && m_form.runKeyCommand(command))
            return true;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        if (m_keyboardInUse) {
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && belongsToProgram(widget))
                setKeyboardInUse(false);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
