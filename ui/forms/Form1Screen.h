// The main window as the stop controller sees it: the stop list's selection,
// the two captions, the picture, the text view, the gauge and the enabled
// flags of the hidden play and stop buttons.
#pragma once

#include "playback/PlaybackScreen.h"

class TForm1;

class Form1Screen : public PlaybackScreen
{
public:
    explicit Form1Screen(TForm1 &form) : m_form(form) { }

    qint32 selectedRow() const override;
    void selectRow(qint32 row) override;
    void setTextCaption(const QString &caption) override;
    void setPictureCaption(const QString &caption) override;
    void ShowPicture(const QString &builtName) override;
    void preparePicture(const QString &builtName) override;
    qint32 loadText(const QString &builtName) override;
    void scrollTextLineDown() override;
    qint32 progress() const override;
    void setProgress(qint32 percent) override;
    void setProsmotrEnabled(bool enabled) override;
    void setStopEnabled(bool enabled) override;

private:
    TForm1 &m_form;
};
