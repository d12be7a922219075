#include "ui/InfoWindow.h"

#include "platform/Skin.h"
#include "ui/Appearance.h"
#include "ui/RichTextView.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QVBoxLayout>

namespace InfoWindow {

RichTextView *setUp(QDialog *window, const QString &caption, QSize clientSize)
{
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint);
    // A secondary window: the program ends when the main window closes,
    // whether or not this one is still open.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setWindowTitle(caption);
    window->setFixedSize(clientSize);

    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Appearance::clInactiveCaption());
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setFont(Appearance::font(-11));
    Skin::setSection(window, QStringLiteral("FORM"));

    auto *view = new RichTextView(window);
    view->setObjectName(QStringLiteral("sRichEdit1"));
    view->setReadOnly(true);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Skin::setSection(view, QStringLiteral("EDIT"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);

    // Centred once, as the window is made; afterwards it stays where the
    // visitor leaves it. The frame is not known before the window is first
    // shown, so it is the client area that is centred.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        window->move(area.x() + area.width() / 2 - clientSize.width() / 2,
                     area.y() + area.height() / 2 - clientSize.height() / 2);
    }
    return view;
}

void showSection(QDialog *window, RichTextView *view, const StringList &lines, qint32 headerLine)
{
    if (!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->show();
    window->raise();
    window->activateWindow();

    const QString end = endMarker();
    for (qint64 i = qint64(headerLine) + 1;; ++i) {
        const QString &line = lines.at(i);
        if (line == end)
            break;
        view->appendLine(line);
    }
    view->setReadOnly(true);
}

} // namespace InfoWindow
