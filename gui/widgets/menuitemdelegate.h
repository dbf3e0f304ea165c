// An item delegate that shows an elliptical "..." handle on the row under the pointer, 250 ms
// after the pointer reached it; a press on the handle opens the host's menu for that row.
#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QAction;
class QMenu;
class QTimer;

class MenuItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit MenuItemDelegate(QAbstractItemView *view);

    QMenu *menu() const { return m_menu; }
    QAbstractItemView *view() const;
    QTimer *timer() const { return m_timer; }
    QModelIndex hoverIndex() const { return m_hoverIndex; }

    QRect menuHandleRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void menuAboutToOpen(const QModelIndex &index);
    void actionSelected(QAction *action);

private:
    void popUp(QPoint globalPosition);
    void repaintHover();

    QMenu *m_menu;
    QTimer *m_timer;
    // Painting remembers the row the pointer reached; the timer then shows its handle.
    mutable QPersistentModelIndex m_hoverIndex;
};
