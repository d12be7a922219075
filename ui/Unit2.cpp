/*
 * Records each newly made dialog in the global Form2 pointer.
 */
#include "ui/Unit2.h"

TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *parent)
    : QDialog(parent)
{
    Form2 = this;
}

void TForm2::showSection(qint32)
{
}
