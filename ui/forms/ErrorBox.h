// The application's standard error box, drawn inside the full-screen main
// window rather than as a window of its own: a framed box with the
// application's title as caption, an error icon, the message and OK, centred
// over the window. While it is open it takes all of the main window's input,
// as a modal box does, and the handler that reported the error waits for it
// (a local event loop, so timers and playback go on meanwhile).
//
// Beyond the classic box: while a box with a message is open, the same
// message again opens no second one; and a box can close itself after a set
// time, for a kiosk that nobody attends.
#pragma once

#include "platform/errors/ErrorReport.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The box itself.
class ErrorBox : public QWidget
{
    Q_OBJECT

public:
    ErrorBox(const QString &caption, const QString &message, QWidget *parent);

    const QString &message() const { return m_message; }
    QPushButton *okButton() const { return m_ok; }

signals:
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Tab keeps the keyboard in the box.
    bool focusNextPrevChild(bool next) override;

private:
    QString m_message;
    QPushButton *m_ok = nullptr;
};

class ErrorBoxReport : public ErrorReport
{
public:
    // Shows the completed message in a box inside the main window and returns
    // when it is closed; returns at once when a box with the same message is
    // open. Without a main window, the toolkit's own message box is shown.
    void show(const QString &message) override;

    // Boxes opened from now on close themselves after `ms` milliseconds on
    // the main window's clock (0: never, the default).
    void setSelfCloseMs(qint32 ms) { m_selfCloseMs = ms; }
    qint32 selfCloseMs() const { return m_selfCloseMs; }

    // The boxes open now, the innermost last.
    static QList<ErrorBox *> openBoxes();

private:
    qint32 m_selfCloseMs = 0;
};
