/*
 * Reads the text size option and turns it into a factor for a given screen. A fixed factor ignores
 * the screen, while the automatic one is worked out from its size at each call.
 */
#include "startup/TextScale.h"

#include <algorithm>
#include <cmath>

std::optional<TextScale> TextScale::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0)
        return automatic();
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < kMinimum || value > kMaximum)
        return std::nullopt;
    return factor(value);
}

TextScale TextScale::automatic()
{
    TextScale scale;
    scale.m_automatic = true;
    return scale;
}

TextScale TextScale::factor(double value)
{
    TextScale scale;
    scale.m_factor = std::clamp(value, kMinimum, kMaximum);
    return scale;
}

double TextScale::factorFor(int screenHeight) const
{
    if (!m_automatic)
        return m_factor;
    if (screenHeight <= 0)
        return 1.0;
    return std::clamp(double(screenHeight) / kDesignedScreenHeight, 1.0, kMaximum);
}

double TextScale::factorFor(QSize screen) const
{
    const double byHeight = factorFor(screen.height());
    if (!m_automatic || screen.width() <= 0)
        return byHeight;
    // On 1080 by 1920 the height gives 2.5 but the width 1080 / 1024, about 1.05, which is used.
    // byHeight is at least 1 here, so the clamp's bounds stay in order.
    return std::clamp(double(screen.width()) / kDesignedScreenWidth, 1.0, byHeight);
}
