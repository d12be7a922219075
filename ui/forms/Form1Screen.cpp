/*
 * Carries the stop controller's requests to the main window's controls and reads their state back
 * for it. Nothing is stored here, so the controls themselves hold the selection, the percentage
 * and the enabled flags, and the window must outlive this object.
 */
#include "ui/forms/Form1Screen.h"

#include "ui/controls/EffectLabel.h"
#include "ui/controls/Gauge.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/Panel.h"
#include "ui/controls/RichTextView.h"
#include "ui/forms/Unit1.h"

#include <QPushButton>

qint32 Form1Screen::selectedRow() const
{
    return m_form.spisokeksk->itemIndex();
}

void Form1Screen::selectRow(qint32 row)
{
    m_form.spisokeksk->setItemIndex(row);
}

void Form1Screen::setTextCaption(const QString &caption)
{
    EffectLabel *label = m_form.soprtext;
    label->setCaption(caption);
    // The width is read after the caption is set, so that the centring goes by the label as it now
    // stands. Each half is rounded down: a panel of 397 and a label of 101 give 198 - 50 = 148.
    // The height stays as it was.
    label->move(m_form.sPanel2->width() / 2 - label->width() / 2, label->y());
}

void Form1Screen::setPictureCaption(const QString &caption)
{
    EffectLabel *label = m_form.soprpicture;
    label->setCaption(caption);
    label->move(m_form.sPanel1->width() / 2 - label->width() / 2, label->y());
}

void Form1Screen::ShowPicture(const QString &builtName)
{
    m_form.ShowPicture(builtName);
}

void Form1Screen::preparePicture(const QString &builtName)
{
    m_form.preparePicture(builtName);
}

qint32 Form1Screen::loadText(const QString &builtName)
{
    // A text cut at the size limit is always one laid out in steps (the
    // limit is far above synchronousBytes): its error comes with laidOut().
    const qint32 lines = m_form.sMemo1->loadFromFile(builtName);
    // Zero and above is a finished line count and passes unchanged; a negative result means that
    // the count reaches the controller later, through its textLaidOut().
    return lines < 0 ? PlaybackScreen::textLaidOutLater : lines;
}

void Form1Screen::scrollTextLineDown()
{
    m_form.sMemo1->scrollLineDown();
}

qint32 Form1Screen::progress() const
{
    return m_form.progress->progress();
}

void Form1Screen::setProgress(qint32 percent)
{
    m_form.progress->setProgress(percent);
}

void Form1Screen::setProsmotrEnabled(bool enabled)
{
    m_form.prosmotr->setEnabled(enabled);
    // The paused look depends on the controller's state, so this may run only once the window has
    // its controller.
    m_form.showPausedState();
}

void Form1Screen::setStopEnabled(bool enabled)
{
    m_form.stop->setEnabled(enabled);
    m_form.showPausedState();
}
