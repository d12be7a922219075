#include "ui/controls/SpeedButton.h"

#include "platform/skin/Skin.h"
#include "ui/rules/Appearance.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace {

QPainterPath triangle(QPointF a, QPointF b, QPointF c)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

// Glyph shapes in the 41 x 41 design grid.
void drawGlyph(QPainter &painter, SpeedButton::Glyph glyph)
{
    using Glyph = SpeedButton::Glyph;
    const QColor ink = SpeedButton::glyphColor();
    switch (glyph) {
    case Glyph::ZoomIn:
    case Glyph::ZoomOut: {
        painter.setPen(QPen(ink, 3.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(17, 17), 10.5, 10.5);
        painter.setPen(QPen(ink, 6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(25.5, 25.5), QPointF(35, 35));
        painter.setPen(QPen(ink, 3, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(11.5, 17), QPointF(22.5, 17));
        if (glyph == Glyph::ZoomIn)
            painter.drawLine(QPointF(17, 11.5), QPointF(17, 22.5));
        break;
    }
    case Glyph::Play:
        painter.fillPath(triangle({ 13, 8 }, { 33, 20.5 }, { 13, 33 }), ink);
        break;
    case Glyph::Stop:
        painter.fillRect(QRectF(11, 11, 19, 19), ink);
        break;
    case Glyph::Next:
        painter.fillPath(triangle({ 6, 10 }, { 18, 20.5 }, { 6, 31 }), ink);
        painter.fillPath(triangle({ 18, 10 }, { 30, 20.5 }, { 18, 31 }), ink);
        painter.fillRect(QRectF(30, 10, 4, 21), ink);
        break;
    case Glyph::Previous:
        painter.fillRect(QRectF(7, 10, 4, 21), ink);
        painter.fillPath(triangle({ 23, 10 }, { 11, 20.5 }, { 23, 31 }), ink);
        painter.fillPath(triangle({ 35, 10 }, { 23, 20.5 }, { 35, 31 }), ink);
        break;
    case Glyph::FastForward:
        painter.fillPath(triangle({ 8, 10 }, { 20.5, 20.5 }, { 8, 31 }), ink);
        painter.fillPath(triangle({ 20.5, 10 }, { 33, 20.5 }, { 20.5, 31 }), ink);
        break;
    case Glyph::Rewind:
        painter.fillPath(triangle({ 20.5, 10 }, { 8, 20.5 }, { 20.5, 31 }), ink);
        painter.fillPath(triangle({ 33, 10 }, { 20.5, 20.5 }, { 33, 31 }), ink);
        break;
    }
}

// The glyph with its white background made transparent, as the button shows it.
QPixmap transparentGlyph(SpeedButton::Glyph glyph, int side)
{
    QImage image = SpeedButton::glyphImage(glyph, side).convertToFormat(QImage::Format_ARGB32);
    const QColor ink = SpeedButton::glyphColor();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Antialiased edges blend ink into white; keep the ink at the
            // coverage the white showed.
            const QRgb pixel = line[x];
            const int coverage = std::clamp((255 - qRed(pixel)) * 255 / (255 - ink.red()), 0, 255);
            line[x] = qRgba(ink.red(), ink.green(), ink.blue(), coverage);
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

SpeedButton::SpeedButton(Glyph glyph, QWidget *parent) : QToolButton(parent), m_glyph(glyph)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    Skin::setSection(this, QStringLiteral("SPEEDBUTTON"));
    // The glyph is drawn at the first resize, which every button has before
    // it is first shown: drawn here, at the default size, it would be
    // drawn again.
}

QColor SpeedButton::glyphColor()
{
    return QColor(0x0B, 0x1F, 0x6E);
}

QImage SpeedButton::glyphImage(Glyph glyph, int side)
{
    side = std::max(1, side);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 41.0, side / 41.0);
    // Larger symbols grow about the middle of the design grid.
    const double zoom = glyphZoom(glyph);
    painter.translate(20.5, 20.5);
    painter.scale(zoom, zoom);
    painter.translate(-20.5, -20.5);
    drawGlyph(painter, glyph);
    return image;
}

double SpeedButton::glyphZoom(Glyph glyph)
{
    // The widest symbols reach 14.5 of the grid's 20.5 from its middle, so
    // 1.35 keeps a pixel's room; the magnifiers nearly fill it already. The
    // four media symbols share one factor, so they stay alike.
    const bool magnifier = glyph == Glyph::ZoomIn || glyph == Glyph::ZoomOut;
    return std::clamp(Appearance::textScale(), 1.0, magnifier ? 1.1 : 1.35);
}

void SpeedButton::setStaysDown(bool down)
{
    if (down == isChecked())
        return;
    setCheckable(true);
    setChecked(down);
}

void SpeedButton::nextCheckState()
{
    // Only setStaysDown holds the button down.
}

void SpeedButton::resizeEvent(QResizeEvent *event)
{
    QToolButton::resizeEvent(event);
    updateIcon();
}

void SpeedButton::updateIcon()
{
    // The glyph fills the button up to its 41 x 41 design size, inside the
    // skin's border.
    const int side = std::clamp(std::min(width(), height()) - 4, 8, 41);
    if (side == m_iconSide)
        return;
    m_iconSide = side;
    setIconSize(QSize(side, side));
    setIcon(QIcon(transparentGlyph(m_glyph, side)));
}
