#include "ui/rules/PictureFit.h"

#include <limits>

namespace {

// Products of two 32-bit sides and a small factor can pass 63 bits.
using Wide = __int128;

// a * b / c truncated toward zero; 0 when c is 0, which only happens when the
// side being scaled is itself 0. Only a panel of negative size could take the
// quotient past 32 bits; it is then held at the nearest 32-bit value.
qint32 mulDiv(Wide a, Wide b, Wide c)
{
    if (c == 0)
        return 0;
    const Wide q = a * b / c;
    return qint32(
        qBound(Wide(std::numeric_limits<qint32>::min()), q, Wide(std::numeric_limits<qint32>::max())));
}

// 0.8 of a length, truncated toward zero.
qint32 fourFifths(qint32 length)
{
    return qint32(qint64(4) * length / 5);
}

bool sideFits(qint32 side, qint32 area)
{
    return qint64(5) * side <= qint64(4) * area;
}

QSize nonNegative(QSize size)
{
    return QSize(qMax(size.width(), 0), qMax(size.height(), 0));
}

// Height = 0.8 x area height; width scaled by the same factor before truncation.
QSize heightBound(QSize natural, QSize area)
{
    return QSize(mulDiv(Wide(4) * natural.width(), area.height(), Wide(5) * natural.height()),
                 fourFifths(area.height()));
}

QSize widthBound(QSize natural, QSize area)
{
    return QSize(fourFifths(area.width()),
                 mulDiv(Wide(4) * natural.height(), area.width(), Wide(5) * natural.width()));
}

QPoint centred(QSize size, QSize area)
{
    return QPoint(area.width() / 2 - size.width() / 2, area.height() / 2 - size.height() / 2);
}

// ShowPicture's rule against `area`: natural when it fits, else by the longer side; centred.
FitResult longerSideFit(QSize natural, QSize area)
{
    natural = nonNegative(natural);
    FitResult result;
    result.fits = sideFits(natural.width(), area.width()) && sideFits(natural.height(), area.height());
    QSize size = natural;
    if (!result.fits) {
        size = natural.height() > natural.width() ? heightBound(natural, area) : widthBound(natural, area);
        result.stretch = true;
    }
    result.rect = QRect(centred(size, area), size);
    return result;
}

} // namespace

QRect CoverFit(QSize natural, QSize panel, bool *stretch)
{
    natural = nonNegative(natural);
    const bool widthFits = sideFits(natural.width(), panel.width());
    const bool heightFits = sideFits(natural.height(), panel.height());
    QSize size = natural;
    if (!widthFits || !heightFits) {
        const bool byHeight = widthFits || natural.height() > natural.width();
        size = byHeight ? heightBound(natural, panel) : widthBound(natural, panel);
    }
    if (stretch)
        *stretch = !(widthFits && heightFits);
    return QRect(centred(size, panel), size);
}

FitResult PanelFit(QSize natural, QSize panel)
{
    return longerSideFit(natural, panel);
}

FitResult ScreenFit(QSize natural, QSize screen)
{
    return longerSideFit(natural, screen);
}
