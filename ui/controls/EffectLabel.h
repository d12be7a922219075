// An effect label: one line of coloured text over a soft shadow, which is the
// text's shape blurred and shifted down and right. The label sizes itself to
// its text (keeping its top left corner), so callers can centre it by the
// width its caption gives it.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class EffectLabel : public QWidget
{
    Q_OBJECT

public:
    explicit EffectLabel(const QString &caption = QString(), QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    const QString &caption() const { return m_caption; }

    // The text's colour (the effect's kind colour).
    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }

    // The rectangle behind the text; an invalid colour leaves it transparent,
    // showing the parent.
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }

    // Blur passes of the shadow and its offset in pixels, both at least 0.
    void setShadow(int blurCount, int distance);
    int shadowBlurCount() const { return m_blurCount; }
    int shadowDistance() const { return m_distance; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The blurred shadow of `mask`'s alpha: each pass averages every pixel
    // with its eight neighbours (a 3 x 3 box), repeated `passes` times.
    static QImage blurredShadow(const QImage &mask, int passes, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Space left of and above the text so the shadow is not cut off.
    int margin() const { return (m_blurCount + 1) / 2; }
    void fitToText();

    QString m_caption;
    QColor m_textColor { Qt::black };
    QColor m_backgroundColor;
    int m_blurCount = 7;
    int m_distance = 2;
    QImage m_shadow;
};
