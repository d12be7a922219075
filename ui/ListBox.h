// A skinned list box: a single-selection list of text lines with a fixed item
// height. Its click fires only when the visitor changes or clicks the
// selection (mouse or keys), never when code selects a row; a double click
// fires after the click of its first press.
#pragma once

#include <QListWidget>

class ListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit ListBox(QWidget *parent = nullptr);

    void setItemHeight(int height);
    int itemHeight() const { return m_itemHeight; }

    // The selected row, -1 when none; selecting from code fires no click.
    int itemIndex() const { return currentRow(); }
    void setItemIndex(int row);

signals:
    void userClicked();
    void userDoubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_itemHeight = 20;
};
