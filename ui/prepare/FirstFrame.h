// A top-level window's first frame at start-up: its memory made ready on a
// thread while the controls are made, and the work held until the frame has
// been painted and flushed. GUI thread only; may include platform/, ui/prepare/.
#pragma once

#include <QObject>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FirstFrameMemory;
class QWidget;

// The memory is FirstFrameMemory's; the work is what the first frame does not
// show (the hidden windows, the decodes held for it).
class FirstFrame : public QObject
{
    Q_OBJECT

public:
    // For `window`, which outlives this. The held work starts two seconds
    // from now should no frame come (a window never shown).
    explicit FirstFrame(QWidget &window);
    ~FirstFrame() override;

    // When reads run ahead (ReadAhead::inBackgroundForNew), gives the window
    // the frameless flags and the geometry `form` of its layout for the
    // screen, makes its platform window through `create` (the window's own
    // QWidget::create()) and then the memory of its first frame; the layout
    // for the screen, setting them again, changes nothing. Else does nothing.
    void prepareMemory(const QRect &form, const std::function<void()> &create);
    // For a start-up that failed before the window was laid out for the
    // screen: a window prepared ahead is given back its flags as made,
    // keeping its geometry, and its memory is handed back.
    void undoPreparation();

    // Runs `work` once the window's first frame has been painted and flushed
    // (at once, queued, when it has been), or after the two seconds. An
    // error it raises is reported; the rest of the work runs still.
    void afterFirstFrame(std::function<void()> work);
    // The window has just handled a paint.
    void painted();

private:
    void runHeldWork();

    QWidget &m_window;
    std::unique_ptr<FirstFrameMemory> m_memory;
    // The window's flags as made, when it was made frameless ahead of its
    // layout for the screen.
    std::optional<Qt::WindowFlags> m_flagsAsStored;
    bool m_painted = false;
    // Set once the first frame has been flushed, or its wait given up.
    bool m_done = false;
    std::vector<std::function<void()>> m_held;
};
