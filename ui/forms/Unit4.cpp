#include "ui/forms/Unit4.h"

#include "platform/errors/ErrorReport.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/SpeedButton.h"
#include "ui/controls/TypedCharacter.h"
#include "ui/forms/FramedOverlay.h"
#include "ui/forms/Unit1.h"
#include "ui/rules/Appearance.h"
#include "ui/rules/PictureFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

TForm4 *Form4 = nullptr;

namespace {
// The window's stored client size; it sizes itself to each picture later.
constexpr QSize kStoredClientSize(115, 105);
} // namespace

// A child of the main window, so it is placed exactly and stacked above the
// panels without a window manager. Only without a main window (in some
// tests) is it a window of its own.
TForm4::TForm4(QWidget *parent)
    : QWidget(parent ? parent : Form1,
              (parent || Form1) ? Qt::FramelessWindowHint : Qt::Tool | Qt::FramelessWindowHint)
{
    Form4 = this;
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Form4"));
    setAttribute(Qt::WA_QuitOnClose, false);
    // It takes the keyboard when it opens, never by Tab.
    setFocusPolicy(Qt::ClickFocus);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Appearance::clInactiveCaption());
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(Appearance::font(-11));
    resize(kStoredClientSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize screenSize = screen->geometry().size();
        move(QPoint(screenSize.width() / 2 - width() / 2, screenSize.height() / 2 - height() / 2)
             - screenOrigin(this));
    }

    fullpicture = new ImageView(this);
    fullpicture->setObjectName(QStringLiteral("fullpicture"));
    connect(fullpicture, &ImageView::clicked, this,
            [this] { ErrorReport::guard([this] { fullpictureClick(fullpicture); }); });

    ErrorReport::guard([this] { FormCreate(this); });
}

TForm4::~TForm4()
{
    if (Form4 == this)
        Form4 = nullptr;
}

void TForm4::holdPicture(const QImage &image, QSize natural, const FitResult &fit)
{
    fullpicture->setPicture(image, natural);
    fullpicture->setStretch(fit.stretch);
    fullpicture->setGeometry(QRect(QPoint(0, 0), fit.rect.size()));
    // The fit is placed on the screen; the main window covers it.
    setGeometry(fit.rect.translated(-screenOrigin(this)));
}

void TForm4::showOnTop()
{
    m_stayOnTop = true;
    if (isHidden()) {
        QWidget *current = QApplication::focusWidget();
        if (current != this)
            m_focusBefore = current;
    }
    // A view being shown appears on top; one already shown is brought up.
    raise();
    show();
    if (isWindow())
        activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void TForm4::FormCreate(QObject *)
{
    hide();
    fullpicture->move(0, 0);
}

void TForm4::FormClose(QObject *, TCloseAction &)
{
    // The default action hides the window; the panel keeps what it shows.
    if (Form1)
        Form1->fullPictureShown = false;
}

void TForm4::FormClick(QObject *)
{
    hide();
    if (!Form1)
        return;
    Form1->picture->show();
    Form1->fullPictureShown = false;
    Form1->dezoom->setEnabled(false);
}

void TForm4::FormKeyPress(QObject *, QChar &Key)
{
    if (Key != QChar(kEscapeCharacter))
        return;
    hide();
    if (!Form1)
        return;
    Form1->picture->show();
    Form1->fullPictureShown = false;
}

void TForm4::fullpictureClick(QObject *)
{
    hide();
    if (!Form1)
        return;
    Form1->picture->show();
    Form1->fullPictureShown = false;
    Form1->zoom->setEnabled(true);
    Form1->dezoom->setEnabled(false);
}

void TForm4::closeEvent(QCloseEvent *event)
{
    TCloseAction action = TCloseAction::caHide;
    ErrorReport::guard([&] { FormClose(this, action); });
    if (action == TCloseAction::caNone) {
        event->ignore();
        return;
    }
    // The window is kept for the next picture: every other action only hides it.
    event->accept();
}

void TForm4::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        ErrorReport::guard([this] { FormClick(this); });
    QWidget::mouseReleaseEvent(event);
}

void TForm4::hideEvent(QHideEvent *event)
{
    // The keyboard goes back to where it was when the view opened, as it
    // goes back to a secondary window's owner.
    if (!isWindow())
        returnFocus(this, m_focusBefore);
    else if (Form1 && Form1->isVisible() && windowHandle()
             && QGuiApplication::focusWindow() == windowHandle())
        Form1->activateWindow();
    m_focusBefore.clear();
    QWidget::hideEvent(event);
}

void TForm4::keyPressEvent(QKeyEvent *event)
{
    QChar key = TypedCharacter(*event);
    if (key.isNull()) {
        QWidget::keyPressEvent(event);
        return;
    }
    ErrorReport::guard([&] { FormKeyPress(this, key); });
}
