/*
 * Draws a small framed window inside the main window and does itself what a window system would
 * do: placing, dragging, closing on Esc and handing the keyboard back. A showing starts in
 * showOnTop(), which notes who had the focus, and ends in hideEvent(), which gives it back; the
 * close button and Esc both get there through close(). The size must be set with setClientSize()
 * before centreOnScreen(), which goes by the current one. The isWindow() branches serve an overlay
 * that has no parent.
 */
#include "ui/forms/FramedOverlay.h"

#include "platform/skin/Skin.h"
#include "ui/forms/Unit1.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>

namespace {

QWidget *hostFor(QWidget *parent)
{
    if (parent)
        return parent;
    return Form1;
}

} // namespace

// Added to a position inside the main window, this gives the position on the screen. An overlay
// without a parent already has screen coordinates, hence 0, 0.
QPoint screenOrigin(const QWidget *overlay)
{
    const QWidget *host = overlay->parentWidget();
    return host ? host->window()->geometry().topLeft() : QPoint(0, 0);
}

void returnFocus(QWidget *overlay, QWidget *before)
{
    // Focus that is already elsewhere, or nowhere, is left alone, so that hiding an overlay does
    // not pull the keyboard away from another control.
    if (!overlay->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != overlay)
        return;
    // The earlier control may since have been destroyed, hidden or disabled, for instance with its
    // panel while the map is up; the main window then takes the keys.
    if (before && before->isVisible() && before->isEnabled() && !overlay->isAncestorOf(before)) {
        before->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The main window itself: its key handler then takes the keys.
    if (QWidget *window = overlay->window(); window != overlay) {
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        window->setFocus(Qt::OtherFocusReason);
    }
}

FramedOverlay::FramedOverlay(QWidget *parent) : QWidget(hostFor(parent))
{
    // Hidden explicitly, because Qt would otherwise show a child along with its parent when the
    // parent is first shown.
    hide();
    setAttribute(Qt::WA_StyledBackground, true);
    Skin::setSection(this, QStringLiteral("FORM"));

    m_captionBar = new QWidget(this);
    m_captionBar->setObjectName(QStringLiteral("captionBar"));
    m_captionBar->setAttribute(Qt::WA_StyledBackground, true);
    m_captionBar->installEventFilter(this);
    m_captionLabel = new QLabel(m_captionBar);
    m_captionLabel->setObjectName(QStringLiteral("captionText"));
    // A press on the caption's text must fall through to the bar, whose events eventFilter()
    // watches; otherwise a drag could not start on the text.
    m_captionLabel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_closeButton = new QToolButton(m_captionBar);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setText(QStringLiteral("\u2715"));
    // Clicking the button leaves the focus where it is, so returnFocus() still sees it inside the
    // overlay.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setAutoRaise(true);
    connect(m_closeButton, &QToolButton::clicked, this, [this] { close(); });
    auto *bar = new QHBoxLayout(m_captionBar);
    bar->setContentsMargins(6, 0, 2, 0);
    bar->addWidget(m_captionLabel, 1);
    bar->addWidget(m_closeButton);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("clientArea"));
}

void FramedOverlay::setCaption(const QString &caption)
{
    setWindowTitle(caption);
    m_captionLabel->setText(caption);
}

QString FramedOverlay::caption() const
{
    return m_captionLabel->text();
}

void FramedOverlay::setClientSize(QSize size)
{
    // A client area of 400 by 300 makes a window of 404 by 326, with the client area at (2, 24)
    // below the border and the caption bar.
    setFixedSize(size.width() + 2 * kBorderPx, size.height() + kCaptionPx + 2 * kBorderPx);
    m_captionBar->setGeometry(kBorderPx, kBorderPx, size.width(), kCaptionPx);
    m_client->setGeometry(kBorderPx, kBorderPx + kCaptionPx, size.width(), size.height());
    m_closeButton->setFixedSize(kCaptionPx - 4, kCaptionPx - 4);
}

// The client area's own position is relative to the overlay, so the overlay's position is added:
// with the window at (100, 50) the area starts at (102, 74).
QRect FramedOverlay::clientGeometry() const
{
    return m_client->geometry().translated(isWindow() ? QPoint() : pos());
}

void FramedOverlay::centreOnScreen()
{
    QSize area;
    if (!isWindow())
        area = parentWidget()->size();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->geometry().size();
    // Halving separately matters for odd sizes: a window 405 wide in an area of 800 goes to 400 -
    // 202 = 198, where halving the difference would give 197.
    move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
}

void FramedOverlay::showOnTop(QWidget *focus)
{
    m_stayOnTop = true;
    // Noted only when the overlay comes up from hidden; a second call while it is open keeps the
    // control noted first.
    if (isHidden()) {
        QWidget *current = QApplication::focusWidget();
        if (current != this && !isAncestorOf(current))
            m_focusBefore = current;
    }
    raise();
    show();
    if (isWindow())
        activateWindow();
    (focus ? focus : this)->setFocus(Qt::ActiveWindowFocusReason);
}

void FramedOverlay::paintEvent(QPaintEvent *)
{
    // The style sheet's FORM section draws the frame and the background.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void FramedOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    // No key typed into this window reaches the main window's key handler,
    // as none reached it from a window of its own.
    event->accept();
}

void FramedOverlay::hideEvent(QHideEvent *event)
{
    // A window hidden in mid-drag may never see the button's release, and would otherwise follow
    // the pointer when shown again.
    m_dragging = false;
    returnFocus(this, m_focusBefore);
    m_focusBefore.clear();
    QWidget::hideEvent(event);
}

bool FramedOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_captionBar || isWindow())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        raise();
        m_dragging = true;
        // The pointer is in screen coordinates and pos() in the parent's. The same difference is
        // in every move, so it cancels out as long as the main window stays put.
        m_dragOffset = mouse->globalPosition().toPoint() - pos();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            // The whole window stays on the screen, which the main window covers.
            const QPoint wanted
                = static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_dragOffset;
            const QSize area = parentWidget()->size();
            // An overlay 404 wide in an area of 800 can go from 0 to 396. The inner max keeps the
            // upper bound from falling below 0 when the overlay is larger than the area, since
            // std::clamp needs ordered bounds.
            move(std::clamp(wanted.x(), 0, std::max(0, area.width() - width())),
                 std::clamp(wanted.y(), 0, std::max(0, area.height() - height())));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // Only the left button's release ends the drag; another button released meanwhile leaves
        // it going.
        if (m_dragging && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_dragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
