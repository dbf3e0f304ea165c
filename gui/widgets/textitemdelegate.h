// An item delegate that draws a cell's text as one line, elided at the right.
#pragma once

#include <QItemDelegate>

class TextItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;

    // The space left and right of the text, for delegates that lay out their own text.
    int itemMargin(const QStyleOptionViewItem &option) const;
    // The option's font, and the text colour of its state.
    static void prepareText(QPainter *painter, const QStyleOptionViewItem &option);

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text) const override;
};
