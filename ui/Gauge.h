// A skinned gauge: progress 0 to 100 shown as a bar with its value and a
// suffix ("45%"), drawn with the skin section "GAUGE".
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

private:
    QString m_suffix;
};
