// The about window: a small framed window inside the main window that shows a section of the
// catalogue's lines, stays on top of the full-screen main window and empties
// itself when closed.
#pragma once

#include "ui/forms/FramedOverlay.h"

class QCloseEvent;
class RichTextView;

class TForm3 : public FramedOverlay
{
    Q_OBJECT

public:
    // Creates the window hidden inside `parent` (by default the main window),
    // with its text view; FormCreate runs as the last step of the construction.
    explicit TForm3(QWidget *parent = nullptr);
    // Form3 never outlives the window it names.
    ~TForm3() override;

    // Shows the window (stay-on-top from its first showing, not modal) and
    // appends the catalogue lines after line `headerLine` up to the first
    // exact "[END]". Raises the line list's index error when there is none.
    void showSection(qint32 headerLine);

    // Creation handler: the text is drawn with the skin's "BUTTON" section. The
    // window needs no hiding, it has never been shown.
    void FormCreate();
    // Close handler: hides the window, then empties its text. Every way of
    // closing it comes here, so the next showing starts from an empty text.
    void FormClose();

    RichTextView *sRichEdit1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

public slots:
    // Closes the window the ordinary way (as Esc and the close button do), so
    // the text is emptied as on every close.
    void reject();
};

extern TForm3 *Form3;
