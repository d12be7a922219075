/*
 * Reads a script of timed clicks and keys from the environment and plays it on a window. The whole
 * script is parsed first, then each step gets its own single-shot timer, counted from the call and
 * not from the step before. When a timer fires, the step becomes Qt events sent straight to the
 * native window, on the thread that runs the window's event loop.
 */
#include "startup/ScriptedInput.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace ScriptedInput {

QList<Step> parse(const QString &script, QString *error)
{
    QList<Step> steps;
    for (const QString &part : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        Step step;
        bool ok = words.size() >= 2;
        if (ok)
            step.atMs = words[0].toInt(&ok);
        if (ok && (words[1] == QStringLiteral("click") || words[1] == QStringLiteral("dblclick"))
            && words.size() == 4) {
            step.kind = words[1] == QStringLiteral("click") ? Step::Kind::Click : Step::Kind::DoubleClick;
            bool okX = false;
            bool okY = false;
            step.x = words[2].toInt(&okX);
            step.y = words[3].toInt(&okY);
            ok = okX && okY;
        } else if (ok && words[1] == QStringLiteral("key") && words.size() == 3) {
            step.kind = Step::Kind::Key;
            step.key = words[2];
            // A name Qt does not know may still give a sequence, but an empty one is refused here,
            // so play() can take element 0.
            ok = !QKeySequence::fromString(step.key).isEmpty();
        } else {
            ok = false;
        }
        if (!ok) {
            if (error)
                *error = QStringLiteral("cannot read the step '") + part.trimmed() + QLatin1Char('\'');
            // The steps before the bad one are still returned. playFromEnvironment() drops them
            // when an error is set, so a script with one bad step plays nothing.
            break;
        }
        steps.append(step);
    }
    return steps;
}

namespace {

// Delivers the event before returning, so a press is handled before its release is sent. `buttons`
// is the state after the event: the left button for a press, none for a release.
void sendMouse(QWindow *window, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    const QPointF local(at);
    QMouseEvent event(type, local, local, window->mapToGlobal(local), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

void play(QWidget *widget, const Step &step)
{
    QWindow *window = widget->window()->windowHandle();
    // Without a native window there is nothing to send to, and the step is dropped.
    if (!window)
        return;
    const QPoint at(step.x, step.y);
    switch (step.kind) {
    case Step::Kind::Click:
    case Step::Kind::DoubleClick:
        sendMouse(window, QEvent::MouseMove, at, Qt::NoButton);
        sendMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
        sendMouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
        if (step.kind == Step::Kind::DoubleClick) {
            // Qt gives a window the second press of a double click as an ordinary press followed
            // by the double-click event, so both are sent before the last release.
            sendMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
            sendMouse(window, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
            sendMouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
        }
        break;
    case Step::Kind::Key: {
        const int key = QKeySequence::fromString(step.key)[0].key();
        // Escape carries its control character, 27, as text; other keys are sent with none, so
        // they do not type into a field.
        const QString text = key == Qt::Key_Escape ? QString(QChar(27)) : QString();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window, &release);
        break;
    }
    }
}

} // namespace

bool playFromEnvironment(QWidget *window)
{
    const QString script = qEnvironmentVariable("SONAVIA_SCRIPTED_INPUT");
    if (script.isEmpty())
        return true;
    QString error;
    const QList<Step> steps = parse(script, &error);
    if (!error.isEmpty()) {
        std::fputs(qPrintable(QStringLiteral("sonavia-player: SONAVIA_SCRIPTED_INPUT: ") + error
                              + QLatin1Char('\n')),
                   stderr);
        return false;
    }
    const QPointer<QWidget> target(window);
    for (const Step &step : steps) {
        QTimer::singleShot(step.atMs, window, [target, step] {
            if (target)
                play(target, step);
        });
    }
    return true;
}

} // namespace ScriptedInput
