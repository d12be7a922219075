/*
 * Dresses a FramedOverlay as an information window and fills it with a section of the catalogue.
 * setUp() comes first and returns the view that showSection() writes to. Since showSection() only
 * appends, a view not emptied between two showings would hold the section twice.
 */
#include "ui/forms/InfoWindow.h"

#include "platform/skin/Skin.h"
#include "ui/controls/RichTextView.h"
#include "ui/rules/Appearance.h"

#include "ui/forms/FramedOverlay.h"

#include <QPalette>
#include <QVBoxLayout>

namespace InfoWindow {

RichTextView *setUp(FramedOverlay *window, const QString &caption, QSize clientSize)
{
    window->setCaption(caption);
    window->setClientSize(clientSize);

    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Appearance::clInactiveCaption());
    window->setPalette(palette);
    window->setFont(Appearance::font(-11));

    // The client area owns the view, so it is destroyed with the window and the caller must not
    // delete it.
    auto *view = new RichTextView(window->client());
    view->setObjectName(QStringLiteral("sRichEdit1"));
    view->setReadOnly(true);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Skin::setSection(view, QStringLiteral("EDIT"));
    auto *layout = new QVBoxLayout(window->client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);

    // Centred once, as the window is made; afterwards it stays where the
    // visitor leaves it.
    window->centreOnScreen();
    return view;
}

void showSection(FramedOverlay *window, RichTextView *view, const StringList &lines, qint32 headerLine)
{
    window->showOnTop(view);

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
