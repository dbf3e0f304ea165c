/*
 * Renders icon glyphs as pixmaps and through a caller's painter, then checks size, colour and
 * coverage by reading pixels back. It also loads the images built into the program, to prove that
 * the resources are linked in and have the expected sizes.
 */
#include "fontawesome.h"

#include <appenvironment.h>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Counts pixels with any alpha above zero, so the partly transparent edges of a smoothed glyph
// count too.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

} // namespace

TEST(FontAwesome, PixmapsAreSquaresOfThePixelSize)
{
    ASSERT_TRUE(FontAwesome::registerFont());
    FontAwesome glyphs;
    EXPECT_EQ(glyphs.font().family(), QStringLiteral("FontAwesome"));
    EXPECT_EQ(glyphs.pixmap(IconClose).size(), QSize(12, 12));

    // An icon without a glyph still gives a pixmap, but nothing is painted on it.
    const QPixmap none = glyphs.pixmap(NoIcon);
    EXPECT_EQ(opaquePixels(none.toImage()), 0);

    glyphs.setPixelSize(18);
    glyphs.setColor(Qt::red);
    const QImage close = glyphs.pixmap(IconClose).toImage();
    EXPECT_EQ(close.size(), QSize(18, 18));
    EXPECT_GT(opaquePixels(close), 20);
    // Pixel (9, 9) lies at the centre of the 18 pixel square.
    EXPECT_EQ(QColor(close.pixel(9, 9)).rgb(), QColor(Qt::red).rgb()) << "the cross meets in the middle";

    const QPixmap icon = FontAwesome::icon(IconStar, QSize(32, 20), Qt::blue);
    // The result is a square with the shorter side of the requested size, here 20 of 32 by 20.
    EXPECT_EQ(icon.size(), QSize(20, 20));
}

TEST(FontAwesome, DrawUsesThePaintersFontAndPen)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QFont font(QStringLiteral("FontAwesome"));
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(Qt::green);
    FontAwesome::draw(&painter, image.rect(), IconClose);
    painter.end();
    EXPECT_EQ(QColor(image.pixel(20, 20)).rgb(), QColor(Qt::green).rgb());
    EXPECT_GT(opaquePixels(image), 200);
}

TEST(FontAwesome, ShippedImagesAreCompiledIn)
{
    for (const char *name : {":/images/flip_board.png", ":/images/star.png", ":/images/engine_settings.png"}) {
        const QImage image{QString::fromLatin1(name)};
        EXPECT_EQ(image.size(), QSize(32, 32)) << name;
        EXPECT_GT(opaquePixels(image), 50) << name;
    }
    EXPECT_EQ(QImage(QStringLiteral(":/images/star@2x.png")).size(), QSize(64, 64));
}
