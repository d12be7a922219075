/*
 * Shows a picture at its natural size or stretched to the widget, with one colour made transparent
 * if wanted, and reports the mouse through signals. The picture passes through three stages:
 * m_image as given, m_prepared with the colour removed, and m_scaled, filled only when the drawn
 * size differs from the prepared one. A new picture or colour goes through prepare, which remakes
 * the second stage and drops the third; a change of stretch drops only the third.
 */
#include "ui/controls/ImageView.h"

#include <QMouseEvent>
#include <QPainter>

ImageView::ImageView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // The mouse is reported also when no button is held.
    setMouseTracking(true);
}

void ImageView::setPicture(const Picture &picture)
{
    setPicture(picture.image, QSize(picture.naturalWidth, picture.naturalHeight));
}

void ImageView::setPicture(const QImage &image, QSize naturalSize)
{
    setImage(image, naturalSize);
    prepare();
}

void ImageView::setImage(const QImage &image, QSize naturalSize)
{
    m_image = image;
    // A natural size with a zero side falls back to the image's own: 0 x 0 for an image of 800 x
    // 600 gives 800 x 600.
    m_naturalSize = naturalSize.isEmpty() ? image.size() : naturalSize;
}

void ImageView::clear()
{
    m_image = QImage();
    m_naturalSize = QSize();
    prepare();
}

void ImageView::setStretch(bool stretch)
{
    if (stretch == m_stretch)
        return;
    m_stretch = stretch;
    m_scaled = QPixmap();
    update();
}

void ImageView::setTransparentColor(const QColor &color)
{
    m_transparentColor = color;
    prepare();
}

void ImageView::setKeyedPicture(const Picture &picture, const QColor &color, const QImage &keyed)
{
    // Image and colour are both in place before prepare runs, since it checks the ready-made image
    // against them. Setting them one by one through the public setters would prepare the picture
    // twice.
    setImage(picture.image, QSize(picture.naturalWidth, picture.naturalHeight));
    m_transparentColor = color;
    prepare(keyed);
}

QImage ImageView::keyedImage(const QImage &image, const QColor &color)
{
    if (image.isNull() || !color.isValid())
        return image;
    QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is left out of the comparison and the match is exact: a pixel one step off in a single
    // channel stays visible.
    const QRgb key = color.rgb() & RGB_MASK;
    for (int y = 0; y < keyed.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if ((line[x] & RGB_MASK) == key)
                line[x] = 0;
        }
    }
    return keyed;
}

void ImageView::prepare(const QImage &keyedAhead)
{
    m_scaled = QPixmap();
    // A ready-made image that is null or of another size, or an invalid colour, leads to the usual
    // keying. Only the size is compared, so the caller answers for the image belonging to this
    // picture and colour.
    const bool madeAhead
        = !keyedAhead.isNull() && keyedAhead.size() == m_image.size() && m_transparentColor.isValid();
    m_prepared = madeAhead ? keyedAhead : keyedImage(m_image, m_transparentColor);
    update();
}

void ImageView::paintEvent(QPaintEvent *event)
{
    if (m_prepared.isNull())
        return;
    const QSize target = m_stretch ? size() : m_naturalSize;
    if (target.isEmpty())
        return;
    if (m_prepared.size() == target) {
        // Drawn straight from the image, only where the widget is exposed:
        // a map of many screens is held once, in its own compact format.
        QPainter painter(this);
        // The image lies unscaled at the origin, so the same rectangle serves as source and as
        // target.
        const QRect exposed = event->rect() & QRect(QPoint(0, 0), target);
        painter.drawImage(exposed.topLeft(), m_prepared, exposed);
        painter.end();
        emit painted();
        return;
    }
    // Comparing the size here catches a resized widget in stretch mode, so no resize handler is
    // needed.
    if (m_scaled.isNull() || m_scaled.size() != target) {
        m_scaled = m_prepared.size() == target
            ? QPixmap::fromImage(m_prepared)
            : QPixmap::fromImage(m_prepared.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_scaled);
    // The painter is closed before the signal, so that slots run with no painter open on the
    // widget.
    painter.end();
    emit painted();
}

void ImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    const QPoint at = event->position().toPoint();
    emit mouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

void ImageView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    emit mouseMove(event->buttons(), event->modifiers(), at.x(), at.y());
}

void ImageView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // A click needs the left button pressed and released inside the widget; dragging out before
    // letting go gives only mouseUp. It is worked out before the flag is cleared below.
    const bool click = event->button() == Qt::LeftButton && m_leftPressed && rect().contains(at);
    if (event->button() == Qt::LeftButton)
        m_leftPressed = false;
    emit mouseUp(event->button(), event->modifiers(), at.x(), at.y());
    if (click)
        emit clicked();
}
