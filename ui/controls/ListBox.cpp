/*
 * Keeps every row of a single-selection list at one height and tells the visitor's selections from
 * the program's. The event handlers let QListWidget act first and emit their signals afterwards,
 * while setItemIndex emits nothing. A typed letter passes through keyPressEvent to keyboardSearch,
 * so a row found by typing is reported by the same before and after comparison as an arrow key.
 */
#include "ui/controls/ListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// Every row as high as the list says, whatever its font.
class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    FixedHeightDelegate(const ListBox *list, QObject *parent) : QStyledItemDelegate(parent), m_list(list) { }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize hint = QStyledItemDelegate::sizeHint(option, index);
        hint.setHeight(m_list->itemHeight());
        return hint;
    }

private:
    const ListBox *m_list;
};

} // namespace

ListBox::ListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(this, this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ListBox::setItemHeight(int height)
{
    m_itemHeight = height;
    // The delegate reads the height only when rows are measured, so they are laid out again here.
    doItemsLayout();
}

void ListBox::setItemIndex(int row)
{
    if (row < 0 || row >= count()) {
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(row);
}

void ListBox::mousePressEvent(QMouseEvent *event)
{
    QListWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit userClicked();
}

void ListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit userDoubleClicked();
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before)
        emit userClicked();
}

void ListBox::keyboardSearch(const QString &search)
{
    if (search.isEmpty())
        return;
    // With a delay of 500 ms, "a" and then "b" 400 ms later search for "ab"; a "c" 600 ms after
    // that starts anew as "c". Letters that match no row stay in m_typed and leave the selection
    // as it was.
    if (!m_sinceTyped.isValid() || m_sinceTyped.elapsed() > m_autoCompleteDelayMs)
        m_typed.clear();
    m_sinceTyped.start();
    m_typed += search;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->text().startsWith(m_typed, Qt::CaseInsensitive)) {
            setCurrentRow(row);
            return;
        }
    }
}
