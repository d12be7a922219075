/*
 * Shows an error as a box inside the main window and holds the caller in a nested event loop until
 * the box is dismissed, destroyed or, when a self-close time is set, timed out.
 * ErrorBoxReport::show puts an ErrorBox on a sheet over the window and enters it in g_open, which
 * the duplicate check and ModalFilter both read. Other events keep running meanwhile, so show can
 * be entered again from within; the later box is then the innermost, and its loop has to end
 * before the earlier call goes on.
 */
#include "ui/forms/ErrorBox.h"

#include "platform/skin/Skin.h"
#include "platform/time/Timer.h"
#include "ui/forms/FramedOverlay.h"
#include "ui/forms/Unit1.h"
#include "ui/rules/Appearance.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include <memory>

namespace {

// The boxes now open, outermost first and innermost last. The list does not own them; each box
// belongs to its shield.
QList<ErrorBox *> g_open;

// While a box is open, every input event meant for anything but the
// innermost box is dropped: the box is modal within the program.
class ModalFilter : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        // Input also passes through objects that are not widgets, such as the native window, on
        // its way to the box, so those are let through and only delivery to a widget is judged.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || g_open.isEmpty())
            return false;
        ErrorBox *box = g_open.back();
        return widget != box && !box->isAncestorOf(widget);
    }
};

} // namespace

ErrorBox::ErrorBox(const QString &caption, const QString &message, QWidget *parent)
    : QWidget(parent), m_message(message)
{
    setObjectName(QStringLiteral("errorBox"));
    setAttribute(Qt::WA_StyledBackground, true);
    Skin::setSection(this, QStringLiteral("FORM"));
    setFont(Appearance::font(-11));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(FramedOverlay::kBorderPx, FramedOverlay::kBorderPx, FramedOverlay::kBorderPx,
                               10);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("captionBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setFixedHeight(FramedOverlay::kCaptionPx);
    auto *title = new QLabel(caption, bar);
    title->setObjectName(QStringLiteral("captionText"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 0, 6, 0);
    barLayout->addWidget(title);
    layout->addWidget(bar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(16, 14, 16, 8);
    body->setSpacing(14);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("errorIcon"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto *text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("errorText"));
    // Plain text, so that a message holding angle brackets is shown as written and not read as
    // markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMinimumWidth(220);
    text->setMaximumWidth(560);
    body->addWidget(icon);
    body->addWidget(text, 1);
    layout->addLayout(body);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setMinimumWidth(75);
    Skin::setSection(m_ok, QStringLiteral("BUTTON"));
    connect(m_ok, &QPushButton::clicked, this, &ErrorBox::finished);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void ErrorBox::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// Receives the keys the OK button leaves unhandled. Any key that does not close the box is
// accepted too, since an ignored one would travel on to the parent widgets.
void ErrorBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit finished();
        return;
    default:
        event->accept();
    }
}

// Reports the Tab key as handled without moving the focus, which therefore stays on the OK button
// instead of going to a control beneath the box.
bool ErrorBox::focusNextPrevChild(bool)
{
    return true;
}

QList<ErrorBox *> ErrorBoxReport::openBoxes()
{
    return g_open;
}

void ErrorBoxReport::show(const QString &message)
{
    // Compared in its completed form, because that is the text an open box was given.
    const QString text = completed(message);
    for (const ErrorBox *open : std::as_const(g_open)) {
        if (open->message() == text)
            return;
    }
    TForm1 *host = Form1;
    if (!host) {
        MessageBoxReport().show(message);
        return;
    }
    // An error while the main window is being made shows the window first.
    if (!host->isVisible())
        host->show();

    // One filter serves all nested calls: the first box installs it, and it is removed once the
    // list is empty again.
    static ModalFilter filter;
    if (g_open.isEmpty())
        qApp->installEventFilter(&filter);

    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    // A clear sheet over the whole window takes the clicks meant for what
    // lies beneath the box.
    QPointer<QWidget> shield = new QWidget(host);
    shield->setObjectName(QStringLiteral("errorShield"));
    shield->setGeometry(host->rect());
    auto *box = new ErrorBox(applicationTitle(), text, shield);
    // The box takes its final size before it is centred: 300 pixels wide on a shield of 800, it
    // starts at 400 - 150 = 250.
    box->adjustSize();
    box->move(shield->width() / 2 - box->width() / 2, shield->height() / 2 - box->height() / 2);
    shield->raise();
    shield->show();
    box->okButton()->setFocus(Qt::ActiveWindowFocusReason);
    g_open.append(box);

    QEventLoop loop;
    QObject::connect(box, &ErrorBox::finished, &loop, &QEventLoop::quit);
    // Ends the wait also when the main window is destroyed and takes the box with it.
    QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    std::unique_ptr<Timer> selfClose;
    if (m_selfCloseMs > 0) {
        selfClose = std::make_unique<Timer>(host->clock(), quint32(m_selfCloseMs));
        selfClose->OnTimer = [&loop] {
            loop.quit();
        };
        selfClose->setEnabled(true);
    }
    loop.exec(QEventLoop::DialogExec);
    selfClose.reset();

    g_open.removeAll(box);
    if (g_open.isEmpty())
        qApp->removeEventFilter(&filter);
    // Deletes the box along with its parent; the pointer is null, and nothing happens, if the
    // shield is already gone.
    delete shield.data();
    if (focusBefore && focusBefore->isVisible())
        focusBefore->setFocus(Qt::OtherFocusReason);
}
