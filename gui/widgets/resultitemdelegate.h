// An item delegate that shows a tally of results (the text form of `Results`) as White's
// score percentage and a bar of White's wins, draws and Black's wins.
#pragma once

#include <QColor>
#include <QItemDelegate>

class ResultItemDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;

    // Fills the rectangle unless it has no width; the x after it.
    int drawColor(QPainter *painter, int x, int y, int width, int height, const QColor &color) const;

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text) const override;

private:
    const QColor m_white{0xff, 0xff, 0xff};
    const QColor m_draw{0xc0, 0xc0, 0xc0};
    const QColor m_black{0x66, 0x66, 0x66};
};
