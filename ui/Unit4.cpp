#include "ui/Unit4.h"

#include "platform/ErrorReport.h"
#include "ui/Appearance.h"
#include "ui/ImageView.h"
#include "ui/TypedCharacter.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

TForm4 *Form4 = nullptr;

namespace {
// The window's stored client size; it sizes itself to each picture later.
constexpr QSize kStoredClientSize(115, 105);
} // namespace

TForm4::TForm4(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    Form4 = this;
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Form4"));
    // Closing this window never ends the program; only the main window does.
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Appearance::clInactiveCaption());
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(Appearance::font(-11));
    resize(kStoredClientSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize screenSize = screen->geometry().size();
        move(screenSize.width() / 2 - width() / 2, screenSize.height() / 2 - height() / 2);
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

void TForm4::FormCreate(QObject *)
{
    hide();
    fullpicture->move(0, 0);
}

void TForm4::FormClose(QObject *, TCloseAction &)
{
    // The enlarged view's state is cleared here with the picture display.
}

void TForm4::FormClick(QObject *)
{
    // Closes the enlarged view; built with the picture display.
}

void TForm4::FormKeyPress(QObject *, QChar &)
{
    // Esc closes the enlarged view; built with the picture display.
}

void TForm4::fullpictureClick(QObject *)
{
    // Closes the enlarged view; built with the picture display.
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

void TForm4::keyPressEvent(QKeyEvent *event)
{
    QChar key = TypedCharacter(*event);
    if (key.isNull()) {
        QWidget::keyPressEvent(event);
        return;
    }
    ErrorReport::guard([&] { FormKeyPress(this, key); });
}
