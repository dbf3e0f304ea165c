/*
 * Draws a cell's text within margins taken from the style, with the font and colour set by a
 * helper that other delegates can share.
 */
#include "textitemdelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

int TextItemDelegate::itemMargin(const QStyleOptionViewItem &option) const
{
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // Applied on both sides: a style margin of 2 gives 3, so a cell 100 wide leaves 94 for text.
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, widget) + 1;
}

void TextItemDelegate::prepareText(QPainter *painter, const QStyleOptionViewItem &option)
{
    // Font and pen stay changed on return, so the caller saves and restores the painter, as
    // drawDisplay does.
    painter->setFont(option.font);
    if (option.state & QStyle::State_Selected) {
        const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        painter->setPen(option.palette.color(group, QPalette::HighlightedText));
    } else {
        painter->setPen(option.palette.color(QPalette::Text));
    }
}

void TextItemDelegate::drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                                   const QString &text) const
{
    const int margin = itemMargin(option);
    const QRect textRect = rect.adjusted(margin, 0, -margin, 0);
    // Measured with the font that prepareText sets; another font would cut at the wrong place.
    const QString elided = QFontMetrics(option.font).elidedText(text, Qt::ElideRight, textRect.width());
    painter->save();
    prepareText(painter, option);
    painter->drawText(textRect, int(option.displayAlignment), elided);
    painter->restore();
}
