// The memory a top-level window's first frame is drawn into, made ready on a
// thread while the window's controls are still being made.
//
// A full-screen window's backing store is several megabytes of shared
// memory that the first paint would otherwise fault in page by page as it
// fills the background, on the GUI thread, after everything else is made.
// This opens a paint on the window's backing store at its final size and
// touches one byte of every page on a thread of its own. The paint is ended
// (finish()) before anything draws into the store: at the platform window's
// first expose, at the window's first update request or paint, or when this
// is destroyed. The first paint then draws every pixel of the frame: nothing
// written here reaches the screen.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <QWindow>

#include <memory>

class QBackingStore;
class ReadAhead;

class FirstFrameMemory : public QObject
{
    Q_OBJECT

public:
    // The window is a top-level whose platform window is made, with its
    // final flags and size; this is destroyed before the window. Does
    // nothing when the platform gives no image to draw into.
    FirstFrameMemory(QWidget &window, QSize size);
    ~FirstFrameMemory() override;

    // Waits for the thread and ends the paint; later calls do nothing.
    void finish();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QBackingStore *m_store = nullptr;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_platformWindow;
    std::unique_ptr<ReadAhead> m_touch;
};
