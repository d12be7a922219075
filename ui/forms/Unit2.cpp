/*
 * Shows one section of configLines in a text view: showSection() fills it, while reject() goes
 * through close() and closeEvent() to FormClose(), which hides the window and empties it.
 */
#include "ui/forms/Unit2.h"

#include "catalogue/Catalogue.h"
#include "platform/skin/Skin.h"
#include "ui/controls/RichTextView.h"
#include "ui/forms/InfoWindow.h"

#include <QCloseEvent>

TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *parent) : FramedOverlay(parent)
{
    Form2 = this;
    setObjectName(QStringLiteral("Form2"));
    sRichEdit1 = InfoWindow::setUp(this, QStringLiteral("ИНСТРУКЦИИ"), QSize(386, 360));
    FormCreate();
}

TForm2::~TForm2()
{
    // If a later window has taken over the pointer, it is left alone.
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::FormCreate()
{
    hide();
    Skin::setSection(sRichEdit1, QStringLiteral("BUTTON"));
}

void TForm2::FormClose()
{
    hide();
    sRichEdit1->clearText();
}

void TForm2::showSection(qint32 headerLine)
{
    InfoWindow::showSection(this, sRichEdit1, configLines, headerLine);
}

void TForm2::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TForm2::reject()
{
    close();
}
