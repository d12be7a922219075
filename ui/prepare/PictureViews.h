// Everything ShowPicture needs from one picture file, made with one decode:
// the natural size, the fits of the panel's `picture` and of the enlarged
// window, and the picture already scaled for each, so that neither window
// scales while it paints. Nothing here touches a widget.
//
// How ShowPicture uses it (PW x PH the size of sPanel1, SW x SH the screen):
//     const PictureViews views = PictureViews::load(path, sPanel1->size(), screenSize);
//     // It raises the loader's error before anything is changed, so a picture
//     // that cannot be loaded leaves the controls as they were.
//     if (views.panel.fits) { picture shown; zoom, dezoom off; Form4 hidden; fullPictureShown = false; }
//     else                  { zoom on; picture shown only when !fullPictureShown; }
//     picture->setGeometry(views.panel.rect);     draw views.panelImage at (0, 0)
//     Form4->setGeometry(views.screen.rect);      fullpicture at (0, 0), draw views.screenImage
//     // Form4's visibility is not changed here.
#pragma once

#include "ui/rules/PictureFit.h"

#include <QImage>
#include <QSize>
#include <QString>

struct PictureViews
{
    // W x H, the picture's natural size from its file's header.
    QSize natural;
    // `picture` in the panel: whether it fits, its geometry, its stretch.
    FitResult panel;
    // The enlarged window's geometry on the screen; `fullpicture` lies at
    // (0, 0) in it with the same size.
    FitResult screen;
    // The picture at exactly panel.rect.size() and screen.rect.size(): the
    // natural picture where it fits, else smoothly scaled (the stretch is done
    // here once). Null when that size is empty.
    QImage panelImage;
    QImage screenImage;
    // The size the file was decoded at: at least the larger of the two views on
    // each side, or the natural size when that is smaller. For diagnostics.
    QSize decodedSize;

    // Loads `builtName` once, at the scale that serves the larger view, and
    // derives both views from that one decode. Raises the loader's errors.
    static PictureViews load(const QString &builtName, QSize panelSize, QSize screenSize);
};

// `image` smoothly scaled to exactly `size` (itself when it has that size);
// null when either is empty.
QImage scaledTo(const QImage &image, QSize size);
