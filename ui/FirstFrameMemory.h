// The memory a top-level window's first frame is drawn into, made ready on a
// thread while the window's controls are still being made.
//
// A full-screen window's backing store is several megabytes of shared
// memory that the first paint would otherwise fault in page by page as it
// fills the background, on the GUI thread, after everything else is made.
// This opens a paint on the window's backing store at its final size and
// touches one byte of every page on a thread of its own. The paint is ended
// before the window's first paint (finish()), which then draws every pixel
// of the frame: nothing written here reaches the screen.
#pragma once

#include <QSize>

#include <memory>

class QBackingStore;
class QWidget;
class ReadAhead;

class FirstFrameMemory
{
public:
    // The window is a top-level whose platform window is made, with its
    // final flags and size. Does nothing while reads run at their steps (the
    // test program), or when the platform gives no image to draw into.
    FirstFrameMemory(QWidget &window, QSize size);
    ~FirstFrameMemory();
    FirstFrameMemory(const FirstFrameMemory &) = delete;
    FirstFrameMemory &operator=(const FirstFrameMemory &) = delete;

    // Waits for the thread and ends the paint; later calls do nothing.
    void finish();
    bool finished() const { return !m_store; }

private:
    QBackingStore *m_store = nullptr;
    std::unique_ptr<ReadAhead> m_touch;
};
