/*
 * Builds small games from SAN texts and checks how the tree numbers its nodes, moves its current
 * node and grows. Node 0 is the start position and each added move takes the next free number,
 * which is why the tests can name nodes by plain integers. Most steps depend on the current node
 * left by the step before, so their order matters. Further tests cover the node limit, what a
 * copied game keeps, and a decorator that passes a game through unchanged.
 */
#include <gtest/gtest.h>

#include "game.h"
#include "gamedecorator.h"
#include "gametestutil.h"

using namespace gametest;

namespace {

TEST(GameTree, NewGame)
{
    const Game game;
    // Without moves, node 0 is both the first and the last node, so the start and end tests hold
    // together.
    EXPECT_EQ(game.current(), 0);
    EXPECT_TRUE(game.atStart());
    EXPECT_TRUE(game.atEnd());
    EXPECT_TRUE(game.atLineEnd());
    EXPECT_EQ(game.plyCount(), 0);
    EXPECT_EQ(game.moveCount(), 0);
    EXPECT_EQ(game.lastMove(), 0);
    EXPECT_EQ(game.tag(TagResult), QStringLiteral("*"));
    EXPECT_FALSE(game.isModified());
    EXPECT_FALSE(game.hasNonstandardPosition());
    EXPECT_EQ(game.dump(), QStringLiteral("Node 0(?): \u219065535 \u219265535 \n"));
}

TEST(GameTree, AddingAndStepping)
{
    Game game = gameOf({"e4", "e5", "Nf3", "Nc6", "Bb5"});
    EXPECT_TRUE(game.isModified());
    EXPECT_EQ(game.plyCount(), 5);
    // Full moves are rounded up: five plies make three moves.
    EXPECT_EQ(game.moveCount(), 3);
    EXPECT_EQ(game.current(), 5);
    EXPECT_TRUE(game.atEnd());
    EXPECT_EQ(game.sideToMove(), Black);
    // Stepping stops at the end of the line and returns the steps really taken, 5 of the 100 asked
    // for.
    EXPECT_EQ(game.backward(100), 5);
    EXPECT_TRUE(game.atStart());
    EXPECT_EQ(game.forward(100), 5);
    EXPECT_EQ(game.position().toFen(), game.position(5).toFen());
    // An unknown node number leads to the start instead of leaving the current node as it was.
    game.goToNode(0xFFFF);
    EXPECT_EQ(game.current(), 0);
    game.goToNode(3);
    EXPECT_EQ(game.position().toFen(),
        QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"));
    game.goToNode(999);
    EXPECT_EQ(game.current(), 0);
    EXPECT_EQ(game.position(0xFFFF).toFen(), Board::p_standardBoard.toFen());
    EXPECT_EQ(game.move(999).getMove(), 0u);
    EXPECT_EQ(game.nextMove(999), Game::NoNode);
    EXPECT_EQ(game.addMove(QStringLiteral("Ke2")), Game::NoNode) << "illegal from the start position";
    EXPECT_EQ(game.addMove(QStringLiteral("xyz")), Game::NoNode);
    // Five moves plus the start node: the two refused texts have left nothing behind in the tree.
    EXPECT_EQ(game.nodeCount(), 6);
}

TEST(GameTree, Variations)
{
    Game game = gameOf({"e4", "e5", "Nf3"});
    game.goToNode(1);
    const unsigned short sicilian = game.addVariation(QStringLiteral("c5"));
    // The main line holds nodes 0 to 3, so the variation's first move gets 4 and the two moves
    // played after it get 5 and 6.
    ASSERT_EQ(sicilian, 4);
    EXPECT_EQ(game.nextMove(1), 2) << "the continuation stays";
    EXPECT_EQ(game.variations(1), QList<unsigned short> {4});
    EXPECT_EQ(game.depth(), 1);
    EXPECT_FALSE(game.isMainline());
    EXPECT_TRUE(game.atLineStart());
    play(game, {"Nf3", "d6"});
    EXPECT_EQ(game.plyCount(), 3) << "moves in a variation do not count for the main line";
    EXPECT_EQ(game.lineStart(), sicilian);
    EXPECT_FALSE(game.isMainline(6));
    EXPECT_EQ(game.depth(6), 1);
    // atLineEnd() asks about the line the current node is in, atEnd() about the main line, so they
    // differ inside a variation.
    EXPECT_TRUE(game.atLineEnd());
    EXPECT_FALSE(game.atEnd());
    // Both nodes come after node 1, but 6 is reached through its variation and 3 through its
    // continuation; only the first counts.
    EXPECT_TRUE(game.isMoveInTree(1, 6));
    EXPECT_FALSE(game.isMoveInTree(1, 3));
    EXPECT_EQ(game.findVariation(1, game.move(4)), 4);
    EXPECT_EQ(game.findVariation(1, game.move(2)), Game::NoNode) << "the continuation is no variation";

    EXPECT_TRUE(game.exitVariation());
    EXPECT_EQ(game.current(), 1);
    EXPECT_EQ(game.depth(), 0);
    // On the main line there is nothing to leave: the call returns false.
    EXPECT_FALSE(game.exitVariation());
    game.enterVariation(2);
    EXPECT_EQ(game.current(), 1) << "only first nodes of variations can be entered";
    game.enterVariation(4);
    EXPECT_EQ(game.current(), 4);
    EXPECT_EQ(game.depth(), 1);
    // Stepping back over a variation's first move also leaves the variation, so the depth has to
    // fall with it.
    game.backward(1);
    EXPECT_EQ(game.depth(), 0);
}

TEST(GameTree, AddingALineAtTheEndOfTheMainLine)
{
    Game game = gameOf({"e4", "e5", "Nf3"});
    game.goToNode(1);
    const MoveList line = movesOf(game.position(2), {"Nc3", "Nc6"});
    // Node 3 ends the main line, so the line cannot simply follow it without making the main line
    // longer. Instead the new branch hangs from node 2, starts with a copy of node 3's move and
    // carries the given moves after that copy.
    const unsigned short first = game.addVariation(3, line);
    EXPECT_EQ(game.current(), 1) << "the current node is restored";
    EXPECT_EQ(game.plyCount(), 3) << "the main line never grows this way";
    ASSERT_NE(first, Game::NoNode);
    EXPECT_EQ(game.previousMove(first), 2);
    EXPECT_EQ(game.move(first), game.move(3)) << "the variation repeats the last main-line move";
    EXPECT_EQ(game.variations(2), QList<unsigned short> {first});
    EXPECT_EQ(game.nodeToSan(game.nextMove(first)), QStringLiteral("Nc3"));
    EXPECT_EQ(game.nodeToSan(game.lastMove(first)), QStringLiteral("Nc6"));

    Game empty;
    EXPECT_EQ(empty.addVariation(MoveList()), Game::NoNode);
    // Node 0 has no move that could be repeated, so here the line does become the main line, while
    // the current node stays at 0.
    const unsigned short start = empty.addVariation(0, movesOf(Board::p_standardBoard, {"d4", "d5"}));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(empty.plyCount(), 2) << "a line on an empty game starts the main line";
    EXPECT_EQ(empty.current(), 0);

    // Off the main line no repeated move is needed: the new node is linked as the next move, not
    // as a variation.
    const unsigned short variationEnd = game.lastMove(first);
    const unsigned short extended
        = game.addVariation(variationEnd, movesOf(game.position(variationEnd), {"Bc4"}));
    EXPECT_EQ(game.previousMove(extended), variationEnd);
    EXPECT_EQ(game.nextMove(variationEnd), extended) << "a line at a variation's end extends it";
    EXPECT_EQ(game.variations(variationEnd), QList<unsigned short>());
}

// addMove in the middle of the main line replaces the rest of it: the ply count is that of
// the line the game now has, not the old count plus one.
TEST(GameTree, AddingInsideTheMainLineReplacesItsRest)
{
    Game game = gameOf({"e4", "e5", "Nf3", "Nc6"});
    game.goToNode(1);
    ASSERT_NE(game.addMove(QStringLiteral("c5")), Game::NoNode);
    EXPECT_EQ(mainLine(game), (QStringList {"e4", "c5"}));
    EXPECT_EQ(game.plyCount(), 2);
    EXPECT_EQ(game.moveCount(), 1);
    // Adding at the start replaces the whole main line, which leaves a single ply.
    game.goToNode(0);
    ASSERT_NE(game.addMove(QStringLiteral("d4")), Game::NoNode);
    EXPECT_EQ(game.plyCount(), 1);
    game.goToEnd();
    EXPECT_EQ(game.previousMoveToSan(), QStringLiteral("d4"));
}

TEST(GameTree, NodeLimit)
{
    Game game;
    // Four plies bring the knights home again, so the cycle can be repeated for as long as nodes
    // are left and stays legal.
    const QStringList cycle {"Nf3", "Nf6", "Ng1", "Ng8"};
    for (int i = 0; game.nodeCount() < Game::MaxNodes - 1; ++i)
        ASSERT_NE(game.addMove(cycle.at(i % 4)), Game::NoNode) << game.nodeCount();
    EXPECT_EQ(game.nodeCount(), 64534);
    EXPECT_FALSE(game.isFull());
    // The start node is one of the 64,534, so 64,533 plies have been played; 64,533 % 4 = 1 picks
    // "Nf6" as the legal continuation.
    const QString next = cycle.at(game.plyCount() % 4);

    Game refused = game;
    // After two full cycles node 8 has the start position again, so e4 is legal there and the
    // refusal comes from the limit alone.
    EXPECT_EQ(refused.addVariation(8, movesOf(refused.position(8), {"e4"})), Game::NoNode)
        << "64,534 + 1 reaches the limit";
    EXPECT_EQ(refused.nodeCount(), 64534);

    Game almost = game;
    almost.goToNode(almost.lastMove());
    // A single move may still take the last place, 64,534 + 1 = MaxNodes, although a line of one
    // move was refused at the same count.
    ASSERT_NE(almost.addMove(next), Game::NoNode);
    EXPECT_TRUE(almost.isFull());
    EXPECT_EQ(almost.nodeCount(), Game::MaxNodes);
    EXPECT_EQ(almost.addMove(cycle.at(almost.plyCount() % 4)), Game::NoNode);
    almost.goToNode(5);
    EXPECT_EQ(almost.addVariation(QStringLiteral("e4")), Game::NoNode);
    EXPECT_EQ(almost.createMove(QStringLiteral("e4")), Game::NoNode) << "16-bit node numbers must not wrap";
    EXPECT_EQ(almost.nodeCount(), Game::MaxNodes);

    Game few;
    for (int i = 0; i < 10; ++i)
        few.addMove(cycle.at(i % 4));
    EXPECT_FALSE(few.isFull());
}

TEST(GameTree, CopiesAreNotModified)
{
    const Game game = gameOf({"e4"});
    // The source has to be modified, or the checks below would pass even if the flag were copied
    // along.
    ASSERT_TRUE(game.isModified());
    const Game copy(game);
    EXPECT_FALSE(copy.isModified());
    Game assigned;
    assigned = game;
    EXPECT_FALSE(assigned.isModified());
    EXPECT_EQ(assigned.plyCount(), 1);
    Game moved(std::move(assigned));
    EXPECT_EQ(moved.plyCount(), 1);
}

TEST(GameDecorator, NullDecoratorShowsTheGame)
{
    NullGameDecorator decorator;
    EXPECT_EQ(decorator.game(), nullptr);
    EXPECT_FALSE(decorator.updateMove());
    const Game game = gameOf({"e4"});
    decorator.setGame(&game);
    decorator.updateGame();
    // The decorator hands back the very pointer it was given, not a copy, so the game has to
    // outlive its use here.
    EXPECT_EQ(decorator.game(), &game);
    NullGameDecorator replacement;
    // One decorator can take over from another by way of originalGame(), with no other link to the
    // game.
    replacement.setGame(decorator.originalGame());
    EXPECT_EQ(replacement.originalGame(), &game);
}

} // namespace
