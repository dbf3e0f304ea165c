/*
 * Takes text as a user might copy it from a book or a web page, turns it into PGN with
 * PgnPreparser and reads that with PgnImport, then checks the resulting tags, moves, comments and
 * variations.
 */
#include "pgnimport.h"
#include "pgnpreparser.h"
#include "printers.h"

#include <gtest/gtest.h>

namespace {

// The clipboard's path: the preparser's PGN goes to the reader as one game.
Game paste(const QString &text)
{
    PgnImport importer;
    importer.setVerbose(false);
    Game game;
    // A failed parse is recorded but does not stop here, so the caller still gets the game as far
    // as it was filled.
    EXPECT_TRUE(importer.parseGame(&game, PgnPreparser(text).parsed())) << text.toStdString();
    return game;
}

QStringList mainLine(const Game &game)
{
    QStringList moves;
    // Node 0 is the start position, and noNode follows the last move.
    for (quint16 node = game.nextMove(0); node != PgnImport::noNode; node = game.nextMove(node))
        moves << game.nodeToSan(node);
    return moves;
}

} // namespace

TEST(PastedText, BookStyleGameBecomesAGame)
{
    const Game game
        = paste(QStringLiteral("GM Arden, Paul (2450) – Brook, Lena (2390)\nWijk aan Zee NED\n1999.05.01\n\n"
                               "1. e4! e5 2. Nf3 (2. Bc4 Nf6 3. d3) Nc6 a natural developing move "
                               "3. Bb5 a6 ±\n4. Ba4 Nf6 5. 0-0 1–0"));
    // The title "GM" is dropped, while the rating stays in the name without its parentheses and
    // also fills the Elo tag.
    EXPECT_EQ(game.tag(TagWhite), QStringLiteral("Arden, Paul 2450"));
    EXPECT_EQ(game.tag(TagBlack), QStringLiteral("Brook, Lena 2390"));
    EXPECT_EQ(game.tag(TagWhiteElo), QStringLiteral("2450"));
    EXPECT_EQ(game.tag(TagSite), QStringLiteral("Wijk aan Zee NED"));
    EXPECT_EQ(game.tag(TagDate), QStringLiteral("1999.05.01"));
    // Castling typed with zeros, 0-0, comes out as O-O.
    EXPECT_EQ(mainLine(game).join(QLatin1Char(' ')), QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O"));
    // Three steps from the start: e4, e5, Nf3. The variation 2. Bc4 branches from the node before
    // Nf3.
    const quint16 nf3 = game.nextMove(game.nextMove(game.nextMove(0)));
    ASSERT_EQ(game.variationCount(game.previousMove(nf3)), 1);
    EXPECT_EQ(game.comment(game.nextMove(nf3)), QStringLiteral("a natural developing move"));
    EXPECT_TRUE(game.nags(game.nextMove(0)).contains(Nag(1)));
}

TEST(PastedText, HtmlFragmentBecomesAGame)
{
    const Game game = paste(QStringLiteral(
        "<html><body>\n<h1>Game</h1><p><b>1.e4</b> c5 <i>2.Nf3</i> d6 3.d4 cxd4 4.Nxd4 Nf6 5.Nc3 a6</p>"
        "<script>track();</script></body></html>"));
    EXPECT_EQ(game.plyCount(), 10);
    // Neither the heading nor the script's text may end up as a comment at the start.
    EXPECT_TRUE(game.comment(0).isEmpty());
}
