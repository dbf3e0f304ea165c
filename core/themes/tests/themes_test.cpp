/*
 * Writes sheets and textures whose colours encode their position, loads them through the themes
 * and reads pixels back to see which cell a piece or square shows. The cache tests paint on
 * images, because a cache learns its size only from a painter, and they count renders to show when
 * work is repeated. The files lie in the test data folder and outlast a test unless it removes
 * them.
 */
#include "piecetheme.h"
#include "piecethemecache.h"
#include "squaretheme.h"
#include "squarethemecache.h"

#include <appenvironment.h>
#include <configuration.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The colour of the sheet cell in a column and row, distinct for all twelve.
QColor cellColor(int column, int row)
{
    // Red runs from 20 to 220 over the six columns and green tells the row: the white king, in
    // column 4, is (180, 50, 100).
    return QColor(20 + column * 40, row ? 200 : 50, 100);
}

// The cell is half the height, and the width is taken as given, so callers can also write sheets
// that do not fit six columns.
void writeSheet(const QString &relativePath, int width, int height)
{
    const QString path = apptest::dataRoot() + QStringLiteral("/themes/") + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    const int cell = height / 2;
    QPainter painter(&sheet);
    for (int column = 0; column < 6; ++column)
        for (int row = 0; row < 2; ++row)
            painter.fillRect(column * cell, row * cell, cell, cell, cellColor(column, row));
    painter.end();
    // A fatal assertion needs a function that returns void, and it leaves only this helper, not
    // the calling test.
    ASSERT_TRUE(sheet.save(path));
}

// A texture whose pixels tell the 100-pixel cell they lie in (red and green), which of the two
// it is (blue from 128 for the dark one) and where they lie in their cell (the rest of blue).
void writeTexture(const QString &name, int index, int side)
{
    const QString path = SquareTheme::pixmapPath(name, index);
    QDir().mkpath(QFileInfo(path).path());
    QImage texture(side, side, QImage::Format_RGB32);
    // Pixel (150, 720) of the dark texture, for example, becomes red 30, green 210 and blue 128 +
    // 25 = 153.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            texture.setPixel(x, y, qRgb(x / 100 * 30, y / 100 * 30, (index ? 128 : 0) + x % 100 / 2));
    // PNG data under the .jpg name, because JPEG compression would alter the values that the tests
    // compare exactly. The image reader can recognise the format by the content.
    ASSERT_TRUE(texture.save(path, "PNG"));
}

QColor centre(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

TEST(PieceTheme, SheetsMustHoldSixByTwoSquareCells)
{
    // Good has cells of 100 both ways. Short has 199 / 2 = 99 against 100. Tiny has the right
    // shape, 20 both ways, but is narrower than the minimum of 150.
    writeSheet(QStringLiteral("Good.png"), 600, 200);
    writeSheet(QStringLiteral("Short.png"), 600, 199);
    writeSheet(QStringLiteral("Tiny.png"), 120, 40);

    PieceTheme theme(QStringLiteral("Good"), PieceTheme::NoEffect);
    ASSERT_EQ(theme.name(), QStringLiteral("Good"));
    // Columns rook, knight, bishop, queen, king, pawn; white on top.
    EXPECT_EQ(centre(theme.piece(WhiteRook, QSize(10, 10))), cellColor(0, 0));
    EXPECT_EQ(centre(theme.piece(WhiteKing, QSize(10, 10))), cellColor(4, 0));
    EXPECT_EQ(centre(theme.piece(BlackKnight, QSize(10, 10))), cellColor(1, 1));
    EXPECT_EQ(centre(theme.piece(BlackPawn, QSize(10, 10))), cellColor(5, 1));
    // The proportions follow the size asked for, not the square cell.
    EXPECT_EQ(theme.piece(WhiteQueen, QSize(30, 20)).size(), QSize(30, 20));
    EXPECT_TRUE(theme.piece(Empty, QSize(10, 10)).isNull());

    // A refused sheet must leave both the name and the images of the last good one.
    for (const QString &name : {QStringLiteral("Short"), QStringLiteral("Tiny")}) {
        theme.load(name, PieceTheme::NoEffect);
        EXPECT_EQ(theme.name(), QStringLiteral("Good")) << name.toStdString();
        EXPECT_EQ(centre(theme.piece(WhiteRook, QSize(10, 10))), cellColor(0, 0));
    }
}

TEST(PieceTheme, MissingEffectFallsBackToThePlainAlphaSheetUnderTheRequestedName)
{
    // Needed before the load below: without a fallback sheet the load would change nothing, not
    // even the name.
    writeSheet(QStringLiteral("Alpha.png"), 600, 200);
    PieceTheme theme;
    EXPECT_FALSE(theme.isValid());
    EXPECT_TRUE(theme.piece(WhiteKing, QSize(10, 10)).isNull());
    // Neither the name nor its shadow folder exists, so the images come from the fallback without
    // effect, while the theme reports what was requested.
    theme.load(QStringLiteral("Nowhere"), PieceTheme::Shadow);
    EXPECT_EQ(theme.name(), QStringLiteral("Nowhere"));
    EXPECT_EQ(theme.effect(), PieceTheme::Shadow);
    EXPECT_EQ(centre(theme.piece(WhiteKing, QSize(10, 10))), cellColor(4, 0));
    // Only the path is formed here; the file need not exist.
    EXPECT_EQ(PieceTheme::sheetPath(QStringLiteral("X"), PieceTheme::Outline),
        apptest::dataRoot() + QStringLiteral("/themes/outline/X.png"));
}

TEST(SquareTheme, TexturesAreCutIntoCellsAtTheSquaresPlaces)
{
    // At squares of 100 pixels the three themes cover the three cases: room for eight cells a
    // side, for just one, and a texture smaller than a square.
    writeTexture(QStringLiteral("Big"), 0, 800);
    writeTexture(QStringLiteral("Big"), 1, 800);
    writeTexture(QStringLiteral("Mid"), 0, 150);
    writeTexture(QStringLiteral("Mid"), 1, 150);
    writeTexture(QStringLiteral("Small"), 0, 50);
    writeTexture(QStringLiteral("Small"), 1, 50);
    SquareTheme theme;
    EXPECT_TRUE(theme.isPlainColors());

    theme.load(QStringLiteral("Big"));
    ASSERT_EQ(theme.name(), QStringLiteral("Big"));
    const QSize size(100, 100);
    // a1 is dark: the dark texture's bottom-left cell; b1 light; h8 dark at the top right.
    EXPECT_EQ(theme.square(0, size).pixel(0, 0), qRgb(0, 210, 128));
    // Column 1 gives red 30, and rank 1 is the lowest row, 7, which gives green 210.
    EXPECT_EQ(theme.square(1, size).pixel(0, 0), qRgb(30, 210, 0));
    // File and rank are both 7, an even sum, so the square is dark; it takes column 7 and row 0.
    EXPECT_EQ(theme.square(63, size).pixel(0, 0), qRgb(210, 0, 128));
    EXPECT_EQ(theme.square(0, size).size(), size);

    theme.load(QStringLiteral("Mid"));
    // With room for one cell, squares at different places all show the top-left one. Its last
    // pixel has blue 99 / 2 = 49, or 128 + 49 = 177 in the dark texture.
    for (unsigned char square : {0, 1, 63})
        EXPECT_EQ(theme.square(square, size).pixel(99, 99), qRgb(0, 0, square == 1 ? 49 : 177)) << int(square);

    // In 50 pixels the blue of the dark texture rises from 128 to 128 + 24, so the two ends can be
    // told apart after stretching.
    theme.load(QStringLiteral("Small"));
    SquareThemeCache cache;
    cache.setTheme(&theme);
    QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    // The first draw tells the cache its size and makes it cut the images; before it image() would
    // be null.
    cache.draw(painter, QRect(0, 0, 100, 100), 0);
    EXPECT_EQ(cache.image(0).size(), size);
    // Stretched: the texture's right edge reaches the square's right edge.
    EXPECT_NEAR(qBlue(cache.image(0).pixel(98, 50)), 128 + 24, 1);
    EXPECT_EQ(qBlue(cache.image(0).pixel(1, 50)), 128);
}

TEST(SquareTheme, UnknownThemesFallBackToLightWoodThenToPlainColours)
{
    SquareTheme theme;
    // Neither this theme nor the fallback has files yet, so the colours come from the settings:
    // square 0 is dark, square 1 light.
    theme.load(QStringLiteral("Nowhere"));
    EXPECT_TRUE(theme.isPlainColors());
    EXPECT_EQ(theme.square(0, QSize(10, 10)).pixelColor(0, 0), QColor(0xa0, 0xa0, 0xa0));
    EXPECT_EQ(theme.square(1, QSize(10, 10)).pixelColor(0, 0), QColor(0xd0, 0xd0, 0xd0));

    writeTexture(SquareTheme::FallbackTheme, 0, 200);
    theme.load(QStringLiteral("Nowhere"));
    EXPECT_TRUE(theme.isPlainColors()) << "a theme needs both textures";
    writeTexture(SquareTheme::FallbackTheme, 1, 200);
    theme.load(QStringLiteral("Nowhere"));
    // The square theme takes the fallback's name, unlike the piece theme, which keeps the
    // requested one.
    EXPECT_EQ(theme.name(), SquareTheme::FallbackTheme);
    EXPECT_TRUE(SquareTheme::themes().contains(SquareTheme::FallbackTheme));

    // Only the invalid dark colour is replaced by its setting.
    theme.setPlainColors(QColor(Qt::red), QColor());
    EXPECT_TRUE(theme.isPlainColors());
    EXPECT_EQ(theme.square(1, QSize(10, 10)).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(theme.square(0, QSize(10, 10)).pixelColor(0, 0), QColor(0xa0, 0xa0, 0xa0));
    // The start of this test counts on the fallback being absent, so its textures must not stay in
    // the data folder.
    QFile::remove(SquareTheme::pixmapPath(SquareTheme::FallbackTheme, 0));
    QFile::remove(SquareTheme::pixmapPath(SquareTheme::FallbackTheme, 1));
}

TEST(SquareThemeCache, FlippingTwiceRestoresTheImages)
{
    writeTexture(QStringLiteral("Turn"), 0, 800);
    writeTexture(QStringLiteral("Turn"), 1, 800);
    SquareTheme theme;
    theme.load(QStringLiteral("Turn"));
    SquareThemeCache cache;
    cache.setTheme(&theme);
    QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    // Cuts the images, so that there is something to turn.
    cache.draw(painter, QRect(0, 0, 100, 100), 0);
    // The copy keeps its pixels when the cache replaces its own image. Blue changes from left to
    // right within the cell, so a half turn is visible.
    const QImage before = cache.image(9);
    cache.flip(true);
    EXPECT_NE(cache.image(9), before);
    EXPECT_EQ(cache.image(9), before.mirrored(true, true));
    cache.flip(false);
    EXPECT_EQ(cache.image(9), before);
    // Only the first draw rendered; the flips turned the images that were there.
    EXPECT_EQ(cache.renders(), 1);
    // A flipped cache that renders again keeps its orientation.
    cache.flip(true);
    // Cuts upright images and has to turn them again by the stored flag.
    cache.update();
    EXPECT_EQ(cache.image(9), before.mirrored(true, true));
}

TEST(PieceThemeCache, RendersAtTheDevicePixelSizeOnlyWhenItChanges)
{
    writeSheet(QStringLiteral("Ratio.png"), 600, 200);
    PieceTheme theme(QStringLiteral("Ratio"), PieceTheme::NoEffect);
    PieceThemeCache cache;
    cache.setTheme(&theme);
    EXPECT_EQ(cache.renders(), 0) << "no size is known before the first paint";

    QImage sharp(80, 80, QImage::Format_ARGB32_Premultiplied);
    // The 80 pixels now stand for 40 logical ones, so a square of 40 needs images of 80.
    sharp.setDevicePixelRatio(2);
    QImage plain(80, 80, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&sharp);
        cache.draw(painter, QRect(0, 0, 40, 40), WhiteKing);
        // A second piece at the same size costs no render, since the first draw made the whole
        // set.
        cache.draw(painter, QRect(0, 0, 40, 40), BlackKing);
    }
    EXPECT_EQ(cache.size(), 80);
    EXPECT_EQ(cache.renders(), 1);
    {
        QPainter painter(&plain);
        // The same logical square at ratio 1 needs 40 pixels, so the set is made again.
        cache.draw(painter, QRect(0, 0, 40, 40), WhiteKing);
    }
    EXPECT_EQ(cache.size(), 40);
    EXPECT_EQ(cache.renders(), 2);

    // 30 logical pixels at ratio 2 make a pixmap of 60 pixels a side, with the king filling it.
    const QPixmap pixmap = cache.pixmap(WhiteKing, 30, 2.0);
    EXPECT_EQ(pixmap.size(), QSize(60, 60));
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    EXPECT_EQ(centre(pixmap.toImage()), cellColor(4, 0));
}
