// The text size option: "--text-scale auto|FACTOR". A factor of 1 is the
// windows' own look. "auto" follows the screen's height against the 768
// pixels the windows were designed for, and never goes below 1, so a small
// screen keeps the designed sizes. On a screen narrower than that height
// asks for (one standing upright) the width against the designed 1024
// pixels holds it back, as the panels are only that much wider. What is scaled (the fonts, the stop
// list's row height, the glyphs) is the caller's; the layout's positions
// never are.
//
// May include nothing of ours.
#pragma once

#include <QSize>
#include <QString>

#include <optional>

class TextScale
{
public:
    // The designed look.
    TextScale() = default;

    // "auto", or a decimal factor from kMinimum to kMaximum ("1.5", "2");
    // nullopt for anything else.
    static std::optional<TextScale> parse(const QString &text);
    static TextScale automatic();
    static TextScale factor(double value);

    bool isAutomatic() const { return m_automatic; }

    // The factor for a screen `screenHeight` pixels high.
    double factorFor(int screenHeight) const;
    // The factor for a screen of `screen`'s size: as for its height, but
    // "auto" no more than its width against kDesignedScreenWidth allows.
    double factorFor(QSize screen) const;

    static constexpr double kMinimum = 0.5;
    static constexpr double kMaximum = 4.0;
    static constexpr int kDesignedScreenWidth = 1024;
    static constexpr int kDesignedScreenHeight = 768;

private:
    bool m_automatic = false;
    double m_factor = 1.0;
};
