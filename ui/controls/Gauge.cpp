/*
 * Sets up a progress bar whose value is the percentage itself, and recolours it through its
 * palette. The two methods that change colours copy the current palette and touch only their own
 * roles, so neither undoes the other.
 */
#include "ui/controls/Gauge.h"

#include "platform/skin/Skin.h"

#include <QPalette>
#include <QStyle>
#include <QVariant>

#include <algorithm>

Gauge::Gauge(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::NoFocus);
    setSuffix(QStringLiteral("%"));
    Skin::setSection(this, QStringLiteral("GAUGE"));
}

void Gauge::setProgress(int percent)
{
    // QProgressBar ignores a value outside its range, so without the clamp 120 would leave the old
    // value standing instead of showing 100.
    setValue(std::clamp(percent, 0, 100));
}

void Gauge::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    // The bar's range is 0..100, so its value is the percentage.
    setFormat(QStringLiteral("%v") + suffix);
}

QColor Gauge::pausedColor()
{
    return QColor(0xE0, 0x8A, 0x00);
}

void Gauge::setPaused(bool paused)
{
    // Also protects the saved colour: a second pause would store the paused colour as the playing
    // one, and resuming could not bring the old one back.
    if (paused == m_paused)
        return;
    m_paused = paused;
    QPalette palette = this->palette();
    if (paused) {
        m_playingHighlight = palette.color(QPalette::Highlight);
        palette.setColor(QPalette::Highlight, pausedColor());
    } else {
        palette.setColor(QPalette::Highlight, m_playingHighlight);
    }
    setPalette(palette);
    setProperty("paused", paused);
    Skin::restyle(this);
}

void Gauge::setForeColor(const QColor &color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::HighlightedText, color);
    setPalette(palette);
}
