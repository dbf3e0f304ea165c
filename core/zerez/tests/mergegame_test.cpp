/*
 * Checks how one game is folded into another: positions both games share are matched, moves only
 * the source has are added to the main line or as variations, comments are united, and an argument
 * decides whose current move the result keeps. A test either calls the static merge or appends to
 * a merger, which also tells whether a common position was found and whether the node limit was
 * hit. Node 0 is the starting position, main-line nodes carry their ply number and variations
 * added later get the numbers after them, so fixed node numbers can be expected.
 */
#include <gtest/gtest.h>

#include "gametestutil.h"
#include "mergegame.h"

using namespace gametest;

namespace {

// Takes the game by value, so the caller's game stays as it was. Black is the same everywhere, so
// two such headers differ only through White, and that difference is what gets the source named in
// a comment.
Game withHeader(Game game, const QString &white)
{
    game.setTag(TagWhite, white);
    game.setTag(TagBlack, QStringLiteral("Roe, Sam"));
    return game;
}

// Both arguments hold the same moves, so no node may be added. The result still counts as
// modified.
TEST(MergeGame, IntoACopyOfItself)
{
    Game game = gameOf(ruyLopez);
    game.setComment(2, QStringLiteral("open game"));
    game.addNag(5, Nag(1));
    game.goToNode(6);
    const int nodes = game.nodeCount();
    const Game merged = MergeGame::merge(Game(game), game, MergeGame::SourceCurrentMove);
    EXPECT_EQ(merged.nodeCount(), nodes);
    EXPECT_EQ(merged.comment(2), QStringLiteral("open game"));
    EXPECT_EQ(merged.nags(5).toPgn(), QStringLiteral(" $1"));
    EXPECT_EQ(merged.current(), 6);
    EXPECT_TRUE(merged.isModified());
}

TEST(MergeGame, ContinuedGameExtendsTheMainLine)
{
    const Game target = withHeader(gameOf({"e4", "e5", "Nf3"}), QStringLiteral("Doe, Jane"));
    Game source = withHeader(gameOf(ruyLopez.mid(0, 6)), QStringLiteral("Poe, Ed"));
    source.setComment(5, QStringLiteral("the Spanish"));
    MergeGame merger(target);
    // No result is set on the target, unlike in the next test, so its main line may grow.
    EXPECT_TRUE(merger.append(source, MergeGame::KeepCurrentMove));
    const Game merged = merger.game();
    EXPECT_EQ(mainLine(merged), ruyLopez.mid(0, 6));
    EXPECT_EQ(merged.plyCount(), 6);
    EXPECT_EQ(merged.comment(5), QStringLiteral("the Spanish"));
    EXPECT_EQ(merged.comment(6), source.tags().header()) << "the added line names its source";
    EXPECT_EQ(merged.current(), 3);
    EXPECT_FALSE(merger.nodeLimitReached());

    const Game same = MergeGame::merge(withHeader(gameOf({"e4", "e5", "Nf3"}), QStringLiteral("Poe, Ed")),
        source, MergeGame::SourceCurrentMove);
    EXPECT_TRUE(same.comment(6).isEmpty()) << "same header: no source comment";
    EXPECT_EQ(same.current(), 6) << "the counterpart of the source's current node";
}

// After a decided result the main line must stay at three plies. A variation stands in place of a
// move, so the longer source has to branch at node 2 and repeat Nf3 before its own moves follow.
TEST(MergeGame, FinishedGameKeepsItsMainLine)
{
    Game target = withHeader(gameOf({"e4", "e5", "Nf3"}), QStringLiteral("Doe, Jane"));
    target.setResult(WhiteWins);
    const Game source = gameOf(ruyLopez.mid(0, 6));
    const Game merged = MergeGame::merge(target, source, MergeGame::KeepCurrentMove);
    EXPECT_EQ(merged.plyCount(), 3);
    EXPECT_EQ(mainLine(merged), (QStringList {"e4", "e5", "Nf3"}));
    ASSERT_EQ(merged.variations(2).size(), 1);
    const unsigned short repeat = merged.variations(2).first();
    EXPECT_EQ(merged.nodeToSan(repeat), QStringLiteral("Nf3"));
    QStringList line;
    for (unsigned short n = repeat; n != Game::NoNode; n = merged.nextMove(n))
        line += merged.nodeToSan(n);
    EXPECT_EQ(line, (QStringList {"Nf3", "Nc6", "Bb5", "a6"}));
    EXPECT_EQ(merged.current(), 3);
    EXPECT_EQ(merged.depth(), 0);
}

// The new branch comes after Bc4, which the target already had, and its last move names the
// source.
TEST(MergeGame, DivergingSourceBecomesTheLastVariation)
{
    Game target = gameOf(ruyLopez);
    target.goToNode(4);
    variation(target, {"Bc4"});
    const Game source
        = withHeader(gameOf({"e4", "e5", "Nf3", "Nc6", "d4", "exd4"}), QStringLiteral("Poe, Ed"));
    const Game merged = MergeGame::merge(target, source, MergeGame::KeepCurrentMove);
    const QList<unsigned short> branches = merged.variations(4);
    ASSERT_EQ(branches.size(), 2);
    EXPECT_EQ(merged.nodeToSan(branches.at(1)), QStringLiteral("d4"));
    EXPECT_EQ(merged.nodeToSan(merged.lastMove(branches.at(1))), QStringLiteral("exd4"));
    EXPECT_EQ(merged.comment(merged.lastMove(branches.at(1))), source.tags().header());
    EXPECT_EQ(merged.plyCount(), 10);
}

// The target's variation has nodes 5 to 8. The position after the source's fourth move stands at
// target node 4 and at node 7, but the source's c4 leads on to node 8, so the match goes along the
// variation: the comment lands on 7 and e6 follows 8.
TEST(MergeGame, TranspositionIntoATargetVariation)
{
    Game target = gameOf({"Nf3", "Nf6", "d4", "d5"});
    target.goToNode(1);
    variation(target, {"d5", "d4", "Nf6", "c4"});
    Game source = gameOf({"d4", "d5", "Nf3", "Nf6", "c4", "e6"});
    source.setComment(4, QStringLiteral("transposed"));
    const Game merged = MergeGame::merge(target, source, MergeGame::KeepCurrentMove);
    EXPECT_EQ(merged.comment(7), QStringLiteral("transposed")) << "the variation's node keeps the comment";
    EXPECT_EQ(merged.nodeToSan(merged.nextMove(8)), QStringLiteral("e6"))
        << "continued after the last common position";
    EXPECT_EQ(merged.plyCount(), 4);
}

// Without a shared position append returns false and adds no move, yet the source's opening
// comment still reaches the target's root.
TEST(MergeGame, NoCommonPosition)
{
    Game target;
    target.setStartingBoard(Board(QStringLiteral("4k3/8/8/8/8/8/8/R3K3 w - - 0 1")));
    Game source = gameOf({"e4"});
    source.setPrecomment(0, QStringLiteral("intro"));
    MergeGame merger(target);
    EXPECT_FALSE(merger.append(source, MergeGame::SourceCurrentMove));
    EXPECT_EQ(merger.game().nodeCount(), 1);
    EXPECT_EQ(merger.game().precomment(0), QStringLiteral("intro"));
}

// The first merge copies comments as they are. The second meets existing nodes and puts the tags
// in the order cal, clk, csl before the text. From then on, merging the same relay must change
// nothing.
TEST(MergeGame, RepeatedRelayRefreshesDoNotGrow)
{
    Game relay = withHeader(gameOf({"d4", "Nf6", "c4"}), QStringLiteral("Doe, Jane"));
    relay.setPrecomment(0, QStringLiteral("Round 5 live"));
    relay.setComment(2, QStringLiteral("[%clk 1:59:00][%csl Rd4][%cal Gc2c4] book"));
    relay.setComment(3, QStringLiteral("[%clk 1:58:30]"));
    Game stored = withHeader(Game(), QStringLiteral("Doe, Jane"));
    stored = MergeGame::merge(stored, relay, MergeGame::KeepCurrentMove);
    EXPECT_EQ(stored.comment(2), relay.comment(2)) << "new moves take the source's comments as they are";
    stored = MergeGame::merge(stored, relay, MergeGame::KeepCurrentMove);
    const Game twice = stored;
    for (int i = 0; i < 3; ++i)
        stored = MergeGame::merge(stored, relay, MergeGame::KeepCurrentMove);
    EXPECT_EQ(stored.precomment(0), QStringLiteral("Round 5 live"));
    EXPECT_EQ(stored.comment(2), QStringLiteral("[%cal Gc2c4][%clk 1:59:00][%csl Rd4] book"));
    EXPECT_EQ(stored.comment(2), twice.comment(2));
    EXPECT_EQ(stored.comment(3), QStringLiteral("[%clk 1:58:30]"));
    EXPECT_EQ(stored.nodeCount(), 4);

    relay.setComment(2, QStringLiteral("[%clk 1:59:00][%csl Re4] book"));
    stored = MergeGame::merge(stored, relay, MergeGame::KeepCurrentMove);
    // Lists are united and not replaced: Gc2c4 survives though the relay dropped it, Rd4 and Re4
    // stand together, and the text is not doubled.
    EXPECT_EQ(stored.comment(2), QStringLiteral("[%cal Gc2c4][%clk 1:59:00][%csl Rd4,Re4] book"));
}

// Knights going out and back give a main line of MaxNodes - 16 plies. Ten variation nodes bring
// the target to MaxNodes - 5, so of the source's ten further pawn moves just five fit, the last
// being c5.
TEST(MergeGame, StopsAtTheNodeLimit)
{
    const QStringList cycle {"Nf3", "Nf6", "Ng1", "Ng8"};
    Game source;
    for (int i = 0; source.nodeCount() < Game::MaxNodes - 15; ++i)
        source.addMove(cycle.at(i % 4));
    // The target holds the same moves and a variation of ten more nodes.
    Game target = source;
    ASSERT_NE(target.addVariation(4,
                  movesOf(target.position(4),
                      {"Nc3", "Nc6", "Nb1", "Nb8", "Nc3", "Nc6", "Nb1", "Nb8", "Nc3", "Nc6"})),
        Game::NoNode);
    ASSERT_EQ(target.nodeCount(), Game::MaxNodes - 5);
    play(source, {"e5", "e4", "d5", "d4", "c5", "c4", "b5", "b4", "a5", "a4"});

    MergeGame merger(target);
    EXPECT_TRUE(merger.append(source, MergeGame::SourceCurrentMove));
    EXPECT_TRUE(merger.nodeLimitReached());
    const Game merged = merger.game();
    EXPECT_EQ(merged.nodeCount(), Game::MaxNodes);
    EXPECT_TRUE(merged.isFull());
    // The source's current move may be one that found no room; the result must still stand on an
    // existing node.
    EXPECT_LT(merged.current(), Game::MaxNodes);
    Game checked = merged;
    checked.goToEnd();
    EXPECT_EQ(checked.nodeToSan(checked.current()), QStringLiteral("c5"));
    EXPECT_EQ(checked.plyCount(), Game::MaxNodes - 16 + 5);

    // Starts as true to show that merge writes false when e4 finds room.
    bool limit = true;
    MergeGame::merge(target, gameOf({"e4"}), MergeGame::KeepCurrentMove, &limit);
    EXPECT_FALSE(limit);
}

// Equal branches are joined and not doubled: c5 Nf3 gains d6, and e6 becomes a second variation.
TEST(MergeGame, VariationsOfTheSourceAreMerged)
{
    Game target = gameOf({"e4", "e5", "Nf3", "Nc6"});
    target.goToNode(1);
    variation(target, {"c5", "Nf3"});
    Game source = gameOf({"e4", "e5", "Nf3", "Nc6"});
    source.goToNode(1);
    variation(source, {"c5", "Nf3", "d6"});
    source.goToNode(1);
    variation(source, {"e6"});
    const Game merged = MergeGame::merge(target, source, MergeGame::KeepCurrentMove);
    const QList<unsigned short> branches = merged.variations(1);
    ASSERT_EQ(branches.size(), 2);
    EXPECT_EQ(merged.nodeToSan(merged.lastMove(branches.at(0))), QStringLiteral("d6"));
    EXPECT_EQ(merged.nodeToSan(branches.at(1)), QStringLiteral("e6"));
    Game walk = merged;
    walk.goToNode(merged.lastMove(branches.at(0)));
    // Three steps take back d6, Nf3 and c5 and end at node 1.
    EXPECT_EQ(walk.backward(3), 3) << "stepping back through merged nodes restores the positions";
    EXPECT_EQ(walk.position().toFen(), merged.position(1).toFen());
}

} // namespace
