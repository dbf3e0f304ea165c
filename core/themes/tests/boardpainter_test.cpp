/*
 * Checks the highlight colours by painting on an image and reading a pixel back, and the arrow's
 * shape by measuring its polygon. The measurements rely on the order of the points: 0 and 1 are
 * the base of the shaft, 3 and 5 the corners of the head, 4 the tip, and 7 repeats 0 to close the
 * outline.
 */
#include "boardpainter.h"

#include <QImage>
#include <QLineF>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

TEST(BoardPainter, HighlightAlphasAndTheDarkYellow)
{
    const struct
    {
        QColor color;
        bool light;
        QColor painted;
    } cases[] = {
        {QColor(Qt::yellow), false, QColor(0xcc, 0xcc, 0x00, 128)},
        {QColor(Qt::yellow), true, QColor(0xff, 0xff, 0x00, 96)},
        {QColor(Qt::green), false, QColor(0x00, 0xff, 0x00, 96)},
        {QColor(Qt::red), true, QColor(0xff, 0x00, 0x00, 64)},
    };
    for (const auto &c : cases) {
        QImage image(10, 10, QImage::Format_ARGB32);
        // On a transparent ground the pixel keeps the alpha of the highlight itself.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        BoardPainter::drawHighlight(painter, QRect(0, 0, 10, 10), c.light, c.color);
        painter.end();
        const QColor pixel = image.pixelColor(5, 5);
        EXPECT_EQ(pixel.alpha(), c.painted.alpha()) << c.color.name().toStdString();
        // Premultiplied blending rounds by a unit or two.
        EXPECT_NEAR(pixel.red(), c.painted.red(), 2) << c.color.name().toStdString();
        EXPECT_NEAR(pixel.green(), c.painted.green(), 2) << c.color.name().toStdString();
        EXPECT_NEAR(pixel.blue(), c.painted.blue(), 2) << c.color.name().toStdString();
    }
}

TEST(BoardPainter, ArrowRunsFromCentreToCentreAtAnyAngle)
{
    // Squares of 60 pixels: shaft 10 wide, head 20 long and 16 wide each side.
    const QRect squares[] = {QRect(0, 0, 60, 60), QRect(120, 0, 60, 60), QRect(0, 180, 60, 60),
        QRect(120, 120, 60, 60), QRect(60, 240, 60, 60)};
    // The five squares give 20 ordered pairs, with horizontal, vertical, diagonal and oblique
    // arrows in both directions.
    for (const QRect &from : squares) {
        for (const QRect &to : squares) {
            if (from == to)
                continue;
            const QPolygonF arrow = BoardPainter::arrowPolygon(from, to);
            ASSERT_EQ(arrow.size(), 8);
            // QRect::right() is left + width - 1, so the centre of a square from 0 to 59 is 29 in
            // whole pixels, not 30.
            const QPointF start((from.left() + from.right()) / 2, (from.top() + from.bottom()) / 2);
            const QPointF end((to.left() + to.right()) / 2, (to.top() + to.bottom()) / 2);
            const std::string where = QStringLiteral("%1,%2 -> %3,%4")
                                          .arg(start.x()).arg(start.y()).arg(end.x()).arg(end.y()).toStdString();
            EXPECT_NEAR(arrow[4].x(), end.x(), 0.01) << where;
            EXPECT_NEAR(arrow[4].y(), end.y(), 0.01) << where;
            EXPECT_NEAR(QLineF(arrow[0], arrow[1]).length(), 10, 0.01) << where;
            // The head is two shafts long, 20, and 0.83 * 20 cut to 16 wide on each side, so its
            // corners lie 32 apart.
            EXPECT_NEAR(QLineF(arrow[3], arrow[5]).length(), 32, 0.01) << where;
            EXPECT_EQ(arrow[0], arrow[7]);
            const QPointF base = (arrow[0] + arrow[1]) / 2;
            EXPECT_NEAR(base.x(), start.x(), 0.01) << where;
            EXPECT_NEAR(base.y(), start.y(), 0.01) << where;
            // The middle of the line lies on the shaft, a point beside it does not.
            const QPointF middle = (start + end) / 2;
            EXPECT_TRUE(arrow.containsPoint(middle, Qt::OddEvenFill)) << where;
            // A unit vector across the arrow: 8 pixels out is beyond the half shaft of 5. The
            // nearest squares are about 85 apart, so the middle lies well behind the 20 pixel
            // head.
            const QPointF normal = QPointF(-(end - start).y(), (end - start).x()) / QLineF(start, end).length();
            EXPECT_FALSE(arrow.containsPoint(middle + normal * 8, Qt::OddEvenFill)) << where;
        }
    }
}

TEST(BoardPainter, NarrowSquaresKeepAThreePixelShaft)
{
    // The shaft is a sixth of the side in whole pixels, at least 3: side 12 gives 2 and is raised
    // to 3, 23 gives 3, 24 gives 4.
    const struct
    {
        int side;
        double shaft;
    } cases[] = {{12, 3}, {23, 3}, {24, 4}, {48, 8}};
    for (const auto &c : cases) {
        const QPolygonF arrow
            = BoardPainter::arrowPolygon(QRect(0, 0, c.side, c.side), QRect(0, 4 * c.side, c.side, c.side));
        EXPECT_NEAR(QLineF(arrow[0], arrow[1]).length(), c.shaft, 0.001) << c.side;
        // The slanted edge of the head: for a shaft of 4 the head is 8 long and 6 wide on one side
        // (6.64 cut), so the edge measures 10.
        EXPECT_NEAR(QLineF(arrow[3], arrow[4]).length(),
            std::hypot(std::trunc(0.83 * 2 * c.shaft), 2 * c.shaft), 0.001)
            << c.side;
    }
}
