// The main window's layout for the screen it runs on: every rectangle of the
// panels and controls computed from the screen size, the stored sizes of a
// few controls and the sizes of the self-sizing labels. Pure geometry; the
// window applies the result step by step, loading its pictures between the
// steps.
//
// Lengths are integer pixels; fractions are truncated, and a control is
// centred by taking each half separately (a div 2 - b div 2).
#pragma once

#include <QRect>
#include <QSize>

namespace Layout {

// Seventy per cent truncated, one less when it is a whole number:
// P(n) = floor((7n - 1) / 10), so P(1080) = 755, P(768) = 537.
qint32 P(qint32 n);
// Thirty-five per cent the same way: Q(n) = floor((7n - 1) / 20), Q(507) = 177.
qint32 Q(qint32 n);
// Eighty per cent truncated: R(n) = floor(4n / 5), R(755) = 604.
qint32 R(qint32 n);

struct Input
{
    QSize screen;
    // The labels as their fixed texts size them.
    QSize ekskyrsii;
    QSize logoname;
    // Stored sizes the layout reads and keeps.
    QSize zoom { 23, 22 };
    QSize dezoom { 23, 22 };
    qint32 sButton1Top = 40;
    qint32 sButton1Height = 41;
};

// Rectangles relative to each control's parent: the panels and the map to
// the window, zoom and dezoom to sPanel1, sMemo1 and logoImage to sPanel2,
// the media panel and the controls of the bottom row to sPanel3, the media
// buttons and the gauge to panelmediacontrol.
struct MainLayout
{
    QRect form;
    QRect sPanel1;
    QRect zoom;
    QRect dezoom;
    QRect sPanel2;
    QRect sPanel3;
    QRect sMemo1;
    QRect logoImage;
    QRect spisokeksk;
    QRect logoname;
    QRect ekskyrsii;
    QRect sButton1;
    QRect audioexp;
    QRect about;
    QRect prosmotr;
    QRect stop;
    QRect panelmediacontrol;
    QRect play;
    QRect stopMC;
    QRect nexttrac;
    QRect prevtrac;
    QRect progress;
    QRect exit;
};

MainLayout compute(const Input &input);

// The map at its natural size in the window's top left corner; it may be
// larger than the screen.
QRect karta(QSize natural);

// A caption label centred at the top of its panel by the width its text
// gives it.
QPoint caption(qint32 panelWidth, qint32 labelWidth);

} // namespace Layout
