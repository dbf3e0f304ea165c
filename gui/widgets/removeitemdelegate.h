// An item delegate that draws a cross at the right end of each row; a press on it removes the
// row. Meant for single-column lists whose rows begin at the view's left edge.
#pragma once

#include <QItemDelegate>
#include <QPixmap>

class RemoveItemDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;

    // Made on the first call and shared for the rest of the run, whatever size is asked later;
    // drawn again in the window-text colour when that changes (light and dark appearance).
    QPixmap closeButton(int size) const;

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text) const override;
};
