// A skinned panel: a frameless container drawn with the skin section "PANEL",
// so its client area equals its outer size.
#pragma once

#include <QFrame>

class Panel : public QFrame
{
    Q_OBJECT

public:
    explicit Panel(QWidget *parent = nullptr);
};
