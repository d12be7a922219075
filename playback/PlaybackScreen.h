// What the stop controller asks of the main window: the few things of the
// screen a stop's playback shows or reads. The main window implements it;
// tests use a recording fake.
#pragma once

#include <QString>

class PlaybackScreen
{
public:
    virtual ~PlaybackScreen() = default;

    // The stop list's selected row (-1 when the list is empty) and selecting a
    // row from code, which fires no click of the list.
    virtual qint32 selectedRow() const = 0;
    virtual void selectRow(qint32 row) = 0;

    // The captions over the text panel (soprtext) and the picture panel
    // (soprpicture), each centred in its panel by its new width.
    virtual void setTextCaption(const QString &caption) = 0;
    virtual void setPictureCaption(const QString &caption) = 0;

    // Shows a picture file (built name) in the picture panel and keeps the
    // enlarged view ready; raises the picture loader's errors.
    virtual void ShowPicture(const QString &builtName) = 0;
    // Starts decoding a picture file that ShowPicture will soon be asked
    // for, off the GUI thread; never raises (an error waits for ShowPicture).
    virtual void preparePicture(const QString &) { }

    // Loads a stop's text file (built name) into the text view, replacing its
    // content, and returns its display-line count (word-wrapped at the view's
    // width, a last empty line not counted). Raises "Cannot open file %s" when
    // the file cannot be read, leaving the previous text in place. A long text
    // is laid out after the call, between events: it then returns
    // textLaidOutLater, and the window gives the count to
    // StopController::textLaidOut when it is known.
    virtual qint32 loadText(const QString &builtName) = 0;
    static constexpr qint32 textLaidOutLater = -1;
    // Scrolls the text view down by exactly one display line.
    virtual void scrollTextLineDown() = 0;

    // The progress gauge, 0 to 100 (values outside are clamped).
    virtual qint32 progress() const = 0;
    virtual void setProgress(qint32 percent) = 0;

    // The hidden buttons' enabled flags, which mirror the playback state.
    virtual void setProsmotrEnabled(bool enabled) = 0;
    virtual void setStopEnabled(bool enabled) = 0;
};
