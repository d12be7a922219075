/*
 * Turns a screen size and a few control sizes into the rectangles of the whole window. compute is
 * one chain: the upper panels come first, the bottom panel takes the height they leave, the list
 * and right column are placed in it, and the left column is derived from the right. Moving a step
 * above one it reads would use a rectangle not yet set. No state is kept between calls.
 */
#include "ui/rules/Layout.h"

namespace Layout {

namespace {

// Integer division rounding toward minus infinity (b > 0).
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 quotient = a / b;
    // C++ division truncates toward zero, so only an inexact negative quotient needs lowering: -1
    // by 10 gives 0, corrected to -1, which is also P(0).
    return (a % b != 0 && a < 0) ? quotient - 1 : quotient;
}

// Integer division rounding toward plus infinity (b > 0).
qint64 ceilDiv(qint64 a, qint64 b)
{
    const qint64 quotient = a / b;
    return (a % b != 0 && a > 0) ? quotient + 1 : quotient;
}

qint32 narrow(qint64 value)
{
    return static_cast<qint32>(value);
}

// Truncating division of the layout; the operands are non-negative on any
// real screen.
qint32 idiv(qint32 a, qint32 b)
{
    return a / b;
}

} // namespace

qint32 P(qint32 n)
{
    return narrow(floorDiv(7 * qint64(n) - 1, 10));
}

qint32 Q(qint32 n)
{
    return narrow(floorDiv(7 * qint64(n) - 1, 20));
}

qint32 R(qint32 n)
{
    return narrow(floorDiv(4 * qint64(n), 5));
}

MainLayout compute(const Input &input)
{
    MainLayout l;
    const qint32 S = input.screen.width();
    const qint32 H = input.screen.height();

    // Steps in the order the window applies them: later ones read the
    // results of earlier ones.
    l.form = QRect(0, 0, S, H);
    // On a 1024 x 768 screen this is 507 x 537; the examples below go on with that screen.
    l.sPanel1 = QRect(0, 0, idiv(S, 2) - 5, P(H));
    const qint32 PW = l.sPanel1.width();
    const qint32 PH = l.sPanel1.height();

    // The pair straddles the panel's middle with a gap of 4 pixels, both 5 pixels above its lower
    // edge.
    l.zoom = QRect(idiv(PW, 2) - input.zoom.width() - 2, PH - input.zoom.height() - 5, input.zoom.width(),
                   input.zoom.height());
    l.dezoom
        = QRect(idiv(PW, 2) + 2, PH - input.dezoom.height() - 5, input.dezoom.width(), input.dezoom.height());

    const qint32 panel2Left = idiv(S, 2) + 5;
    l.sPanel2 = QRect(panel2Left, 0, S - panel2Left, P(H));
    // sPanel1 has no frame: its client height is its height.
    l.sPanel3 = QRect(0, PH + 5, S, H - PH - 5);

    l.sMemo1 = QRect(30, 50, l.sPanel2.width() - 60, l.sPanel2.height() - 110);

    // The memo leaves 50 pixels above and 60 below, so this comes to 60 and the width to 270.
    const qint32 logoHeight = l.sPanel2.top() + l.sPanel2.height() - l.sMemo1.height() - l.sMemo1.top();
    const qint32 logoWidth = narrow(floorDiv(qint64(logoHeight) * 9, 2));
    l.logoImage = QRect(l.sMemo1.left() + idiv(l.sMemo1.width(), 2) - idiv(logoWidth, 2),
                        l.sMemo1.top() + l.sMemo1.height(), logoWidth, logoHeight);

    const qint32 listTop = input.sButton1Top;
    // The offset is half of 35 per cent of PW, rounded up: 3549 / 40 gives 89, so the list starts
    // at 423 and is 177 wide, centred near the screen's middle.
    l.spisokeksk = QRect(idiv(S, 2) - narrow(ceilDiv(7 * qint64(PW), 40)), listTop, Q(PW),
                         l.sPanel3.height() - listTop - 30);
    const qint32 listMiddle = l.spisokeksk.left() + idiv(l.spisokeksk.width(), 2);
    l.logoname = QRect(
        QPoint(listMiddle - idiv(input.logoname.width(), 2), l.spisokeksk.top() + l.spisokeksk.height() + 3),
        input.logoname);
    l.ekskyrsii = QRect(QPoint(listMiddle - idiv(input.ekskyrsii.width(), 2),
                               l.spisokeksk.top() - input.ekskyrsii.height() - 3),
                        input.ekskyrsii);

    const qint32 halfList = idiv(l.spisokeksk.width(), 2);
    // 507 - 60 - 88 = 359, which puts the button at 635 to 994, 30 pixels short of the screen's
    // right edge.
    const qint32 buttonWidth = l.sPanel2.width() - 60 - halfList;
    l.sButton1
        = QRect(l.sPanel2.left() + halfList + 30, input.sButton1Top, buttonWidth, input.sButton1Height);
    l.audioexp = QRect(l.sButton1.left(), l.sButton1.top() + l.sButton1.height() + 10, buttonWidth,
                       l.sButton1.height());
    l.about = QRect(l.sButton1.left(), l.audioexp.top() + l.audioexp.height() + 10, buttonWidth,
                    l.audioexp.height());

    // The left column mirrors the right one about the screen's middle.
    l.prosmotr = QRect(S - l.sButton1.left() - l.sButton1.width(), l.sButton1.top(), l.sButton1.width(),
                       l.sButton1.height());
    l.stop = QRect(l.prosmotr.left(), l.audioexp.top(), l.prosmotr.width(), l.prosmotr.height());
    // Covers prosmotr, stop and the gap between them: 41 + 10 + 41 = 92 high.
    l.panelmediacontrol = QRect(l.prosmotr.left(), l.prosmotr.top(), l.prosmotr.width(),
                                l.stop.top() + l.stop.height() - l.prosmotr.top());

    const qint32 MW = l.panelmediacontrol.width();
    const qint32 MH = l.panelmediacontrol.height();
    // With a height of 92 the side is 41, and the four buttons start at 85, 134, 183 and 232, each
    // 8 pixels from the next.
    const qint32 side = idiv(MH - 9, 2);
    l.play = QRect(idiv(MW, 2) - 4 - side, 6, side, side);
    l.stopMC = QRect(idiv(MW, 2) + 4, 6, side, side);
    l.nexttrac = QRect(idiv(MW, 2) + l.stopMC.width() + 12, 6, side, side);
    l.prevtrac = QRect(idiv(MW, 2) - 4 - l.play.width() - 8 - side, 6, side, side);

    const qint32 gaugeHeight = idiv(MH - 9, 4);
    // The 13 is measured to the gauge's lower edge, so a taller gauge grows upward: here it spans
    // 56 to 76, below buttons that end at 47.
    l.progress
        = QRect(l.prevtrac.left(), idiv(MH - 6 - l.play.height(), 2) + l.play.height() + 13 - gaugeHeight,
                l.nexttrac.left() + l.nexttrac.width() - l.prevtrac.left(), gaugeHeight);

    l.exit = QRect(l.prosmotr.left(), l.about.top(), l.prosmotr.width(), l.prosmotr.height());
    return l;
}

QRect karta(QSize natural)
{
    return QRect(QPoint(0, 0), natural);
}

QPoint caption(qint32 panelWidth, qint32 labelWidth)
{
    // Halves are truncated separately: widths 507 and 100 give 253 - 50 = 203.
    return QPoint(idiv(panelWidth, 2) - idiv(labelWidth, 2), 15);
}

} // namespace Layout
