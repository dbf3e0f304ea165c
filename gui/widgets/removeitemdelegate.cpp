/*
 * Reserves a square at the right end of an item, as wide as the row is high, for a cross that
 * removes the row. Drawing puts the cross there and narrows the text; a mouse press in the same
 * square removes the row from the model at once.
 */
#include "removeitemdelegate.h"

#include <palette.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

QPixmap RemoveItemDelegate::closeButton(int size) const
{
    static QPixmap cross;
    static QColor drawnIn;
    // Made again only when the window-text colour changes: a switch between light and dark.
    const QColor color = Palette::color(Palette::WindowText);
    if (cross.isNull() || color != drawnIn) {
        drawnIn = color;
        const qreal ratio = qApp->devicePixelRatio();
        // At a ratio of 2 a size of 20 gives 40 by 40 device pixels, while the painter still
        // counts to 20, so the cross runs from 4 to 16.
        cross = QPixmap(QSize(size, size) * ratio);
        cross.setDevicePixelRatio(ratio);
        cross.fill(Qt::transparent);
        QPainter painter(&cross);
        QPen pen(color);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawLine(QPointF(4, 4), QPointF(size - 4, size - 4));
        painter.drawLine(QPointF(size - 4, 4), QPointF(4, size - 4));
    }
    return cross;
}

void RemoveItemDelegate::drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                                     const QString &text) const
{
    const int h = rect.height();
    // QRect::right() is the last pixel inside, hence the + 1. An item from x = 0, 200 wide and 20
    // high, has its cross at 180 and its text up to 179.
    painter->drawPixmap(QPoint(option.rect.right() + 1 - h, option.rect.top()), closeButton(h));
    QStyleOptionViewItem narrowed(option);
    narrowed.rect.setRight(option.rect.right() - h);
    QItemDelegate::drawDisplay(painter, narrowed, rect.adjusted(0, 0, -h, 0), text);
}

bool RemoveItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress && index.isValid()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (qRound(mouse->position().x()) >= option.rect.width() - option.rect.height()) {
            // The base class is not called after this, since the index no longer stands for the
            // pressed row.
            model->removeRows(index.row(), 1);
            return false;
        }
    }
    return QItemDelegate::editorEvent(event, model, option, index);
}
