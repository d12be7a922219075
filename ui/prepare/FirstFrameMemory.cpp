/*
 * Keeps a paint open on the window's backing store from the constructor until finish(), while a
 * ReadAhead job writes to the image's pages. Event filters on the widget and its platform window
 * call finish() before either handles a drawing event, and the destructor calls it too. A null
 * m_store means no paint is open, so finish() returns at once.
 */
#include "ui/prepare/FirstFrameMemory.h"

#include "ui/prepare/ReadAhead.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QPaintDevice>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

FirstFrameMemory::FirstFrameMemory(QWidget &window, QSize size)
{
    if (!window.isWindow() || !window.windowHandle() || size.isEmpty())
        return;
    QBackingStore *store = window.backingStore();
    if (!store)
        return;
    store->resize(size);
    store->beginPaint(QRegion(0, 0, size.width(), size.height()));
    QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) {
        // From beginPaint() on, each early return has to end the paint itself, as m_store is still
        // null.
        store->endPaint();
        return;
    }
    auto *image = static_cast<QImage *>(device);
    uchar *const bits = image->bits();
    const qsizetype bytes = image->sizeInBytes();
    if (!bits || bytes <= 0) {
        store->endPaint();
        return;
    }
    m_store = store;
    // Seen before the window and its platform window handle them.
    m_window = &window;
    m_platformWindow = window.windowHandle();
    m_window->installEventFilter(this);
    m_platformWindow->installEventFilter(this);
    const qsizetype page = qsizetype(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    m_touch = std::make_unique<ReadAhead>(
        [bits, bytes, page] {
            // A volatile write per page: the compiler may not drop or merge them.
            volatile uchar *p = bits;
            // With 4096-byte pages, a 10000-byte image is written at 0, 4096 and 8192.
            for (qsizetype at = 0; at < bytes; at += page)
                p[at] = 0;
        },
        ReadAhead::Priority::Behind);
}

FirstFrameMemory::~FirstFrameMemory()
{
    finish();
}

bool FirstFrameMemory::eventFilter(QObject *, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Expose || type == QEvent::UpdateRequest || type == QEvent::Paint)
        finish();
    // The event still goes on to its window.
    return false;
}

void FirstFrameMemory::finish()
{
    if (!m_store)
        return;
    // The job writes through a raw pointer into the image, so it must end before the paint does.
    m_touch->take();
    m_touch.reset();
    m_store->endPaint();
    m_store = nullptr;
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_platformWindow)
        m_platformWindow->removeEventFilter(this);
}
