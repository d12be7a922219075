// The instructions window: a small dialog-framed window that shows a section of the
// catalogue's lines, stays on top of the full-screen main window and empties
// itself when closed.
#pragma once

#include <QDialog>

class QCloseEvent;
class RichTextView;

class TForm2 : public QDialog
{
    Q_OBJECT

public:
    // Creates the window hidden, with its text view; FormCreate runs as the
    // last step of the construction.
    explicit TForm2(QWidget *parent = nullptr);
    // Form2 never outlives the window it names.
    ~TForm2() override;

    // Shows the window (stay-on-top from its first showing, not modal) and
    // appends the catalogue lines after line `headerLine` up to the first
    // exact "[END]". Raises the line list's index error when there is none.
    void showSection(qint32 headerLine);

    // Creation handler: the window is not visible, and its text is drawn with
    // the skin's "BUTTON" section.
    void FormCreate();
    // Close handler: hides the window, then empties its text. Every way of
    // closing it comes here, so the next showing starts from an empty text.
    void FormClose();

    RichTextView *sRichEdit1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

public slots:
    // Esc (and any other rejection) closes the window the ordinary way rather
    // than only hiding it, so the text is emptied as on every close.
    void reject() override;
};

extern TForm2 *Form2;
