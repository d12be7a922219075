#include "ui/controls/Panel.h"

#include "platform/skin/Skin.h"

Panel::Panel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    // Panels hold controls but take no focus themselves.
    setFocusPolicy(Qt::NoFocus);
    Skin::setSection(this, QStringLiteral("PANEL"));
}
