// The keyboard in the player's windows: turns the keys of KeyCommands into
// the main window's commands before any control sees them (so Space pauses
// also while a button or the list has the focus), and marks the control with
// the focus for the skin's focus frame (the property "keyFocus") once a key
// has been used, until the next mouse press or touch.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class TForm1;

class KeyboardAccess : public QObject
{
    Q_OBJECT

public:
    // Watches every event of the application while `form` lives.
    explicit KeyboardAccess(TForm1 &form);

    // A key was used since the last mouse press or touch.
    bool keyboardInUse() const { return m_keyboardInUse; }
    // The control the focus frame is drawn on, if any.
    QWidget *markedControl() const { return m_marked; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setKeyboardInUse(bool inUse);
    void mark(QWidget *control);
    bool belongsToProgram(const QWidget *widget) const;

    TForm1 &m_form;
    bool m_keyboardInUse = false;
    QPointer<QWidget> m_marked;
};
