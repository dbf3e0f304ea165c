/*
 * Parses the cell's text into counts and paints the row by hand: the percentage right-aligned in a
 * column as wide as "100%", then an outlined bar to its right. drawDisplay works out the bar's
 * geometry and calls drawColor for each segment, which hands back the x where the next one starts.
 * Widths are whole pixels, so the last segment takes whatever the divisions leave over.
 */
#include "resultitemdelegate.h"

#include <results.h>

#include <QPainter>

#include <algorithm>

int ResultItemDelegate::drawColor(QPainter *painter, int x, int y, int width, int height, const QColor &color) const
{
    if (width != 0)
        painter->fillRect(QRect(x, y, width, height), color);
    return x + width;
}

void ResultItemDelegate::drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                                     const QString &text) const
{
    const Results results = Results::fromString(text);
    const int whiteWins = results.at(WhiteWins);
    const int draws = results.at(Draw);
    const int blackWins = results.at(BlackWins);
    const int finished = whiteWins + draws + blackWins;
    // Returning before save() keeps the painter's state balanced; a tally without results leaves
    // the cell blank, and the divisions below never see zero.
    if (finished == 0)
        return;

    painter->save();
    const QFontMetrics metrics(option.font);
    const int textWidth = metrics.horizontalAdvance(QStringLiteral("100%"));
    QPen pen(option.palette.color(QPalette::Text));
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setFont(option.font);
    const QString percentage = QStringLiteral("%1%").arg(int(results.percentage()));
    const Qt::Alignment vertical = option.displayAlignment & Qt::AlignVertical_Mask;
    painter->drawText(QRect(rect.left(), rect.top(), textWidth, rect.height()), Qt::AlignRight | vertical,
                      percentage);

    // A row 30 high with a font 16 high gives a margin of 7 and a bar 16 high; in a tight row the
    // margin stays at 2.
    const int m = std::max(2, (rect.height() - metrics.height()) / 2);
    // The layout hands over a rectangle as wide as the tally's text; the bar takes the rest of
    // the cell instead, so that its width does not depend on how many digits the counts have.
    const int cellRight = std::max(rect.right(), option.rect.right());
    const int x0 = rect.left() + textWidth + 6;
    const int right = cellRight - 5;
    const int top = rect.top() + m;
    const int bottom = rect.bottom() - m;
    const int w = cellRight - x0 - 4;
    const int h = bottom - top + 1;
    const int barEnd = right + 1;

    int x = x0;
    // Integer division rounds down: with w = 100 and one result of each kind, White gets 33, draws
    // 33 and Black, filling up to barEnd, 34.
    const int w1 = whiteWins * w / finished;
    if (w1 != 0)
        x = drawColor(painter, x, top, w1, h, m_white);
    if (draws > 0) {
        const int width = blackWins > 0 ? draws * w / finished : barEnd - x;
        x = drawColor(painter, x, top, width, h, m_draw);
    }
    if (blackWins > 0 && x < barEnd)
        drawColor(painter, x, top, barEnd - x, h, m_black);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRect(QPoint(x0, top), QPoint(right, bottom)));
    painter->restore();
}
