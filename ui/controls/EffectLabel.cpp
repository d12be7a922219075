/*
 * Draws one line of text over a shadow image that is made at the first paint and then kept.
 * Changes to the caption, the font or the shadow's settings go through fitToText, which drops the
 * shadow, resizes the label and asks for a repaint; a change of colour only repaints. When the
 * shadow is missing, paintEvent draws the text into a transparent mask and blurs it, or takes the
 * last shadow any label made. That shared one sits in static variables without a lock, relying on
 * Qt painting widgets in the GUI thread only.
 */
#include "ui/controls/EffectLabel.h"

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
    // Negative values become 0, which means no blur passes or no offset.
    m_blurCount = std::max(0, blurCount);
    m_distance = std::max(0, distance);
    fitToText();
}

QSize EffectLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // With 7 passes and a distance of 2 the margin is 4 and the extra 2 x 4 + 2 = 10, so text of
    // 100 x 20 gives a label of 110 x 30. The distance counts once, as the shadow moves only right
    // and down.
    const int extra = 2 * margin() + m_distance;
    return QSize(metrics.horizontalAdvance(m_caption) + extra, metrics.height() + extra);
}

void EffectLabel::fitToText()
{
    // Dropped explicitly, because new blur settings or a new caption can leave the size as it was,
    // and the size check in paintEvent would then keep the old shadow.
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
    // Both buffers have a border of one empty pixel all round: pixels
    // outside the image count as empty, and the loops need no edge cases.
    // 16 bits hold every value: a sum of nine is at most 9 x 255.
    const size_t stride = size_t(width) + 2;
    // Gives the first real pixel of row y. For a width of 3 the stride is 5 and row 0 starts at
    // index 6, so x = -1 and y = -1 still fall inside the buffer.
    const auto row = [stride](std::vector<quint16> &buffer, int y) {
        return buffer.data() + size_t(y + 1) * stride + 1;
    };
    // The vectors start out as zeros, which is what makes the border count as empty.
    std::vector<quint16> alpha(stride * (size_t(height) + 2));
    std::vector<quint16> sums(alpha.size());
    const QImage source = mask.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        quint16 *out = row(alpha, y);
        for (int x = 0; x < width; ++x)
            out[x] = quint16(qAlpha(line[x]));
    }
    // A lone pixel of 255 becomes 28 in itself and its eight neighbours after one pass (255 / 9,
    // rounded down). With no passes the alpha goes through unblurred.
    for (int pass = 0; pass < passes; ++pass) {
        // Separable box: the sums of three across, then of three of those
        // down, divided by nine. The borders stay empty.
        for (int y = 0; y < height; ++y) {
            const quint16 *in = row(alpha, y);
            quint16 *out = row(sums, y);
            for (int x = 0; x < width; ++x)
                out[x] = quint16(in[x - 1] + in[x] + in[x + 1]);
        }
        // Reads the finished sums and writes back to alpha, so no pixel is averaged from values
        // already changed in this pass. Dividing once here loses less to rounding than dividing by
        // three in both directions.
        for (int y = 0; y < height; ++y) {
            const quint16 *above = row(sums, y - 1);
            const quint16 *middle = row(sums, y);
            const quint16 *below = row(sums, y + 1);
            quint16 *out = row(alpha, y);
            for (int x = 0; x < width; ++x)
                out[x] = quint16((above[x] + middle[x] + below[x]) / 9);
        }
    }
    QImage shadow(width, height, QImage::Format_ARGB32);
    const int red = color.red(), green = color.green(), blue = color.blue(), opacity = color.alpha();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        const quint16 *in = row(alpha, y);
        // The blurred alpha is scaled by the colour's own: 128 at an opacity of 230 gives 115. The
        // colour parts stay unmultiplied, as the ARGB32 format expects.
        for (int x = 0; x < width; ++x)
            line[x] = qRgba(red, green, blue, in[x] * opacity / 255);
    }
    return shadow;
}

void EffectLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_backgroundColor.isValid())
        painter.fillRect(rect(), m_backgroundColor);
    // Comes after the background, so an empty caption still shows its rectangle.
    if (m_caption.isEmpty())
        return;

    const QFontMetrics metrics(font());
    // Text is drawn from its baseline, hence the ascent below the top margin.
    const QPoint textOrigin(margin(), margin() + metrics.ascent());
    if (m_shadow.isNull() || m_shadow.size() != size()) {
        // Labels alike in all the shadow depends on (the titles over the
        // picture and over the text) share one: the blur is most of a
        // label's first paint.
        static QString lastKey;
        static QImage lastShadow;
        // The caption stands last, so a "|" inside it cannot be taken for the end of another
        // field. The text colour is left out because the shadow does not depend on it.
        const QString key = QStringLiteral("%1|%2x%3|%4|%5|")
                                .arg(font().key())
                                .arg(width())
                                .arg(height())
                                .arg(m_blurCount)
                                .arg(m_distance)
            + m_caption;
        if (key != lastKey || lastShadow.isNull()) {
            QImage mask(size(), QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            QPainter maskPainter(&mask);
            maskPainter.setFont(font());
            maskPainter.setPen(Qt::black);
            maskPainter.drawText(textOrigin + QPoint(m_distance, m_distance), m_caption);
            // The painter has to be finished before the mask's pixels are read.
            maskPainter.end();
            lastShadow = blurredShadow(mask, m_blurCount, QColor(0, 0, 0, 230));
            lastKey = key;
        }
        m_shadow = lastShadow;
    }
    painter.drawImage(0, 0, m_shadow);
    painter.setFont(font());
    painter.setPen(m_textColor);
    painter.drawText(textOrigin, m_caption);
}
