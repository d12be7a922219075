// The fit rules of the picture panel and the enlarged window as plain
// functions: where a picture of a given natural size is drawn, how large, and
// whether stretched. The windows apply the results; nothing here draws.
//
// All three share the bound "fits within 0.8 of the area" (5 x side <= 4 x
// area side, equality included) and the same factors, computed exactly in wide
// integers and truncated toward zero, never rounded; a control is centred by
// taking each half separately (area div 2 - size div 2). A side of length zero
// never divides: such a picture is scaled only when its other side is too
// large, and a picture with both sides zero fits. Negative natural sides, which
// no loader reports, count as zero.
#pragma once

#include <QRect>
#include <QSize>

struct FitResult
{
    // The natural size lies within 0.8 of the area on both sides: drawn as is.
    bool fits = false;
    // PanelFit: the `picture` control in the panel. ScreenFit: the enlarged
    // window on the screen (its `fullpicture` sits at 0,0 with the same size).
    QRect rect;
    // Draw the picture scaled to rect's size (set exactly when !fits).
    bool stretch = false;
};

// The cover rule of the layout: like PanelFit except that a picture whose width
// fits and whose height does not is height-bound whatever its shape. Returns
// the `picture` control's geometry in the panel; `*stretch` (when given)
// receives whether the picture is drawn scaled. The cover is best decoded at
// the size it is drawn:
//     PictureLoader::load(name, [&](QSize n) { return CoverFit(n, panel, nullptr).size(); })
QRect CoverFit(QSize natural, QSize panel, bool *stretch);

// ShowPicture's fit into the picture panel: a picture too large on either side
// is scaled by its longer side (a square counts as wide) to 0.8 of the panel's
// matching side, then centred; the panel clips what passes its edges.
FitResult PanelFit(QSize natural, QSize panel);

// ShowPicture's fit of the enlarged window: the same rule against the screen,
// the window centred on the screen (it may pass the screen's edges).
FitResult ScreenFit(QSize natural, QSize screen);
