/*
 * Gives fixed colours, and fonts and pixel sizes scaled by one shared factor. The factor is read
 * at each call, so setTextScale must come first: fonts already handed out keep their size.
 */
#include "ui/rules/Appearance.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Appearance {

namespace {
double g_textScale = 1.0;
} // namespace

void setTextScale(double factor)
{
    // Zero, negative or NaN falls back to 1.0.
    g_textScale = factor > 0 ? factor : 1.0;
}

double textScale()
{
    return g_textScale;
}

int scaled(int designedPx)
{
    // Halves round away from zero: 10 at 1.25 is 12.5, giving 13. At least 1, since setPixelSize
    // refuses 0.
    return std::max(1, int(std::lround(designedPx * g_textScale)));
}

QColor clInactiveCaption()
{
    return QColor(0xBF, 0xCD, 0xDB);
}

QColor clBackground()
{
    return QColor(0x00, 0x4E, 0x98);
}

QColor clRed()
{
    return QColor(0xFF, 0x00, 0x00);
}

QColor clNavy()
{
    return QColor(0x00, 0x00, 0x80);
}

QColor clBlack()
{
    return QColor(0x00, 0x00, 0x00);
}

QColor clWindowText()
{
    return QColor(0x00, 0x00, 0x00);
}

QFont font(int storedHeight)
{
    // Liberation Sans keeps the proportions of the Windows sans-serif faces;
    // DejaVu Sans is the fallback every Debian system has.
    static const QString family = [] {
        // Runs once, at the first call, which needs the application object.
        const QStringList installed = QFontDatabase::families();
        for (const QString &candidate :
             { QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans") }) {
            if (installed.contains(candidate))
                return candidate;
        }
        return QStringLiteral("Sans Serif");
    }();
    QFont result(family);
    result.setStyleHint(QFont::SansSerif);
    // The sign is dropped: -11 and 11 give the same size.
    result.setPixelSize(scaled(std::abs(storedHeight)));
    result.setWeight(QFont::Normal);
    return result;
}

} // namespace Appearance
