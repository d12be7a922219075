/*
 * Keeps a window with one text view that showSection() fills from configLines and FormClose()
 * empties, whether closing starts at reject() or at a close event.
 */
#include "ui/forms/Unit3.h"

#include "catalogue/Catalogue.h"
#include "platform/skin/Skin.h"
#include "ui/controls/RichTextView.h"
#include "ui/forms/InfoWindow.h"

#include <QCloseEvent>

TForm3 *Form3 = nullptr;

TForm3::TForm3(QWidget *parent) : FramedOverlay(parent)
{
    Form3 = this;
    setObjectName(QStringLiteral("Form3"));
    sRichEdit1 = InfoWindow::setUp(this, QStringLiteral("О ПРОГРАММЕ"), QSize(378, 326));
    // Has to follow setUp(), since FormCreate() passes sRichEdit1 to the skin.
    FormCreate();
}

TForm3::~TForm3()
{
    if (Form3 == this)
        Form3 = nullptr;
}

void TForm3::FormCreate()
{
    Skin::setSection(sRichEdit1, QStringLiteral("BUTTON"));
}

void TForm3::FormClose()
{
    hide();
    sRichEdit1->clearText();
}

void TForm3::showSection(qint32 headerLine)
{
    InfoWindow::showSection(this, sRichEdit1, configLines, headerLine);
}

void TForm3::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TForm3::reject()
{
    // Calling hide() here instead would skip closeEvent() and leave the old text in the view.
    close();
}
