// The instructions window: a small dialog-framed window that shows a section of the
// catalogue's lines, stays on top of the full-screen main window and empties
// itself when closed.
#pragma once

#include <QDialog>

class RichTextView;

class TForm2 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);

    // Shows the window (stay-on-top from its first showing, not modal) and
    // appends the catalogue lines after line `headerLine` up to the first
    // exact "[END]". Raises the line list's index error when there is none.
    void showSection(qint32 headerLine);

    RichTextView *sRichEdit1 = nullptr;
};

extern TForm2 *Form2;
