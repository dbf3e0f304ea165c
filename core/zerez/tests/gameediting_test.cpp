/*
 * Checks the operations that rebuild a game's move tree: compaction, promotion and reordering of
 * variations, removal, truncation, a changed starting board and partial copies. Because some of
 * these renumber nodes, the tests follow what happens to node numbers, the current node, the depth
 * and the comments as well as the moves. Main-line nodes are numbered first and variations take
 * later numbers in the order they are added, until a compaction renumbers them in encoder order.
 * Several operations report success yet leave the modified flag to the caller, which is checked
 * where it matters.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "game.h"
#include "gametestutil.h"

using namespace gametest;

namespace {

TEST(GameCompaction, EncoderNumbering)
{
    Game game = gameOf(ruyLopez);
    game.goToNode(3);
    // The main line takes nodes 1 to 10 and this variation 11 to 13, which is already encoder
    // order.
    variation(game, {"Nf6", "Nxe5", "d6"});
    ASSERT_EQ(game.lastMove(11), 13);
    const QString before = game.dump();
    game.compact();
    EXPECT_EQ(game.dump(), before) << "a tree built in encoder order keeps its numbers";

    game.goToNode(1);
    // Branching at an earlier move but added later, these two moves get nodes 14 and 15. Encoder
    // order puts the variations of node 1 before those of node 3, so node 15 maps to 12 and node
    // 13 to 15, while main-line nodes keep their numbers.
    variation(game, {"c5", "Nf3"});
    ASSERT_EQ(game.current(), 15);
    EXPECT_EQ(game.currentEncoderId(), 12);
    game.goToNode(13);
    EXPECT_EQ(game.currentEncoderId(), 15);
    game.goToNode(7);
    EXPECT_EQ(game.currentEncoderId(), 7);

    game.goToNode(15);
    // Compaction applies the numbers that currentEncoderId() predicted, and the current node
    // follows its move from 15 to 12.
    game.compact();
    EXPECT_EQ(game.current(), 12);
    EXPECT_EQ(game.depth(), 1);
    const QStringList expected {"c5", "Nf3", "Nf6", "Nxe5", "d6"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(game.nodeToSan(11 + i), expected.at(i)) << i;
    EXPECT_EQ(game.variations(1), QList<unsigned short> {11});
    EXPECT_EQ(game.variations(3), QList<unsigned short> {13});
    EXPECT_EQ(game.currentEncoderId(), 12);
    EXPECT_EQ(game.plyCount(), 10);
    EXPECT_TRUE(game.dump().startsWith(QStringLiteral("Node 0(?): \u219065535 \u21921 \n")));
    // A dump line gives the node's move, then its predecessor, its continuation and, in brackets,
    // its variations.
    EXPECT_TRUE(game.dump().contains(QStringLiteral("Node 1(e2e4): \u21900 \u21922  [11]\n")));
}

// The main line is nodes 1 to 3, c5 is 4, e6 and d4 are 5 and 6, and c6 is 7, so there are eight
// nodes with the start. The tests below rely on these numbers.
Game threeVariations()
{
    // 1.e4 e5 2.Nf3 with 1...c5, 1...e6 2.d4 and 1...c6 at the first move.
    Game game = gameOf({"e4", "e5", "Nf3"});
    for (const QStringList &line : {QStringList {"c5"}, QStringList {"e6", "d4"}, QStringList {"c6"}}) {
        // Adding a line leaves the current node at its end, so each round has to return to the
        // branch node first.
        game.goToNode(1);
        variation(game, line);
    }
    return game;
}

TEST(GameEditing, PromoteVariation)
{
    Game game = threeVariations();
    const QList<unsigned short> before = game.variations(1);
    ASSERT_EQ(before.size(), 3);
    // The current node is 2.d4, not the variation's first node: without an argument, the whole
    // line around the current node is promoted.
    game.goToNode(game.lastMove(before.at(1)));
    ASSERT_EQ(game.depth(), 1);
    EXPECT_TRUE(game.promoteVariation());
    EXPECT_EQ(game.nextMove(1), before.at(1));
    // The old continuation goes to the front of the list and the other variations keep their order
    // behind it. No node changes its number.
    EXPECT_EQ(game.variations(1), (QList<unsigned short> {2, before.at(0), before.at(2)}));
    EXPECT_EQ(game.depth(), 0);
    EXPECT_EQ(game.plyCount(), 3);
    EXPECT_EQ(mainLine(game), (QStringList {"e4", "e6", "d4"}));
    EXPECT_FALSE(game.promoteVariation()) << "nothing to promote on the main line";

    // Given a node, the call promotes the line that starts there, wherever the current node is.
    // The current node, 2.d4, therefore drops back into a variation.
    EXPECT_TRUE(game.promoteVariation(2));
    EXPECT_EQ(mainLine(game), (QStringList {"e4", "e5", "Nf3"}));
    EXPECT_EQ(game.depth(), 1) << "the current node is in a variation again";
    EXPECT_FALSE(game.promoteVariation(3)) << "not the first node of a variation";
}

TEST(GameEditing, PromoteToMainlineFromDepthThree)
{
    Game game = gameOf({"e4", "e5", "Nf3", "Nc6"});
    game.goToNode(1);
    variation(game, {"c5", "Nf3", "d6"});
    // Stepping back from d6 makes the next line an alternative to it, one level deeper. The same
    // step after d4 opens the third level.
    game.backward(1);
    variation(game, {"Nc6", "d4"});
    game.backward(1);
    variation(game, {"c3"});
    ASSERT_EQ(game.depth(), 3);
    const QStringList path {"e4", "c5", "Nf3", "Nc6", "c3"};
    // Each of the three levels has to be promoted in turn; a single promotion would leave the line
    // at depth two.
    EXPECT_TRUE(game.promoteToMainline());
    EXPECT_EQ(game.depth(), 0);
    EXPECT_EQ(mainLine(game), path);
    EXPECT_EQ(game.plyCount(), 5);
}

TEST(GameEditing, MoveAndReorderVariations)
{
    Game game = threeVariations();
    const QList<unsigned short> order = game.variations(1);
    game.goToNode(order.at(2));
    EXPECT_FALSE(game.moveVariation(1)) << "already the last";
    // An offset of zero succeeds without changing the order, unlike an offset that would leave the
    // list.
    EXPECT_TRUE(game.moveVariation(0));
    EXPECT_EQ(game.variations(1), order);
    game.setModified(false);
    // From index 2, an offset of -2 puts the variation at the front.
    EXPECT_TRUE(game.moveVariation(-2));
    EXPECT_EQ(game.variations(1), (QList<unsigned short> {order.at(2), order.at(0), order.at(1)}));
    EXPECT_FALSE(game.isModified()) << "the caller records the change";

    // The second argument is a target index, not an offset. With three variations the valid
    // indexes are 0 to 2, so 3 is refused, and so is the index already held.
    EXPECT_FALSE(game.reorderVariation(order.at(2), 0)) << "already there";
    EXPECT_FALSE(game.reorderVariation(order.at(2), 3));
    EXPECT_FALSE(game.reorderVariation(2, 0)) << "the continuation is no variation";
    EXPECT_TRUE(game.reorderVariation(order.at(2), 2));
    EXPECT_EQ(game.variations(1), order);
    // Unlike moveVariation, reorderVariation sets the modified flag itself.
    EXPECT_TRUE(game.isModified());
}

TEST(GameEditing, RemoveVariation)
{
    Game game = threeVariations();
    game.setComment(5, QStringLiteral("French"));
    game.setComment(3, QStringLiteral("main"));
    game.goToNode(6); // 2.d4 in the French
    EXPECT_FALSE(game.removeVariation(3)) << "main-line nodes are not in a variation";
    // A node inside the line is enough to name it: node 6 takes the whole variation with it,
    // including its first move, node 5, and that move's comment.
    EXPECT_TRUE(game.removeVariation(game.current()));
    EXPECT_EQ(game.current(), 1) << "the current node was in a variation of the branch node";
    EXPECT_EQ(game.nodeCount(), 6);
    EXPECT_EQ(game.variations(1).size(), 2);
    EXPECT_EQ(game.findComment(QStringLiteral("french")), Game::NoNode);
    EXPECT_EQ(game.comment(3), QStringLiteral("main"));
    EXPECT_EQ(game.nodeToSan(4), QStringLiteral("c5"));
    // The removal compacts the tree, so c6 moves from node 7 to node 5. Node numbers saved before
    // such a call are no longer valid.
    EXPECT_EQ(game.nodeToSan(5), QStringLiteral("c6"));

    game.goToNode(3);
    EXPECT_TRUE(game.removeVariations());
    EXPECT_EQ(game.nodeCount(), 4);
    EXPECT_EQ(game.current(), 3);
    EXPECT_FALSE(game.removeVariations());
}

TEST(GameEditing, RemoveVariationsReturnsToTheMainLine)
{
    Game game = threeVariations();
    game.goToNode(game.lastMove(game.variations(1).at(1)));
    game.setComment(3, QStringLiteral("kept"));
    EXPECT_TRUE(game.removeVariations());
    // The current node was removed with its variation, so it falls back to the main-line node
    // where that variation branched off.
    EXPECT_EQ(game.current(), 1);
    EXPECT_EQ(game.depth(), 0);
    EXPECT_EQ(game.comment(3), QStringLiteral("kept"));
}

TEST(GameEditing, TruncateAndTakeBack)
{
    Game game = gameOf(ruyLopez);
    EXPECT_FALSE(game.truncate()) << "nothing after the end";
    game.goToNode(4);
    // This alternative hangs on node 4, so truncating there must drop it together with the
    // continuation; nodes 0 to 4 remain.
    variation(game, {"Bc4"});
    game.goToNode(4);
    EXPECT_TRUE(game.truncate());
    EXPECT_EQ(game.current(), 4);
    EXPECT_EQ(game.plyCount(), 4);
    EXPECT_TRUE(game.atEnd());
    EXPECT_EQ(game.nodeCount(), 5);
    EXPECT_EQ(game.variationCount(), 0);

    Game finished;
    const QStringList cycle {"Nf3", "Nf6", "Ng1", "Ng8"};
    for (int i = 0; i < 40; ++i)
        play(finished, {cycle.at(i % 4)});
    finished.goToNode(20);
    variation(finished, {"Nc3"});
    finished.setResult(Draw);
    // takeback counts from the end of the main line, not from the current node, so standing on
    // node 5 makes no difference: 40 plies become 38.
    finished.goToNode(5);
    EXPECT_TRUE(finished.takeback(2));
    EXPECT_EQ(finished.plyCount(), 38);
    EXPECT_EQ(finished.current(), 38);
    EXPECT_TRUE(finished.atEnd());
    EXPECT_EQ(finished.result(), ResultUnknown);
    EXPECT_EQ(finished.tag(TagResult), QStringLiteral("*"));
    EXPECT_EQ(finished.variations(20).size(), 1) << "variations before the new end stay";
    // The start, 40 moves and the variation made 42 nodes, of which two are gone.
    EXPECT_EQ(finished.nodeCount(), 40);
}

TEST(GameEditing, TruncatePrevious)
{
    Game game = gameOf(ruyLopez);
    game.goToNode(9);
    // b5 is an alternative to node 10, so it belongs to the node before the current move, which
    // becomes the new start.
    variation(game, {"b5"});
    game.goToNode(10);
    const QString before = game.position(9).toFen();
    game.setModified(false);
    EXPECT_TRUE(game.truncatePrevious());
    EXPECT_TRUE(game.hasNonstandardPosition());
    EXPECT_EQ(game.tag(TagFEN), before);
    // The current move is kept as the first move of the new game, and its number changes from 10
    // to 1.
    EXPECT_EQ(game.current(), 1);
    EXPECT_EQ(game.depth(), 0);
    EXPECT_EQ(game.plyCount(), 1);
    EXPECT_EQ(game.nodeToSan(1), QStringLiteral("Be7"));
    ASSERT_EQ(game.variations(0).size(), 1) << "the alternatives to the current move stay";
    EXPECT_EQ(game.previousMove(game.variations(0).first()), 0);
    EXPECT_EQ(game.nodeToSan(game.variations(0).first()), QStringLiteral("b5"));
    EXPECT_FALSE(game.isModified()) << "the caller records the change";
    game.goToStart();
    EXPECT_FALSE(game.truncatePrevious());

    Game first = gameOf({"e4", "e5"});
    first.goToNode(1);
    EXPECT_TRUE(first.truncatePrevious());
    EXPECT_TRUE(first.hasNonstandardPosition()) << "set even for the standard start";
    EXPECT_EQ(first.startingPosition().toFen(), Board::p_standardBoard.toFen());
    // Node 1 has only the start before it, so no move is lost.
    EXPECT_EQ(first.plyCount(), 2);
}

TEST(GameEditing, TruncatePreviousAtTheFirstNodeOfAVariation)
{
    Game game = gameOf({"e4", "e5", "Nf3", "Nc6"});
    game.goToNode(1);
    const unsigned short sicilian = variation(game, {"c5", "Nc3"});
    game.goToNode(sicilian);
    // The variation becomes the main line and the former continuation, e5 with its two following
    // moves, becomes its alternative. With the start that makes six nodes; only e4 is gone.
    EXPECT_TRUE(game.truncatePrevious());
    EXPECT_EQ(mainLine(game), (QStringList {"c5", "Nc3"}));
    ASSERT_EQ(game.variations(0).size(), 1) << "the line branched from is kept";
    EXPECT_EQ(game.nodeToSan(game.variations(0).first()), QStringLiteral("e5"));
    EXPECT_EQ(game.nodeCount(), 6);
}

TEST(GameEditing, StartingBoard)
{
    Game game = gameOf({"e4", "e5", "Nf3"});
    game.goToNode(1);
    variation(game, {"c5"});
    // Black has no e-pawn on this board, so e4 stays legal and e5 does not. Replies to e4 are
    // dropped too, even c5, which could still be played.
    game.updateStartingBoard(
        Board(QStringLiteral("rnbqkbnr/pppp1ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")));
    EXPECT_TRUE(game.hasNonstandardPosition());
    EXPECT_EQ(game.plyCount(), 1) << "the main line ends before its illegal second move";
    EXPECT_EQ(game.nodeCount(), 2) << "the variations after the first move go with it";
    EXPECT_EQ(game.current(), 0);

    game.updateStartingBoard(Board::p_standardBoard);
    EXPECT_FALSE(game.hasNonstandardPosition());
    EXPECT_TRUE(game.tag(TagFEN).isEmpty());

    // In contrast to updateStartingBoard, this call discards the moves instead of checking them
    // against the new board.
    game.setStartingBoard(Board(QStringLiteral("4k3/8/8/8/8/8/8/4K3 w - - 0 1")));
    EXPECT_EQ(game.nodeCount(), 1);
    EXPECT_EQ(game.tag(TagFEN), QStringLiteral("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(game.position().toFen(), game.tag(TagFEN));
}

// A variation may be recorded at the end of a line, where its branch node has no
// continuation: a new start checks its moves too.
TEST(GameEditing, NewStartChecksVariationsAtALineEnd)
{
    Game game = gameOf({"e4", "e5"});
    variation(game, {"Nf3"});
    game.goToStart();
    Game empty;
    variation(empty, {"d4"});
    ASSERT_EQ(game.variations(2).size(), 1);
    ASSERT_EQ(empty.variations(0).size(), 1);

    // Without the king's knight Nf3 is illegal; without the d-pawn d4 is.
    game.updateStartingBoard(Board(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB1R w KQkq - 0 1")));
    EXPECT_EQ(game.plyCount(), 2);
    EXPECT_TRUE(game.variations(2).isEmpty());
    EXPECT_EQ(game.nodeCount(), 3);
    empty.updateStartingBoard(Board(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPP1PPPP/RNBQKBNR w KQkq - 0 1")));
    EXPECT_TRUE(empty.variations(0).isEmpty());
    EXPECT_EQ(empty.nodeCount(), 1);

    // A legal one stays, with its move taken from the new start.
    Game kept = gameOf({"e4", "e5"});
    variation(kept, {"Nf3"});
    kept.updateStartingBoard(Board(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 12")));
    ASSERT_EQ(kept.variations(2).size(), 1);
    kept.goToNode(kept.variations(2).first());
    // Starting at move 12, e4 and e5 complete that move, so Nf3 is played on move 13. The stored
    // board data must follow the new start, or the counters would be wrong.
    EXPECT_EQ(kept.position().toFen(), QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 13"));
    // Stepping back restores the earlier board from stored move data, which has to agree with the
    // position worked out for node 2.
    kept.backward(1);
    EXPECT_EQ(kept.position().toFen(), kept.position(2).toFen());
}

TEST(GameEditing, NewStartKeepsUnderpromotions)
{
    Game game;
    game.setStartingBoard(Board(QStringLiteral("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1")));
    // Na6 depends on the promotion piece, since a queen on b8 could not move there. Any other
    // piece after the replay would cut the line short.
    play(game, {"b8=N", "Kf7", "Na6"});
    game.updateStartingBoard(Board(QStringLiteral("4k3/1P6/8/8/8/8/7P/4K3 w - - 0 1")));
    EXPECT_EQ(game.plyCount(), 3) << "a knight stays a knight, so the knight's move stays legal";
    EXPECT_EQ(game.nodeToSan(1), QStringLiteral("b8=N"));
    game.goToEnd();
    EXPECT_EQ(game.position().toFen(), QStringLiteral("8/5k2/N7/8/8/8/7P/4K3 b - - 2 2"));
}

TEST(GameEditing, PartialCopies)
{
    Game game = gameOf({"e4", "e5", "Nf3", "Nc6"});
    game.goToNode(1);
    variation(game, {"c5", "Nf3", "d6"});
    game.goToNode(6);
    // Nodes 1 to 4 are the main line, 5 to 7 the first variation, and 8 and 9 this one. The
    // returned number is that of its first move, 8.
    const unsigned short inner = variation(game, {"Nc6", "d4"});
    game.setComment(2, QStringLiteral("comment"));
    game.addNag(3, Nag(1));
    game.setTag(TagEvent, QStringLiteral("Open"));
    game.setResult(WhiteWins);
    game.goToNode(inner);
    ASSERT_EQ(game.depth(), 2);

    const Game cut = game.truncated(true);
    EXPECT_EQ(cut.current(), inner);
    EXPECT_EQ(cut.depth(), 2);
    EXPECT_EQ(cut.nextMove(inner), Game::NoNode);
    EXPECT_EQ(cut.nextMove(6), 7) << "the line branched from keeps its first move only";
    EXPECT_EQ(cut.nextMove(7), Game::NoNode);
    EXPECT_EQ(cut.nextMove(1), 2);
    // With true, the main line also stops after its first move past the branch point. With false,
    // as checked below, it keeps its continuation.
    EXPECT_EQ(cut.nextMove(2), Game::NoNode);
    EXPECT_EQ(cut.nodeCount(), game.nodeCount()) << "no renumbering";
    EXPECT_FALSE(cut.isModified());
    const Game shallow = game.truncated(false);
    EXPECT_EQ(shallow.nextMove(2), 3);

    // copyMoves takes the path from the start to the current node and lays it out as a plain main
    // line, so node 8 becomes node 4.
    const Game moves = Game::copyMoves(game);
    EXPECT_EQ(mainLine(moves), (QStringList {"e4", "c5", "Nf3", "Nc6"}));
    EXPECT_EQ(moves.current(), 4);
    EXPECT_EQ(moves.nodeCount(), 5);
    EXPECT_TRUE(moves.comment(2).isEmpty());
    EXPECT_TRUE(moves.nags(3).isEmpty());
    EXPECT_TRUE(moves.tag(TagEvent).isEmpty());
    EXPECT_EQ(moves.tag(TagDate), QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    EXPECT_EQ(moves.tag(TagResult), QStringLiteral("*"));
    EXPECT_EQ(moves.result(), ResultUnknown);
    EXPECT_TRUE(moves.tag(TagFEN).isEmpty());

    const Game mainline = Game::copyMainline(game);
    EXPECT_EQ(mainLine(mainline), (QStringList {"e4", "e5", "Nf3", "Nc6"}));
    EXPECT_EQ(mainline.current(), 0);
    // copyMainline keeps the stored result but not the tags, so the result and its tag differ in
    // the copy.
    EXPECT_EQ(mainline.result(), WhiteWins);
    EXPECT_EQ(mainline.tag(TagResult), QStringLiteral("*"));
    EXPECT_TRUE(mainline.variations(1).isEmpty());
    EXPECT_TRUE(mainline.comment(2).isEmpty());
}

TEST(GameEditing, Clearing)
{
    Game game = gameOf({"e4", "e5"});
    game.setTag(TagWhite, QStringLiteral("Doe, Jane"));
    game.setComment(1, QStringLiteral("x"));
    // clearMoves drops the moves and their comments but keeps the tags, and counts as a change.
    // clear() below resets the tags and result as well and leaves the game unmodified.
    game.clearMoves();
    EXPECT_EQ(game.nodeCount(), 1);
    EXPECT_EQ(game.tag(TagWhite), QStringLiteral("Doe, Jane"));
    EXPECT_TRUE(game.comment(1).isEmpty());
    EXPECT_TRUE(game.isModified());
    game.setResult(BlackWins);
    game.clear();
    EXPECT_FALSE(game.isModified());
    EXPECT_EQ(game.tag(TagResult), QStringLiteral("*"));
    EXPECT_TRUE(game.tag(TagWhite).isEmpty());
    EXPECT_EQ(game.result(), ResultUnknown);
}

} // namespace
