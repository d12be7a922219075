/*
 * Draws a one-line caption over a blurred shadow of the same text, in a label that sizes itself to
 * fit both. Changes to the caption, font or shadow settings go through fitToText(), which drops
 * the cached shadow image; the next paintEvent() rebuilds it with blurredShadow() and keeps it in
 * m_shadow. Colour changes only ask for a repaint, because the shadow has a fixed colour of its
 * own and is stored apart from the text.
 */
#include "ui/EffectLabel.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <vector>

EffectLabel::EffectLabel(const QString &caption, QWidget *parent) : QWidget(parent), m_caption(caption)
{
    setFocusPolicy(Qt::NoFocus);
    fitToText();
}

void EffectLabel::setCaption(const QString &caption)
{
    // An unchanged caption keeps the cached shadow and sends no name change to screen readers.
    if (caption == m_caption)
        return;
    m_caption = caption;
    fitToText();
    // A screen reader reads the caption as the label's name.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void EffectLabel::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void EffectLabel::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void EffectLabel::setShadow(int blurCount, int distance)
{
    // Negative values become 0: no blur pass, or a shadow straight under the text.
    m_blurCount = std::max(0, blurCount);
    m_distance = std::max(0, distance);
    fitToText();
}

QSize EffectLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The shadow lies m_distance right and down of the text, so width and height each grow by that
    // once: a margin of 3 and a distance of 2 add 8 pixels.
    const int extra = 2 * margin() + m_distance;
    return QSize(metrics.horizontalAdvance(m_caption) + extra, metrics.height() + extra);
}

void EffectLabel::fitToText()
{
    // Dropped here because paintEvent() compares only sizes, and a new caption can measure the
    // same as the old one.
    m_shadow = QImage();
    resize(sizeHint());
    update();
}

void EffectLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        fitToText();
    QWidget::changeEvent(event);
}

QImage EffectLabel::blurredShadow(const QImage &mask, int passes, const QColor &color)
{
    const int width = mask.width();
    const int height = mask.height();
    if (width == 0 || height == 0)
        return QImage();
    std::vector<int> alpha(static_cast<size_t>(width) * static_cast<size_t>(height));
    const QImage source = mask.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[static_cast<size_t>(y) * width + x] = qAlpha(line[x]);
    }
    std::vector<int> buffer(alpha.size());
    const auto at = [width](int x, int y) {
        return static_cast<size_t>(y) * width + x;
    };
    for (int pass = 0; pass < passes; ++pass) {
        // Separable box: horizontal then vertical, three taps each; pixels
        // outside the image count as empty.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int sum = alpha[at(x, y)];
                if (x > 0)
                    sum += alpha[at(x - 1, y)];
                if (x + 1 < width)
                    sum += alpha[at(x + 1, y)];
                // Left undivided, up to 765, so that rounding down happens once a pass.
                buffer[at(x, y)] = sum;
            }
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int sum = buffer[at(x, y)];
                if (y > 0)
                    sum += buffer[at(x, y - 1)];
                if (y + 1 < height)
                    sum += buffer[at(x, y + 1)];
                // Nine taps in all: after one pass a lone pixel of 255 becomes 28 in itself and
                // its eight neighbours, while the inside of a solid area stays at 255.
                alpha[at(x, y)] = sum / 9;
            }
        }
    }
    QImage shadow(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Scales the coverage by the colour's own alpha: 28 with a colour alpha of 230 gives
            // 25.
            const int a = alpha[at(x, y)] * color.alpha() / 255;
            line[x] = qRgba(color.red(), color.green(), color.blue(), a);
        }
    }
    return shadow;
}

void EffectLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_backgroundColor.isValid())
        painter.fillRect(rect(), m_backgroundColor);
    if (m_caption.isEmpty())
        return;

    const QFontMetrics metrics(font());
    const QPoint textOrigin(margin(), margin() + metrics.ascent());
    if (m_shadow.isNull() || m_shadow.size() != size()) {
        QImage mask(size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter maskPainter(&mask);
        maskPainter.setFont(font());
        maskPainter.setPen(Qt::black);
        maskPainter.drawText(textOrigin + QPoint(m_distance, m_distance), m_caption);
        maskPainter.end();
        m_shadow = blurredShadow(mask, m_blurCount, QColor(0, 0, 0, 230));
    }
    painter.drawImage(0, 0, m_shadow);
    painter.setFont(font());
    painter.setPen(m_textColor);
    painter.drawText(textOrigin, m_caption);
}
