/*
 * Adds a hover handle to the rows of a view and opens a shared menu from it. The first paint of a
 * row under the pointer records it and starts the timer; the timer requests a repaint, which then
 * draws the handle. editorEvent tests presses against the same menuHandleRect that paint uses, so
 * the drawn and the clickable areas agree. The host fills the menu and learns of the choice
 * through actionSelected.
 */
#include "menuitemdelegate.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

MenuItemDelegate::MenuItemDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_menu(new QMenu(view))
    , m_timer(new QTimer(this))
{
    view->setMouseTracking(true);
    m_timer->setSingleShot(true);
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &MenuItemDelegate::repaintHover);
    connect(m_menu, &QMenu::triggered, this, [this](QAction *action) {
        emit actionSelected(action);
        // Cleared after the signal, so directly connected receivers can still ask hoverIndex which
        // row was meant.
        m_hoverIndex = QPersistentModelIndex();
    });
}

QAbstractItemView *MenuItemDelegate::view() const
{
    return qobject_cast<QAbstractItemView *>(parent());
}

void MenuItemDelegate::repaintHover()
{
    // The row may have been removed while the timer ran, which makes the persistent index invalid.
    if (m_hoverIndex.isValid() && view())
        view()->update(m_hoverIndex);
}

void MenuItemDelegate::popUp(QPoint globalPosition)
{
    // Announced before opening, so the host can adapt the menu to the row.
    emit menuAboutToOpen(m_hoverIndex);
    m_menu->popup(globalPosition);
}

QRect MenuItemDelegate::menuHandleRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect cell = option.rect;
    const int h = cell.height();
    const int text = QFontMetrics(option.font).horizontalAdvance(index.data(Qt::DisplayRole).toString());
    // The handle follows the text but stays inside the cell. In a cell at x 0, 200 wide and 24
    // high, a text of 50 puts it at 60; a text of 300 puts it at 182, where its 16 pixels end at
    // 198.
    const int left = cell.x() + std::min(cell.width() - h + 6, text + 10);
    return QRect(left, cell.y() + 4, h - 8, h - 8);
}

void MenuItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!(option.state & QStyle::State_MouseOver) || m_menu->isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (QModelIndex(m_hoverIndex) != index) {
        m_hoverIndex = index;
        m_timer->start();
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect handle = menuHandleRect(option, index);
    QStyleOptionViewItem narrowed(option);
    narrowed.rect.setRight(option.rect.right() - handle.width() - 5);
    QStyledItemDelegate::paint(painter, narrowed, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0xc0, 0xc0, 0xc0));
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(QColor(0xc0, 0xc0, 0xc0));
    painter->drawEllipse(handle);
    painter->setPen(Qt::black);
    painter->drawText(QPoint(handle.left() + 2, handle.top() + handle.height() - 4), QStringLiteral("..."));
    painter->restore();
}

QSize MenuItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Makes room for the handle: the gap of 10 after the text plus its width of height - 8 comes
    // to height + 2.
    size.rwidth() += size.height() + 2;
    return size;
}

bool MenuItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Returning false leaves a press beside the handle to the view's normal handling.
    if (!menuHandleRect(option, index).contains(mouse->position().toPoint()))
        return false;
    popUp(mouse->globalPosition().toPoint());
    return true;
}
