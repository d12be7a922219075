// A small framed window drawn inside the full-screen main window: a caption
// bar with the caption and a close button (no minimise, no maximise) over a
// client area, all drawn with the skin's "FORM" section. Dragging the caption
// moves the window within the main window, which covers the screen. Being a
// child of the main window, it needs no window manager to stay above it, can
// be neither iconified nor lost behind it, and is placed exactly where asked
// on any platform.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

class FramedOverlay : public QWidget
{
    Q_OBJECT

public:
    // A child of `parent`, or of the main window when none is given (a
    // top-level window only when neither exists, as in some tests). Hidden.
    explicit FramedOverlay(QWidget *parent);

    // The frame's widths around the client area.
    static constexpr int kBorderPx = 2;
    static constexpr int kCaptionPx = 22;

    void setCaption(const QString &caption);
    QString caption() const;

    // Fixes the client area's size; the window is that plus the frame.
    void setClientSize(QSize size);
    QWidget *client() const { return m_client; }
    // The client area within the main window (which covers the screen).
    QRect clientGeometry() const;

    // Puts the whole window, frame included, in the middle of the screen,
    // each half taken separately.
    void centreOnScreen();

    // Made stay-on-top (kept above the main window's content) at its first
    // showing; it stays so.
    bool isStayOnTop() const { return m_stayOnTop; }
    // Shows the window without blocking above everything else inside the main
    // window and gives it the keyboard; `focus` is the control that takes it.
    void showOnTop(QWidget *focus);

    QToolButton *closeButton() const { return m_closeButton; }
    QWidget *captionBar() const { return m_captionBar; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_captionBar = nullptr;
    QLabel *m_captionLabel = nullptr;
    QToolButton *m_closeButton = nullptr;
    QWidget *m_client = nullptr;
    bool m_stayOnTop = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
    // The control that had the keyboard before this window took it.
    QPointer<QWidget> m_focusBefore;
};

// Where the keyboard goes back to when an overlay that holds it closes: the
// control that had it before, else the main window itself.
void returnFocus(QWidget *overlay, QWidget *before);
// The main window's top left corner on the screen (0, 0 without it).
QPoint screenOrigin(const QWidget *overlay);
