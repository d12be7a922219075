#include "ui/prepare/FirstFrame.h"

#include "platform/errors/ErrorReport.h"
#include "ui/prepare/FirstFrameMemory.h"
#include "ui/prepare/ReadAhead.h"

#include <QTimer>
#include <QWidget>

#include <utility>

FirstFrame::FirstFrame(QWidget &window) : m_window(window)
{
    QTimer::singleShot(2000, this, [this] { runHeldWork(); });
}

FirstFrame::~FirstFrame() = default;

void FirstFrame::prepareMemory(const QRect &form, const std::function<void()> &create)
{
    if (!ReadAhead::inBackgroundForNew())
        return;
    m_flagsAsStored = m_window.windowFlags();
    m_window.setWindowFlag(Qt::FramelessWindowHint, true);
    m_window.setGeometry(form);
    create();
    m_memory = std::make_unique<FirstFrameMemory>(m_window, form.size());
}

void FirstFrame::undoPreparation()
{
    if (!m_flagsAsStored)
        return;
    m_memory.reset();
    // All of them: the platform window's may have been filled in. The
    // geometry again, as set, for the client area: a window's flags keep
    // only its frame's position.
    const QRect stored = m_window.geometry();
    m_window.setWindowFlags(*m_flagsAsStored);
    m_window.setGeometry(stored);
}

void FirstFrame::afterFirstFrame(std::function<void()> work)
{
    if (!m_done) {
        m_held.push_back(std::move(work));
        return;
    }
    QTimer::singleShot(0, this, [work = std::move(work)] { ErrorReport::guard(work); });
}

void FirstFrame::painted()
{
    if (m_painted)
        return;
    m_painted = true;
    // Once this paint has been flushed to the screen.
    QTimer::singleShot(0, this, [this] { runHeldWork(); });
}

void FirstFrame::runHeldWork()
{
    if (m_done)
        return;
    m_done = true;
    // Work added by work run here is queued behind it.
    const std::vector<std::function<void()>> work = std::exchange(m_held, {});
    for (const std::function<void()> &w : work)
        ErrorReport::guard(w);
}
