/*
 * Tests what the board view lays out, paints and signals, then the material balance, the side
 * icons, and the piece sets and textures that ship with the program. Painting is checked by
 * rendering a view to an image and reading single pixels, which works because prepare gives the
 * view flat colours. Settings and the data root are shared by the whole process, so tests that
 * change them also set them back, and they call configure to make a view read new settings.
 */
#include "boardtestsupport.h"

#include <boardview.h>
#include <iconfactory.h>
#include <materialbalance.h>

#include <appenvironment.h>
#include <configuration.h>
#include <paths.h>

#include <QFileInfo>
#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using namespace boardtest;

namespace {

// Counts paint events, so that a test can tell that a call caused no repaint.
class CountingView : public BoardView
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        BoardView::paintEvent(event);
    }
};

const QString startFen = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

} // namespace

TEST(BoardView, GeometryOfA400PixelBoard)
{
    BoardView view;
    prepare(view);
    // The numbers below hold for a font of this ascent, so another font stops the test here
    // instead of failing line after line.
    ASSERT_EQ(QFontMetrics(view.font()).ascent(), 13);
    EXPECT_EQ(view.coordinateSize(), 11);
    EXPECT_EQ(view.coordinateBottomMargin(), 3);
    EXPECT_EQ(view.boardMargin(), 2);
    // Eight squares take 352 pixels. They start at x = 13, which is 11 for the coordinates and 2
    // for the margin.
    EXPECT_EQ(view.squareSize(), 44);
    EXPECT_EQ(view.squareRect(square("a8")).topLeft(), QPoint(13, 2));
    EXPECT_EQ(view.moveIndicatorSize(), 20);
    EXPECT_EQ(view.materialPieceSize(), 14);
    EXPECT_EQ(view.materialBalance().size(), 14);
    // Markers beside the bottom row for White, the top row for Black, 6 pixels from the board.
    EXPECT_EQ(view.moveIndicatorRect(White), QRect(13 + 8 * 44 - 1 + 6, 2 + 8 * 44 - 20, 20, 20));
    // Both markers start at x = 370. White's, at y = 334, ends with the board at 354; Black's
    // starts with it at 2.
    EXPECT_EQ(view.moveIndicatorRect(Black), QRect(13 + 8 * 44 - 1 + 6, 2, 20, 20));

    apptest::setSetting(Configuration::boardShowCoordinates, false);
    view.configure();
    // The view keeps what configure has read, so the setting can go back before the checks.
    apptest::resetSettings();
    EXPECT_EQ(view.coordinateSize(), 0);
    EXPECT_EQ(view.coordinateBottomMargin(), 0);
    EXPECT_EQ(view.squareRect(square("a8")).topLeft(), QPoint(2, 2));

    // A widget below 160 pixels keeps its last layout.
    view.resize(150, 400);
    QApplication::processEvents();
    EXPECT_EQ(view.squareRect(square("a8")).topLeft(), QPoint(2, 2));
    EXPECT_EQ(view.minimumSizeHint(), QSize(160, 160));

    view.setSquareSize(30);
    // 242 is eight squares of 30 plus 2. The width adds 80 / 3 = 26 in whole numbers and comes to
    // 268.
    EXPECT_EQ(view.minimumSize(), QSize(242 + (4 * 20) / 3, 242));
}

TEST(BoardView, SquareAtInvertsSquareRectInBothOrientations)
{
    BoardView view;
    prepare(view, QSize(380, 350));
    QWidget parent;
    // This board has a parent and is never shown, so it has had no layout.
    EXPECT_EQ(BoardView(&parent).squareAt(QPoint(10, 10)), NoSquare) << "no square before the first layout";
    for (bool flipped : {false, true}) {
        view.setFlipped(flipped);
        for (Square square = 0; square < 64; ++square) {
            const QRect rect = view.squareRect(square);
            // The corners are tried because an error of one pixel shows there; the bottomRight of
            // a QRect still lies inside it.
            for (const QPoint point : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight(), rect.center()})
                ASSERT_EQ(view.squareAt(point), square) << int(square) << (flipped ? " flipped" : "");
        }
        // a1 and h8 are opposite corners, so their union is the whole board, flipped or not.
        const QRect board = view.squareRect(0).united(view.squareRect(63));
        // One pixel beyond each of the four sides.
        for (const QPoint outside : {board.topLeft() - QPoint(1, 0), board.topLeft() - QPoint(0, 1),
                 board.bottomRight() + QPoint(1, 0), board.bottomRight() + QPoint(0, 1)})
            EXPECT_EQ(view.squareAt(outside), NoSquare);
    }
    // Flipped, a1 is the top-right square and h8 the bottom-left one.
    ASSERT_TRUE(view.isFlipped());
    const QRect a1 = view.squareRect(square("a1"));
    const QRect h8 = view.squareRect(square("h8"));
    EXPECT_EQ(a1.top(), view.boardMargin());
    EXPECT_EQ(a1.left(), h8.left() + 7 * view.squareSize());
    EXPECT_EQ(h8.top(), a1.top() + 7 * view.squareSize());
}

TEST(BoardView, SamePositionNeitherRepaintsNorSignals)
{
    CountingView view;
    prepare(view);
    QSignalSpy changed(&view, &BoardView::positionChanged);
    const Board start(startFen);
    view.setBoard(start);
    ASSERT_EQ(changed.count(), 1);
    // Waits until the paint asked for by setBoard has happened; otherwise it would come later and
    // look like an unwanted repaint.
    QTest::qWait(20);
    const int paints = view.paints;

    view.setBoard(start);
    view.updateBoard(start);
    QTest::qWait(20);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(view.paints, paints);

    Board later = start;
    // The pieces stay the same: a new move number alone already counts as another position.
    later.moveNumber = 5;
    view.setBoard(later);
    EXPECT_EQ(changed.count(), 2);
    QTest::qWait(20);
    EXPECT_GT(view.paints, paints);

    QSignalSpy flipped(&view, &BoardView::flipped);
    view.setFlipped(false);
    view.setFlipped(true);
    view.setFlipped(true);
    view.flip();
    // Of the four calls only the second and the last change anything; the first and the third ask
    // for the orientation already shown.
    EXPECT_EQ(flipped.count(), 2);
    EXPECT_FALSE(view.isFlipped());
}

TEST(BoardView, BlindModesHidePiecesButNotMarks)
{
    BoardView view;
    prepare(view);
    view.setBoard(Board(startFen));
    view.setHighlighedSquare(square("e1"));
    // A colour of 0 means that no piece may show on that square.
    const struct
    {
        BlindFoldMode mode;
        QRgb e2;
        QRgb e1;
    } cases[] = {{ShowAllPieces, WhitePieceColor, WhitePieceColor}, {ShowPawnsOnly, WhitePieceColor, 0},
        {ShowNoPieces, 0, 0}};
    for (const auto &c : cases) {
        view.setBlindFoldMode(c.mode);
        const QImage image = paint(view);
        EXPECT_EQ(pixelAt(image, centre(view, square("e2"))), c.e2 ? c.e2 : LightSquareColor) << int(c.mode);
        const QRgb e1 = pixelAt(image, centre(view, square("e1")));
        if (c.e1) {
            EXPECT_EQ(e1, c.e1) << int(c.mode);
        } else {
            // The highlight stays: yellow at alpha 64 over the light square.
            EXPECT_NE(e1, LightSquareColor) << int(c.mode);
            // The plain squares are grey, with red equal to blue, so a clear lead of red over blue
            // shows the yellow tint.
            EXPECT_GT(qRed(e1), qBlue(e1) + 40) << int(c.mode);
        }
    }
}

TEST(BoardView, RendersTheSameBoardAtRatioTwo)
{
    BoardView view;
    prepare(view);
    view.setBoard(Board(startFen));
    const QImage sharp = paint(view, 2.0);
    // The themes cut their images in device pixels: 88 here for squares of 44.
    EXPECT_EQ(view.pieceTheme().size(), 2 * view.squareSize());
    EXPECT_EQ(view.squareTheme().size(), 2 * view.squareSize());
    EXPECT_EQ(pixelAt(sharp, centre(view, square("d8")), 2.0), BlackPieceColor);
    EXPECT_EQ(pixelAt(sharp, centre(view, square("e4")), 2.0), LightSquareColor);
    // A second paint at the same ratio must use the images it has, so the counters may not move.
    const int renders = view.pieceTheme().renders() + view.squareTheme().renders();
    paint(view, 2.0);
    EXPECT_EQ(view.pieceTheme().renders() + view.squareTheme().renders(), renders);
    // Back on a ratio-1 screen the images are cut again at the next paint.
    paint(view, 1.0);
    EXPECT_EQ(view.pieceTheme().size(), view.squareSize());
}

TEST(BoardView, MaterialColumnsMeetBesideTheMiddle)
{
    BoardView view;
    prepare(view);
    // White has a queen for Black's rook and knight.
    view.setBoard(Board(QStringLiteral("1nr1k3/8/8/8/8/8/8/3QK3 w - - 0 1")));
    const MaterialBalance &balance = view.materialBalance();
    EXPECT_EQ(balance.capturedPieces(White), QList<Piece>({WhiteQueen}));
    EXPECT_EQ(balance.capturedPieces(Black), QList<Piece>({BlackRook, BlackKnight}));
    const QImage image = paint(view);
    // Pieces here are 14 pixels wide and high, so 7 is the middle of the first one and 21 the
    // middle of the second.
    const int x = view.moveIndicatorRect(White).left() + 7;
    // Four rows of 44 below the margin of 2 give y = 178. Black's two pieces are read at 171 and
    // 157, White's single one at 185, and 199 must be free.
    const int middle = view.squareRect(square("a4")).top();
    // Black's column ends at the middle, White's starts there.
    EXPECT_EQ(image.pixel(x, middle - 7), BlackPieceColor);
    EXPECT_EQ(image.pixel(x, middle - 21), BlackPieceColor);
    EXPECT_EQ(image.pixel(x, middle + 7), WhitePieceColor);
    EXPECT_NE(image.pixel(x, middle + 21), WhitePieceColor);
    // The middle line is the same in both orientations, so x and middle stay valid.
    view.setFlipped(true);
    const QImage flipped = paint(view);
    EXPECT_EQ(flipped.pixel(x, middle - 7), WhitePieceColor) << "White's surplus on top when flipped";
}

TEST(BoardView, SettingsReachThePaintingWhenConfigured)
{
    BoardView view;
    prepare(view);
    // White has a rook and a pawn more; d4 is a dark square, e2 and e4 light ones.
    view.setBoard(Board(QStringLiteral("4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1")));
    view.setHighlighedSquare(square("d4"));
    const QRect e4 = view.squareRect(square("e4"));
    // The frame runs along the edges of the squares, so the leftmost pixel of e4, halfway down,
    // shows it.
    const QPoint e4Edge(e4.left(), e4.center().y());
    const QPoint whiteColumn(view.moveIndicatorRect(White).left() + 7, view.squareRect(square("a4")).top() + 7);
    const QPoint d4 = view.squareRect(square("d4")).topLeft() + QPoint(3, 3);
    const auto blue = [](QRgb pixel) { return qBlue(pixel) > qRed(pixel) + 40; };
    // Each row gives settings, a pixel they act on, and what it must look like before and after.
    // The check before shows that the pixel did not have the new look already.
    const struct
    {
        QList<std::pair<int, QVariant>> settings;
        QPoint point;
        std::function<bool(QRgb)> before;
        std::function<bool(QRgb)> after;
    } cases[] = {
        {{{Configuration::boardShowFrame, true}}, e4Edge, [](QRgb p) { return p == LightSquareColor; },
            [](QRgb p) { return p == 0xff000000; }},
        {{{Configuration::boardShowFrame, true}, {Configuration::boardFrameColor, QStringLiteral("#00ff00")}}, e4Edge,
            [](QRgb p) { return p == LightSquareColor; }, [](QRgb p) { return p == 0xff00ff00; }},
        {{{Configuration::boardMaterialBalance, false}}, whiteColumn, [](QRgb p) { return p == WhitePieceColor; },
            [](QRgb p) { return p != WhitePieceColor; }},
        {{{Configuration::boardBlindMode, 2}}, view.squareRect(square("e2")).center(),
            [](QRgb p) { return p == WhitePieceColor; }, [](QRgb p) { return p == LightSquareColor; }},
        {{{Configuration::boardHighlightColor, QStringLiteral("#0000ff")}}, d4, [&](QRgb p) { return !blue(p); },
            blue},
    };
    for (const auto &c : cases) {
        const QRgb before = pixelAt(paint(view), c.point);
        EXPECT_TRUE(c.before(before)) << std::hex << before;
        for (const auto &[key, value] : c.settings)
            apptest::setSetting(key, value);
        view.configure();
        const QRgb after = pixelAt(paint(view), c.point);
        EXPECT_TRUE(c.after(after)) << std::hex << after << " for key " << std::dec << c.settings.first().first;
        // Back to the defaults for the next row, whose own check before expects them.
        apptest::resetSettings();
        view.configure();
    }

    // Without a texture the shared square theme paints the two square colours of the settings.
    apptest::setSetting(Configuration::boardBoardTheme, QString());
    apptest::setSetting(Configuration::boardLightColor, QStringLiteral("#112233"));
    apptest::setSetting(Configuration::boardDarkColor, QStringLiteral("#445566"));
    // The shared theme reads the settings in this call, so they have to be set before it.
    SquareTheme::defaultTheme()->restoreConfiguration();
    view.setSquareTheme(nullptr);
    view.configure();
    const QImage plain = paint(view);
    EXPECT_EQ(pixelAt(plain, e4.center()), 0xff112233);
    EXPECT_EQ(pixelAt(plain, view.squareRect(square("a3")).center()), 0xff445566);
    apptest::resetSettings();
    // The shared theme outlives this test and would otherwise carry the two colours into later
    // ones.
    SquareTheme::defaultTheme()->restoreConfiguration();
}

TEST(MaterialBalance, SurplusPiecesByKind)
{
    // Equal sides leave nothing over. Extra pieces are listed one by one, so three knights give
    // three entries; in the third row both sides have a surplus, and in the last a king without an
    // opponent counts as one.
    const struct
    {
        const char *fen;
        QList<Piece> surplus;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {}},
        {"4k3/8/8/8/8/8/8/NNN1K3 w - - 0 1", {WhiteKnight, WhiteKnight, WhiteKnight}},
        {"4k3/pp6/8/8/8/8/8/R3K3 w - - 0 1", {WhiteRook, BlackPawn, BlackPawn}},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", {WhiteKing}},
    };
    for (const auto &c : cases) {
        MaterialBalance balance;
        Board board;
        ASSERT_TRUE(board.fromFen(QString::fromLatin1(c.fen)));
        balance.setPosition(board);
        EXPECT_EQ(balance.surplus(), c.surplus) << c.fen;
    }
    MaterialBalance balance;
    balance.setSize(14);
    balance.setPosition(Board(QStringLiteral("4k3/pp6/8/8/8/8/8/R3K3 w - - 0 1")));
    EXPECT_EQ(balance.piecesSize(White), QSize(14, 14));
    // The pieces stand in one column: two pawns of 14 make a height of 28.
    EXPECT_EQ(balance.piecesSize(Black), QSize(14, 28));
}

TEST(IconFactory, SideIcons)
{
    const QImage white = IconFactory::whiteColor(16).toImage();
    const QImage black = IconFactory::blackColor(16).toImage();
    EXPECT_EQ(white.size(), QSize(16, 16));
    EXPECT_EQ(QColor(white.pixel(8, 8)), QColor(Qt::white));
    EXPECT_EQ(QColor(black.pixel(8, 8)), QColor(Qt::black));
    // A size of -1 is replaced by half the height of the application font.
    EXPECT_EQ(IconFactory::validSize(-1), QFontMetrics(QApplication::font()).height() / 2);
}

TEST(ShippedThemes, EverySetLoadsInEachEffectAndEveryTextureInBothColours)
{
    const QString saved = Paths::dataRoot();
    Paths::setDataRoot(apptest::shippedDataRoot());
    const QStringList sets = {QStringLiteral("Alpha"), QStringLiteral("Free Serif"),
        QStringLiteral("Leipzig"), QStringLiteral("Merida")};
    EXPECT_EQ(PieceTheme::themes(), sets);
    const struct
    {
        PieceTheme::Effect effect;
        const char *folder;
    } effects[]
        = {{PieceTheme::NoEffect, ""}, {PieceTheme::Outline, "/outline"}, {PieceTheme::Shadow, "/shadow"}};
    for (const QString &name : sets) {
        for (const auto &e : effects) {
            // Each effect has a sheet of its own: none falls back to the plain Alpha sheet.
            EXPECT_TRUE(QFileInfo::exists(
                QStringLiteral("%1/themes%2/%3.png").arg(Paths::dataRoot(), QLatin1String(e.folder), name)))
                << qPrintable(name) << e.folder;
            PieceTheme theme(name, e.effect);
            // Another name than the one asked for would mean that a different set was loaded.
            ASSERT_EQ(theme.name(), name) << int(e.effect);
            // A white king: a white body with black lines; a black king mostly black.
            const QImage white = theme.piece(WhiteKing, QSize(64, 64));
            const QImage black = theme.piece(BlackKing, QSize(64, 64));
            int whitePixels = 0;
            int blackPixels = 0;
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 64; ++x) {
                    // Each comparison adds 0 or 1. Only fully opaque pixels count, so soft edges
                    // and the transparent surroundings add nothing.
                    whitePixels += qAlpha(white.pixel(x, y)) == 255 && qGray(white.pixel(x, y)) > 200;
                    blackPixels += qAlpha(black.pixel(x, y)) == 255 && qGray(black.pixel(x, y)) < 50;
                }
            }
            // Some sets draw much of a white piece in black lines.
            EXPECT_GT(whitePixels, 300) << qPrintable(name) << e.folder;
            // Of the 4096 pixels, 600 are about 15 percent, and the 300 for white about 7.
            EXPECT_GT(blackPixels, 600) << qPrintable(name) << e.folder;
            EXPECT_EQ(qAlpha(white.pixel(1, 1)), 0) << "transparent around the piece";
        }
    }
    const QStringList textures = {QStringLiteral("Dark wood"), QStringLiteral("Green marble"),
        QStringLiteral("Light wood"), QStringLiteral("Maple walnut"), QStringLiteral("Marble")};
    EXPECT_EQ(SquareTheme::themes(), textures);
    for (const QString &name : textures) {
        SquareTheme board;
        board.load(name);
        EXPECT_EQ(board.name(), name);
        const auto meanGrey = [](const QImage &square) {
            qint64 sum = 0;
            for (int y = 0; y < square.height(); ++y)
                for (int x = 0; x < square.width(); ++x)
                    sum += qGray(square.pixel(x, y));
            return sum / (square.width() * square.height());
        };
        // Index 1 must be clearly the lighter square: a mean of 150 against 105 passes, 150
        // against 110 does not.
        EXPECT_GT(meanGrey(board.square(1, QSize(80, 80))), meanGrey(board.square(0, QSize(80, 80))) + 40)
            << qPrintable(name);
    }
    Paths::setDataRoot(saved);
}
