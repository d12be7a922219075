// An image control: shows one picture, at its natural size from the top left
// corner or stretched smoothly to the control's size, optionally with one
// colour drawn transparent. It reports mouse presses, moves and releases in
// its own coordinates, and a click of the left button.
//
// A picture may arrive decoded smaller than its natural size (the loader's
// scaled decoding); it is always drawn at the natural size or stretched, so a
// caller never sees the difference except in sharpness.
#pragma once

#include "platform/pictures/PictureLoader.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class ImageView : public QWidget
{
    Q_OBJECT

public:
    explicit ImageView(QWidget *parent = nullptr);

    void setPicture(const Picture &picture);
    // `naturalSize` empty means the image's own size.
    void setPicture(const QImage &image, QSize naturalSize = QSize());
    void clear();

    const QImage &image() const { return m_image; }
    QSize naturalSize() const { return m_naturalSize; }
    bool hasPicture() const { return !m_image.isNull(); }

    void setStretch(bool stretch);
    bool stretch() const { return m_stretch; }

    // Pixels of exactly this colour are not drawn; an invalid colour draws
    // every pixel.
    void setTransparentColor(const QColor &color);
    QColor transparentColor() const { return m_transparentColor; }

    // As setPicture and then setTransparentColor(color), with `keyed` the
    // picture's image as keyedImage gives it, made beforehand (on the thread
    // that read the picture); a null `keyed` is made here.
    void setKeyedPicture(const Picture &picture, const QColor &color, const QImage &keyed);
    // `image` with the pixels of exactly `color` made fully transparent;
    // any thread may call it.
    static QImage keyedImage(const QImage &image, const QColor &color);

signals:
    void clicked();
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // A paint of the control has drawn its picture; for measuring when a
    // picture reaches the screen.
    void painted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The picture's fields alone; prepare() makes what is drawn.
    void setImage(const QImage &image, QSize naturalSize);
    // Makes what is drawn: the picture with its transparent colour keyed
    // out, taken from `keyedAhead` when that was made from this picture.
    void prepare(const QImage &keyedAhead = QImage());

    QImage m_image;
    QSize m_naturalSize;
    bool m_stretch = false;
    QColor m_transparentColor;
    // What is drawn: the image with its transparent colour applied, and when
    // it is drawn at another size, scaled once to that size.
    QImage m_prepared;
    QPixmap m_scaled;
    bool m_leftPressed = false;
};
