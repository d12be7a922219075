/*
 * Records each newly made dialog in the global Form3 pointer.
 */
#include "ui/Unit3.h"

TForm3 *Form3 = nullptr;

TForm3::TForm3(QWidget *parent)
    : QDialog(parent)
{
    Form3 = this;
}

void TForm3::showSection(qint32)
{
}
