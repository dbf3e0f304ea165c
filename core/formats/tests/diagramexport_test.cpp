/*
 * Checks diagrams from the single image up to the pages that show them. The first tests measure
 * and sample images drawn from a position; the later ones run games through the HTML and print
 * writers and look for exact pieces of markup, image names and files. The writers number the
 * diagrams of a page from 1, and both the image links and the image files follow that numbering.
 * Settings and opening data are shared beyond a single test, so the tests that need them set,
 * restore or load them themselves.
 */
#include "diagramcreator.h"
#include "formathtmldiagrams.h"
#include "gamesource.h"
#include "printers.h"
#include "writer_support.h"

#include <configuration.h>
#include <ecoclassification.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using writertest::gameFromMoves;

namespace {

QString readDiagramText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const QString startFen = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

} // namespace

// The board is 8 * 30 + 2 * 2 = 244 pixels high. The width adds the side-to-move indicator and a
// gap of half its size: 244 + 14 + 7 = 265. Coordinates add another 14 in both directions, giving
// 279 by 258. A margin of 5 adds 10 to the height but leaves the width at 265.
TEST(Diagram, SizeFollowsSquareBorderAndCoordinates)
{
    DiagramCreator creator(DiagramCreator::PlainBoard);
    creator.setSquareSize(30);
    creator.setBorderWidth(2);
    creator.setMargin(0);
    creator.setCoordinates(false);
    EXPECT_EQ(creator.indicatorSize(), 14);
    EXPECT_EQ(creator.create(startFen).size(), QSize(265, 244));
    creator.setCoordinates(true);
    EXPECT_EQ(creator.create(startFen).size(), QSize(279, 258));
    // Square 0 starts after the border and the strip that holds the coordinates.
    EXPECT_EQ(creator.squareRect(0).left(), 2 + 14);
    creator.setMargin(5);
    creator.setCoordinates(false);
    EXPECT_EQ(creator.create(startFen).size(), QSize(265, 254));
    // The id has counted the three images created above.
    EXPECT_EQ(creator.id(), 3);
}

TEST(Diagram, AdjustedSizeFollowsTheSetting)
{
    DiagramCreator creator(DiagramCreator::PlainBoard);
    // Settings 0 to 4 scale the base size of 30 by 1/2, 3/4, 1, 3/2 and 2. The fraction is
    // dropped, so 22.5 becomes 22, and the unknown setting 7 leaves the size as it is.
    const struct
    {
        int setting;
        int size;
    } cases[] = {{0, 15}, {1, 22}, {2, 30}, {3, 45}, {4, 60}, {7, 30}};
    for (const auto &c : cases) {
        writertest::setSetting(Configuration::exportDiagramSize, c.setting);
        creator.setAdjustedSquareSize(30);
        EXPECT_EQ(creator.squareSize(), c.size) << c.setting;
    }
    // Puts the settings back, so that the last size tried here does not reach other tests.
    writertest::resetSettings();
}

TEST(Diagram, SideToMoveSquareAndClipboardSize)
{
    DiagramCreator creator(DiagramCreator::PlainBoard);
    creator.setSquareSize(30);
    creator.setBorderWidth(2);
    creator.setMargin(0);
    creator.setCoordinates(false);
    const int i = creator.indicatorSize();
    QImage white = creator.create(startFen);
    // Both points aim at the middle of an indicator in a right-hand corner. With i = 14 and an
    // image of 265 by 244, this one is (257, 236). The indicator is at the bottom when White is to
    // move and at the top when Black is.
    const QPoint bottomRight(white.width() - 1 - i / 2, white.height() - 1 - i / 2);
    const QPoint topRight(white.width() - 1 - i / 2, i / 2);
    EXPECT_EQ(QColor(white.pixel(bottomRight)), QColor(Qt::white));
    QImage black = creator.create(QStringLiteral("8/8/8/8/8/8/8/K6k b - - 0 1"));
    EXPECT_EQ(QColor(black.pixel(topRight)), QColor(Qt::black));
    // With Black to move the lower corner shows only the white background.
    EXPECT_EQ(QColor(black.pixel(bottomRight)), QColor(Qt::white));
    // A piece leaves dark pixels inside its square.
    const QRect e1 = creator.squareRect(4);
    int dark = 0;
    // The right and bottom of a QRect still belong to it, hence <= in both loops.
    for (int x = e1.left(); x <= e1.right(); ++x)
        for (int y = e1.top(); y <= e1.bottom(); ++y)
            dark += qGray(white.pixel(x, y)) < 64;
    EXPECT_GT(dark, 20);

    Board board;
    board.fromFen(startFen);
    const QImage clip = DiagramCreator::toClipboard(board, BoardHighlights());
    // 75-pixel squares, border 1, no coordinates: 600 + 2 + I + I / 2 with I = 27.
    EXPECT_EQ(clip.size(), QSize(600 + 2 + 27 + 13, 602));
}

// A diagram can come from two sources: a coloured square in a comment, or a [diagram] marker. Each
// comment here supplies one of them, so two images are expected, numbered in move order.
TEST(HtmlExport, HighlightsAndMarkersMakeDiagrams)
{
    Game game = gameFromMoves({QStringLiteral("e4"), QStringLiteral("e5"), QStringLiteral("Nf3")});
    game.setComment(1, QStringLiteral("[%csl Ge4]"));
    game.setComment(2, QStringLiteral("Before [diagram] after"));
    FormatHtmlExport writer;
    writer.setImagePrefix(QStringLiteral("page"));
    const QString html = writer.saveGame(game);
    ASSERT_EQ(writer.diagrams().size(), 2);
    EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"diagrams/page-diagram1.png\">")));
    // The marker splits its comment in two. The text before it closes its own block, the image
    // stands in a table, and the text after it opens a new block.
    EXPECT_TRUE(html.contains(
        QStringLiteral("<blockquote><span class=\"comment\">Before</span></blockquote><p>\n"
                       "<table><tr><td class=\"diagram\"><img src=\"diagrams/page-diagram2.png\">"
                       "</td></tr></table>\n<blockquote><span class=\"comment\">after</span>")))
        << html.toStdString();
    // The coloured square is drawn, its command is not shown.
    EXPECT_FALSE(html.contains(QStringLiteral("csl")));
    // Figurine export notation becomes Unicode symbols in HTML with diagrams.
    EXPECT_EQ(writer.pieceFormat(), UnicodeFormat);
}

// The game has no diagram marker; its set-up position alone brings the image. The missing Black
// tag appears as "?" in the heading.
TEST(HtmlExport, SetUpGamesStartWithADiagramAndTextsAreEscaped)
{
    Game game;
    Board board;
    board.fromFen(QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
    // The position has to be set before the move is added, since the move is played from it.
    game.setStartingBoard(board);
    game.addMove(QStringLiteral("e4"));
    game.setTag(TagWhite, QStringLiteral("<b>Bold</b>"));
    game.setTag(TagEvent, QStringLiteral("A & B"));
    FormatHtmlExport writer;
    const QString html = writer.saveGame(game);
    EXPECT_TRUE(html.contains(QStringLiteral("<h3>&lt;b&gt;Bold&lt;/b&gt; - ?</h3>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("A &amp; B")));
    EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"diagrams/diagram1.png\"><br>\n")));
}

// The heading names the opening the classification finds, not a tag of the game.
TEST(HtmlExport, TheHeadingNamesTheClassifiedOpening)
{
    // The opening data may already be loaded by another test in the same run, so it is loaded only
    // if needed.
    ASSERT_TRUE(Game::isEcoLoaded() || Game::loadEcoFile(QLatin1String(EcoClassification::ResourcePath)));
    Game game = gameFromMoves({QStringLiteral("e4"), QStringLiteral("c5"), QStringLiteral("Nf3"), QStringLiteral("d6")});
    // A decoy: if the heading took its text from the tag, this name would turn up in the page.
    game.setTag(QStringLiteral("Opening"), QStringLiteral("Not this one"));
    const QString name = game.openingName();
    // With an empty name the check of the printed page below would look for a bare "<br>" and
    // prove nothing.
    ASSERT_FALSE(name.isEmpty());
    FormatHtmlExport exported;
    const QString page = exported.saveGame(game);
    EXPECT_TRUE(page.contains(QStringLiteral("<br><i>%1</i></h4>").arg(FormatHtml::escape(name)))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("Not this one")));
    FormatPrint printed;
    EXPECT_TRUE(printed.saveGame(game).contains(FormatHtml::escape(name) + QStringLiteral("<br>")));
}

// Pages saved side by side share one "diagrams" folder. Each image name therefore starts with the
// page's file name, with a space turned into an underscore, so the second export adds its image
// without replacing the first.
TEST(HtmlExport, ExportsKeepTheirOwnImagesAndReportFailures)
{
    QTemporaryDir dir;
    Game game = gameFromMoves({QStringLiteral("d4")});
    game.setComment(1, QStringLiteral("[diagram]"));
    MemoryGameSource source(QStringLiteral("db"), {game});
    FormatHtmlExport first;
    ASSERT_TRUE(first.exportGames(source, dir.filePath(QStringLiteral("one.html")), QStringLiteral("x")));
    FormatHtmlExport second;
    ASSERT_TRUE(
        second.exportGames(source, dir.filePath(QStringLiteral("two pages.html")), QStringLiteral("x")));
    const QStringList images = QDir(dir.filePath(QStringLiteral("diagrams"))).entryList(QDir::Files);
    // One game with one marker gives one image per export. Equal names would leave a single file
    // here.
    EXPECT_EQ(images.size(), 2) << images.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(images.contains(QStringLiteral("one-diagram1.png")));
    EXPECT_TRUE(readDiagramText(dir.filePath(QStringLiteral("two pages.html")))
                    .contains(QStringLiteral("diagrams/two_pages-")));

    // No diagrams, no folder.
    QTemporaryDir plain;
    FormatHtmlExport none;
    MemoryGameSource simple(QStringLiteral("db"), {gameFromMoves({QStringLiteral("e4")})});
    ASSERT_TRUE(none.exportGames(simple, plain.filePath(QStringLiteral("p.html")), QStringLiteral("x")));
    EXPECT_FALSE(QFileInfo::exists(plain.filePath(QStringLiteral("diagrams"))));

    // An image that cannot be written fails the export and keeps the old page.
    QTemporaryDir blocked;
    // A plain file named "diagrams" stands where the folder should go, so the images have nowhere
    // to be written.
    QFile stub(blocked.filePath(QStringLiteral("diagrams")));
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.close();
    QFile old(blocked.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old page");
    old.close();
    FormatHtmlExport failing;
    EXPECT_FALSE(
        failing.exportGames(source, blocked.filePath(QStringLiteral("page.html")), QStringLiteral("x")));
    EXPECT_FALSE(failing.errorString().isEmpty());
    // The old text is still there, so the failed export did not write over the page.
    EXPECT_EQ(readDiagramText(blocked.filePath(QStringLiteral("page.html"))), QStringLiteral("old page"));
}

TEST(HtmlExport, DeepVariationsCloseTheirBlocks)
{
    FormatHtmlExport writer;
    Game game = gameFromMoves({QStringLiteral("e4"), QStringLiteral("e5")});
    game.goToStart();
    // Added at the start of the game, d4 becomes an alternative to e4 and is written as a block of
    // its own.
    game.addVariation(QStringLiteral("d4"));
    const QString html = writer.saveGame(game);
    // Equal counts show that the block opened for the variation is closed again, and only once.
    EXPECT_EQ(html.count(QStringLiteral("<blockquote>")), 1);
    EXPECT_EQ(html.count(QStringLiteral("</blockquote>\n")), 1);
}

// The image is drawn larger than it is shown, and the tag gives its width and height divided by 8
// and rounded. The link has no folder, because the image is looked up by this name among the
// document's resources when printing.
TEST(PrintFormat, DiagramsAreDeclaredAtAnEighthOfTheirSize)
{
    FormatPrint writer;
    Game game = gameFromMoves({QStringLiteral("e4")});
    game.setComment(1, QStringLiteral("[diagram]"));
    const QString html = writer.saveGame(game);
    ASSERT_EQ(writer.diagrams().size(), 1);
    const QImage image = writer.diagrams().first();
    EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"diagram1.png\" width=\"%1\" height=\"%2\">")
                                  .arg(qRound(image.width() / 8.0))
                                  .arg(qRound(image.height() / 8.0))));
    // In grey scale the colour of comments turns to black.
    writer.setGrayScale(true);
    EXPECT_EQ(writer.color(FormatHtml::CommentColor), QStringLiteral("#000000"));
}

// Escaping twice would turn "&" into "&amp;amp;" and "<" into "&amp;lt;". The last two checks look
// for exactly these traces, which the checks for the right text could miss if a value appears in
// more than one place.
TEST(PrintFormat, HeaderTextsAreEscapedOnce)
{
    FormatPrint writer;
    Game game = gameFromMoves({QStringLiteral("e4")});
    game.setTag(TagWhite, QStringLiteral("Smith & Sons"));
    game.setTag(TagEvent, QStringLiteral("<Open>"));
    const QString html = writer.saveGame(game);
    EXPECT_TRUE(html.contains(QStringLiteral("<span class=\"header\">Smith &amp; Sons</span>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;Open&gt;"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("&amp;amp;")));
    EXPECT_FALSE(html.contains(QStringLiteral("&amp;lt;")));
}
