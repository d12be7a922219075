// The ring the keyboard's focus draws around a hotspot on the map: a round
// frame drawn with the skin section "FOCUS", or in the focus colour when no
// skin is active. It lets every mouse event through to the map beneath it.
#pragma once

#include <QWidget>

class FocusRing : public QWidget
{
    Q_OBJECT

public:
    explicit FocusRing(QWidget *parent = nullptr);

    // Centres the ring on `centre` of its parent.
    void centreOn(QPoint centre);

    static constexpr int kSidePx = 60;
    static QColor focusColor();

protected:
    void paintEvent(QPaintEvent *event) override;
};
