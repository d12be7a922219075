// A speed button: a flat button that shows a drawn glyph, takes no keyboard
// focus, and is drawn with the skin section "SPEEDBUTTON". Glyphs are 41 x 41
// symbols in dark blue on white; the white is drawn transparent, and a
// smaller button shows the same symbol drawn to its size. With a text scale
// above 1 the symbol is drawn larger within the same button, as far as it
// fits.
//
// A speed button can be held down from code (the stop button while a stop is
// paused); a click never changes that, only setStaysDown does.
#pragma once

#include <QImage>
#include <QToolButton>

class SpeedButton : public QToolButton
{
    Q_OBJECT

public:
    enum class Glyph { ZoomIn, ZoomOut, Play, Stop, Next, Previous, FastForward, Rewind };

    explicit SpeedButton(Glyph glyph, QWidget *parent = nullptr);

    Glyph glyph() const { return m_glyph; }

    // Drawn pressed (and reported checked to assistive tools) while true.
    void setStaysDown(bool down);
    bool staysDown() const { return isChecked(); }

    // The glyph as a `side` x `side` picture, dark blue on opaque white, drawn
    // from the 41 x 41 design.
    static QImage glyphImage(Glyph glyph, int side = 41);
    // How much larger than designed the symbol is drawn at the text scale.
    static double glyphZoom(Glyph glyph);
    static QColor glyphColor();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void nextCheckState() override;

private:
    void updateIcon();

    Glyph m_glyph;
    int m_iconSide = 0;
};
