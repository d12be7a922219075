#include "ui/prepare/PictureViews.h"

#include "platform/pictures/AreaScale.h"
#include "platform/pictures/PictureLoader.h"

namespace {

// The smallest decode that serves both views without enlarging either from a
// reduced picture; never empty, so the loader always gets a wish.
QSize decodeSizeFor(const FitResult &panel, const FitResult &screen)
{
    return panel.rect.size().expandedTo(screen.rect.size()).expandedTo(QSize(1, 1));
}

bool covers(QSize larger, QSize smaller)
{
    return larger.width() >= smaller.width() && larger.height() >= smaller.height();
}

} // namespace

QImage scaledTo(const QImage &image, QSize size)
{
    if (size.isEmpty() || image.isNull())
        return QImage();
    if (image.size() == size)
        return image;
    // A reduction, the usual case, is done on the calling thread: the
    // preparer's background worker keeps it to itself (see AreaScale).
    QImage reduced = AreaScale::reduced(image, size);
    if (!reduced.isNull())
        return reduced;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

PictureViews PictureViews::load(const QString &builtName, QSize panelSize, QSize screenSize)
{
    const Picture picture = PictureLoader::load(builtName, [&](QSize header) {
        return decodeSizeFor(PanelFit(header, panelSize), ScreenFit(header, screenSize));
    });

    PictureViews views;
    views.natural = QSize(picture.naturalWidth, picture.naturalHeight);
    views.panel = PanelFit(views.natural, panelSize);
    views.screen = ScreenFit(views.natural, screenSize);
    views.decodedSize = picture.image.size();
    views.screenImage = scaledTo(picture.image, views.screen.rect.size());
    // The screen's view is usually the larger one; reducing from it is cheaper
    // than from the decode and looks the same.
    const bool fromScreen = !views.screenImage.isNull() && views.screenImage.size() != picture.image.size()
        && covers(views.screenImage.size(), views.panel.rect.size());
    views.panelImage = scaledTo(fromScreen ? views.screenImage : picture.image, views.panel.rect.size());
    return views;
}
