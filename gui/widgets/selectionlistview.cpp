/*
 * Shows the strings through a string list model and fixes the view's height from sizeHint() after
 * the list is set and after rows are removed.
 */
#include "selectionlistview.h"

#include "removeitemdelegate.h"

#include <QStringListModel>

SelectionListView::SelectionListView(QWidget *parent)
    : QListView(parent)
    , m_model(new QStringListModel(this))
{
    setModel(m_model);
    setItemDelegate(new RemoveItemDelegate(this));
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { setFixedHeight(sizeHint().height()); });
}

void SelectionListView::setStringList(const QStringList &strings)
{
    m_model->setStringList(strings);
    // Replacing the list resets the model, which does not emit rowsRemoved, so the height is set
    // here too.
    setFixedHeight(sizeHint().height());
}

QStringList SelectionListView::stringList() const
{
    return m_model->stringList();
}

QSize SelectionListView::sizeHint() const
{
    QSize size = QListView::sizeHint();
    if (!model())
        return size;
    int bottom = -1;
    const int rows = model()->rowCount();
    if (rows > 0)
        bottom = visualRect(model()->index(rows - 1, 0)).bottom();
    // Frame plus rows: a frame of 2 pixels and three rows of 20 give 4 + 59 + 1 = 64. Without rows
    // bottom is -1 and only the frame remains.
    size.setHeight(height() - viewport()->height() + bottom + 1);
    return size;
}
