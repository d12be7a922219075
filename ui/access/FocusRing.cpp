/*
 * Paints a fixed-size square widget as a round frame, leaving the look to the application's style
 * sheet when one is set and drawing the frame itself otherwise.
 */
#include "ui/access/FocusRing.h"

#include "platform/skin/Skin.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

FocusRing::FocusRing(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(kSidePx, kSidePx);
    Skin::setSection(this, QStringLiteral("FOCUS"));
}

QColor FocusRing::focusColor()
{
    return QColor(0xFF, 0x8C, 0x00);
}

void FocusRing::centreOn(QPoint centre)
{
    // With a side of 60, a centre of (100, 80) puts the top left corner at (70, 50).
    move(centre.x() - width() / 2, centre.y() - height() / 2);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (application && !application->styleSheet().isEmpty()) {
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 7));
    // The inset of 4 keeps the outer 3.5 pixels of the 7 pixel pen inside the widget; the narrower
    // pen after it leaves white on both sides.
    painter.drawEllipse(rect().adjusted(4, 4, -4, -4));
    painter.setPen(QPen(focusColor(), 4));
    painter.drawEllipse(rect().adjusted(4, 4, -4, -4));
}
