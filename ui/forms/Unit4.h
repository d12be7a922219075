// The enlarged-picture window: a borderless window inside the full-screen
// main window that shows one picture centred on the screen, sized to the
// picture, above everything else in the main window. It is created hidden and
// only ever shown and hidden. Its closing handlers return the main window's
// picture panel to its own picture.
#pragma once

#include <QChar>
#include <QPointer>
#include <QWidget>

class ImageView;
class QImage;
struct FitResult;

// What a window does when it is closed; a secondary window hides.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm4 : public QWidget
{
    Q_OBJECT

public:
    // Creates the window hidden inside `parent` (by default the main window)
    // with `fullpicture` in its top left corner; FormCreate runs as the last
    // step of the construction.
    explicit TForm4(QWidget *parent = nullptr);
    ~TForm4() override;

    ImageView *fullpicture = nullptr;

    // Holds `image`, already scaled to `fit.rect`'s size, in `fullpicture` at
    // (0, 0) and gives the window that geometry; whether the window is shown
    // does not change. `natural` is the picture's own size.
    void holdPicture(const QImage &image, QSize natural, const FitResult &fit);

    // Opens the view: from now on above everything else in the main window,
    // then shown with the keyboard, so that it receives its own keys.
    void showOnTop();
    bool isStayOnTop() const { return m_stayOnTop; }

    void FormCreate(QObject *Sender);
    void FormClose(QObject *Sender, TCloseAction &Action);
    void FormClick(QObject *Sender);
    void FormKeyPress(QObject *Sender, QChar &Key);
    void fullpictureClick(QObject *Sender);

protected:
    void closeEvent(QCloseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_stayOnTop = false;
    // The control that had the keyboard before the view took it.
    QPointer<QWidget> m_focusBefore;
};

extern TForm4 *Form4;
