// A skinned gauge: progress 0 to 100 shown as a bar with its value and a
// suffix ("45%"), drawn with the skin section "GAUGE". While the stop is
// paused the bar is drawn in the paused colour: the skin selects on the
// property "paused", and without a skin the palette carries it.
#pragma once

#include <QProgressBar>

class Gauge : public QProgressBar
{
    Q_OBJECT

public:
    explicit Gauge(QWidget *parent = nullptr);

    // Values outside 0..100 are clamped.
    void setProgress(int percent);
    int progress() const { return value(); }

    void setSuffix(const QString &suffix);
    const QString &suffix() const { return m_suffix; }

    // The colour of the value text.
    void setForeColor(const QColor &color);

    void setPaused(bool paused);
    bool paused() const { return m_paused; }
    static QColor pausedColor();

private:
    QString m_suffix;
    bool m_paused = false;
    QColor m_playingHighlight;
};
