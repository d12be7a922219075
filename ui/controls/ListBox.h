// A skinned list box: a single-selection list of text lines with a fixed item
// height. Its click fires only when the visitor changes or clicks the
// selection (mouse or keys), never when code selects a row; a double click
// fires after the click of its first press. Typing selects the first row
// that starts with the letters typed, each within the auto-complete delay of
// the one before.
#pragma once

#include <QElapsedTimer>
#include <QListWidget>

class ListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit ListBox(QWidget *parent = nullptr);

    void setItemHeight(int height);
    int itemHeight() const { return m_itemHeight; }

    void setAutoCompleteDelay(int delayMs) { m_autoCompleteDelayMs = delayMs; }
    int autoCompleteDelay() const { return m_autoCompleteDelayMs; }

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
    void keyboardSearch(const QString &search) override;

private:
    int m_itemHeight = 20;
    int m_autoCompleteDelayMs = 500;
    QString m_typed;
    QElapsedTimer m_sinceTyped;
};
