// The enlarged-picture window: a borderless window that shows one picture
// centred on the screen, sized to the picture, above the main window. It is
// created hidden and only ever shown and hidden.
#pragma once

#include <QChar>
#include <QWidget>

class ImageView;

// What a window does when it is closed; a secondary window hides.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm4 : public QWidget
{
    Q_OBJECT

public:
    // Creates the window hidden with `fullpicture` in its top left corner;
    // FormCreate runs as the last step of the construction.
    explicit TForm4(QWidget *parent = nullptr);
    ~TForm4() override;

    ImageView *fullpicture = nullptr;

    void FormCreate(QObject *Sender);
    void FormClose(QObject *Sender, TCloseAction &Action);
    void FormClick(QObject *Sender);
    void FormKeyPress(QObject *Sender, QChar &Key);
    void fullpictureClick(QObject *Sender);

protected:
    void closeEvent(QCloseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

extern TForm4 *Form4;
