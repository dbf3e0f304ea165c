/*
 * Checks the texts, glyphs, tags, results and derived strings that belong to a game's move tree,
 * then the searches that walk that tree. The tests address moves by node number: node 0 is the
 * start, the main line counts up from 1, and a variation added later takes the next free numbers.
 * The helpers gameOf, play and variation leave the current node at the end of the moves they add,
 * so a test goes back to a branch node before it adds an alternative there. The modified flag is
 * cleared before a step whose effect on it is checked.
 */
#include <gtest/gtest.h>

#include "game.h"
#include "gametestutil.h"
#include "mergegame.h"

using namespace gametest;

namespace {

TEST(GameAnnotations, CommentsAndPrecomments)
{
    Game game = gameOf({"e4", "e5"});
    game.setModified(false);
    game.setComment(1, QString());
    EXPECT_TRUE(game.isModified()) << "an empty text still counts as a change";
    EXPECT_TRUE(game.comment(1).isEmpty());

    // A space is put between the two texts only when neither of them ends in one: "very" and
    // "good" are separated, while "a" and "b " join to "ab ". An added text that is empty or
    // equals the stored one changes nothing, so the modified flag must stay clear.
    const struct
    {
        const char *old;
        const char *added;
        const char *result;
        bool modified;
    } cases[] = {
        {"good", "good", "good", false},
        {"very", "good", "very good", true},
        {"very ", "good", "very good", true},
        {"a", "b ", "ab ", true},
        {"", "b", "b", true},
        {"a", "", "a", false},
    };
    for (const auto &c : cases) {
        game.setComment(2, QString::fromLatin1(c.old));
        game.setModified(false);
        game.appendComment(2, QString::fromLatin1(c.added));
        EXPECT_EQ(game.comment(2), QString::fromLatin1(c.result)) << c.old << "+" << c.added;
        EXPECT_EQ(game.isModified(), c.modified) << c.old << "+" << c.added;
    }

    game.goToNode(1);
    game.appendPrecomment(QStringLiteral("before"));
    EXPECT_EQ(game.precomment(), QStringLiteral("before"));
    game.setComment(1, QStringLiteral("[%clk 0:05:00]"));
    // Cutting the command out leaves a space on either side of the gap; the expected "Good One"
    // shows that the two collapse into one.
    game.setComment(2, QStringLiteral("Good [%eval 0.3] One"));
    EXPECT_TRUE(game.removeSpecialComments());
    EXPECT_EQ(game.comment(1), QString()) << "the entry stays with an empty text";
    EXPECT_EQ(game.comment(2), QStringLiteral("Good One"));
    // Node 1 still has its empty entry here, but no command is left to strip, so nothing counts as
    // removed.
    EXPECT_FALSE(game.removeSpecialComments());

    EXPECT_EQ(game.findComment(QStringLiteral("one")), 2) << "lower case searches ignore case";
    // A capital in the search text makes the match exact, so "ONE" misses "Good One" although
    // "one" found it.
    EXPECT_EQ(game.findComment(QStringLiteral("ONE")), Game::NoNode);
    // Both nodes contain an "o": node 1 in the precomment "before" and node 2 in the comment "Good
    // One".
    EXPECT_EQ(game.findComment(QStringLiteral("o")), 1) << "precomments come first";
    EXPECT_TRUE(game.removeComments());
    EXPECT_FALSE(game.removeComments());
}

// A text made of nothing but comment commands stays stored, empty, through a compaction,
// until the comments are removed.
TEST(GameAnnotations, StrippedTextsStayStoredEmpty)
{
    Game game = gameOf({"e4", "e5", "Nf3"});
    game.goToNode(1);
    // This line carries none of the texts. It exists to be removed later, which compacts the tree
    // and moves the stored entries along with their nodes.
    const unsigned short sicilian = variation(game, {"c5"});
    game.setComment(2, QStringLiteral("[%clk 0:05:00]"));
    game.setPrecomment(3, QStringLiteral("[%eval 0.3]"));
    game.setModified(false);
    ASSERT_TRUE(game.removeSpecialComments());
    EXPECT_TRUE(game.isModified());
    EXPECT_TRUE(game.comment(2).isEmpty());
    EXPECT_TRUE(game.precomment(3).isEmpty());
    EXPECT_TRUE(game.signature().containsAttribute(GameSignature::Comments));

    ASSERT_TRUE(game.removeVariation(sicilian));
    EXPECT_TRUE(game.signature().containsAttribute(GameSignature::Comments)) << "kept by the compaction";
    game.setModified(false);
    // The remaining entries are empty, yet removing them counts as a change because the signature
    // reported them as comments until now.
    EXPECT_TRUE(game.removeComments());
    EXPECT_TRUE(game.isModified());
    EXPECT_FALSE(game.signature().containsAttribute(GameSignature::Comments));
    EXPECT_FALSE(game.removeComments());
}

TEST(GameAnnotations, Nags)
{
    Game game = gameOf({"e4"});
    game.addNag(Nag(1));
    game.addNag(Nag(3));
    // The second glyph replaces the first instead of joining it: after 1 and then 3, only $3 is
    // written.
    EXPECT_EQ(game.nags().toPgn(), QStringLiteral(" $3"));
    game.setNags(0, NagSet());
    EXPECT_TRUE(game.nags(0).isEmpty());
    // Clearing node 0 left the glyph on node 1 alone, so the first call still finds something to
    // remove and the second does not.
    EXPECT_TRUE(game.removeNags());
    EXPECT_FALSE(game.removeNags());
}

TEST(GameAnnotations, TagsAndResult)
{
    Game game;
    game.setStartingBoard(Board(QStringLiteral("4k3/8/8/8/8/8/8/4K2R w K - 0 1")));
    ASSERT_TRUE(game.hasNonstandardPosition());
    // Tag names are matched by case, so "fen" names no stored tag and the special start survives
    // until "FEN" is removed.
    EXPECT_FALSE(game.removeTag(QStringLiteral("fen")));
    EXPECT_TRUE(game.hasNonstandardPosition());
    EXPECT_TRUE(game.removeTag(QStringLiteral("FEN")));
    EXPECT_FALSE(game.hasNonstandardPosition());
    EXPECT_FALSE(game.removeTag(QStringLiteral("Annotator")));

    Game fresh;
    // The deletion mark is not part of the game's content, so setting it leaves the modified flag
    // alone.
    fresh.setDeleted(true);
    EXPECT_FALSE(fresh.isModified());
    EXPECT_TRUE(fresh.isDeleted());
    fresh.setDeleted(false);
    EXPECT_FALSE(fresh.isDeleted());

    fresh.setTag(TagResult, QStringLiteral("1-0"));
    EXPECT_EQ(fresh.status(), Game::GoingOn) << "the tag alone is no result";
    // setResult updates both the result and its tag, whereas setTag above changed the tag without
    // touching the result that status() reads.
    fresh.setResult(Draw);
    EXPECT_EQ(fresh.status(), Game::ResultGiven);
    EXPECT_EQ(fresh.resultFromStatus(Game::ResultGiven), Draw);
    EXPECT_EQ(fresh.tag(TagResult), QString::fromUtf8("½-½"));
    fresh.setTag(QStringLiteral("Annotator"), QStringLiteral("me"));
    EXPECT_EQ(fresh.tag(QStringLiteral("Annotator")), QStringLiteral("me"));
}

TEST(GameAnnotations, Status)
{
    // Repetition counts the starting position: the knight cycle returns to it after plies 4 and 8,
    // which makes three occurrences, while stopping at ply 7 gives a position seen just twice, at
    // plies 3 and 7. For the fifty-move rule the clock comes from the FEN: 99 plus the quiet Ra2
    // reaches 100, but 98 plus one stops at 99. A null fen means the standard start.
    const struct
    {
        const char *fen;
        QStringList moves;
        Game::Status status;
    } cases[] = {
        {nullptr, {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8"}, Game::ThreefoldRepetition},
        {nullptr, {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1"}, Game::GoingOn},
        {nullptr, {"e4", "e5", "Nf3", "Nc6", "Ng1", "Nb8", "Nf3", "Nc6"}, Game::GoingOn},
        {nullptr, {"f3", "e5", "g4", "Qh4#"}, Game::Checkmate},
        {"7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", {"Kh6"}, Game::Stalemate},
        {"8/8/4k3/8/8/2B5/8/4K3 w - - 0 1", {}, Game::InsufficientMaterial},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", {"Ra2"}, Game::FiftyMoveRule},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 98 80", {"Ra2"}, Game::GoingOn},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {"Ra2", "Kd8", "Ra1", "Ke8", "Ra2", "Kd8", "Ra1", "Ke8"},
            Game::ThreefoldRepetition},
    };
    for (const auto &c : cases) {
        Game game;
        if (c.fen)
            game.setStartingBoard(Board(QString::fromLatin1(c.fen)));
        play(game, c.moves);
        EXPECT_EQ(game.status(), c.status)
            << (c.fen ? c.fen : "start") << " " << c.moves.join(' ').toStdString();
    }

    Game mate = gameOf({"f3", "e5", "g4", "Qh4#"});
    EXPECT_EQ(mate.resultFromStatus(Game::Checkmate), BlackWins);
    EXPECT_EQ(mate.resultFromStatus(Game::ThreefoldRepetition), Draw);
    EXPECT_EQ(mate.resultFromStatus(Game::Status(9)), ResultUnknown);

    // The capture at ply 3 gives a position that recurs at ply 7, so the count is two. Four more
    // knight moves bring it back at ply 11 for the third time.
    Game captured = gameOf({"e4", "d5", "exd5", "Nf6", "Nf3", "Ng8", "Ng1"});
    EXPECT_EQ(captured.status(), Game::GoingOn) << "the position after the capture occurred twice only";
    play(captured, {"Nf6", "Nf3", "Ng8", "Ng1"});
    EXPECT_EQ(captured.status(), Game::ThreefoldRepetition);
    EXPECT_EQ(Game().status(), Game::GoingOn);
}

TEST(GameAnnotations, MoveTexts)
{
    Game game = gameOf({"e4", "e5", "Nf3"});
    game.goToNode(1);
    // The variation becomes nodes 4 and 5, so the current node is 5, which has a move before it
    // and none after it.
    variation(game, {"c5", "Nf3"});
    EXPECT_EQ(game.moveToSan(), QString()) << "end of a line";
    EXPECT_EQ(game.previousMoveToSan(), QStringLiteral("Nf3"));
    EXPECT_EQ(game.nodeToSan(3), QStringLiteral("Nf3"));
    EXPECT_EQ(game.nodeToSan(2), QStringLiteral("e5"));
    EXPECT_EQ(game.nodeToSan(0), QString());
    const unsigned short current = game.current();
    game.goToStart();
    EXPECT_EQ(game.previousMoveToSan(), QString());
    EXPECT_EQ(game.moveToSan(), QStringLiteral("e4"));
    game.goToNode(current);
    EXPECT_EQ(game.depth(), 1);
}

TEST(GameAnnotations, UciGameString)
{
    Game game = gameOf({"e4", "e5"});
    EXPECT_EQ(game.uciGameString(), QStringLiteral("position startpos moves e2e4 e7e5"));
    EXPECT_EQ(game.uciGameString(0), QStringLiteral("position startpos"));
    EXPECT_EQ(game.uciGameString(1), QStringLiteral("position startpos moves e2e4"));

    // The null move becomes node 3 and d6 node 4. By default a line containing a null move is not
    // written as moves; the position reached is sent as a FEN instead.
    play(game, {"--", "d6"});
    EXPECT_EQ(game.uciGameString(Game::NoNode, Game::NullMoveAsMove),
        QStringLiteral("position startpos moves e2e4 e7e5 -- d7d6"));
    EXPECT_EQ(game.uciGameString(), QStringLiteral("position fen ") + game.position().toFen());
    game.goToNode(4);
    EXPECT_EQ(game.uciGameString(3), QStringLiteral("position fen ") + game.position(3).toFen())
        << "the requested node's position, not the current one";
    // Node 2 lies before the null move, so the plain move list works again.
    EXPECT_EQ(game.uciGameString(2), QStringLiteral("position startpos moves e2e4 e7e5"));

    Game set;
    set.setStartingBoard(Board(QStringLiteral("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1")));
    // Castling is written as the king's own move, e1c1.
    play(set, {"O-O-O"});
    EXPECT_EQ(set.uciGameString(), QStringLiteral("position fen 4k3/8/8/8/8/8/8/R3K3 w Q - 0 1 moves e1c1"));
}

TEST(GameAnnotations, FindPosition)
{
    // The position after 2...d5 also arises in a variation at the first move.
    Game game = gameOf({"Nf3", "Nf6", "d4", "d5", "c4"});
    // The main line holds nodes 1 to 5 and this variation nodes 6 to 8, so the target position
    // stands at both node 4 and node 8.
    game.goToNode(1);
    variation(game, {"d5", "d4", "Nf6"});
    const Board target = game.position(4);
    // The full search reaches the variation at node 1 before the rest of the main line, so it
    // reports 8 where the main-line search reports 4.
    EXPECT_EQ(game.findPosition(target, ComparePlacementAndSide), 8);
    EXPECT_EQ(game.findMainlinePosition(target), 4);
    EXPECT_EQ(game.findPosition(game.startingPosition(), ComparePlacementAndSide), 0);
    // The search starts at node 2 with the board as it stands before that move. The variation
    // branches off at node 1, outside this walk, so the answer is 4.
    EXPECT_EQ(game.findPosition(game.position(1), 2, target, ComparePlacementAndSide), 4);
    EXPECT_EQ(game.findPosition(game.position(5), ComparePlacement), 5);

    const Game other = gameOf({"e4", "e5"});
    EXPECT_EQ(game.findPosition(other.position(2), ComparePlacementAndSide), Game::NoNode);
    EXPECT_EQ(game.findMainlinePosition(other.position(2)), Game::NoNode)
        << "stops once the pawns have moved";
}

// Returns the first legal knight move that captures nothing, stays in the home ranks and differs
// from the move to avoid. A default Move comes back if there is none, so callers check isLegal()
// on the result.
Move knightMove(const Board &board, Move avoid)
{
    for (const Move &candidate : board.moveList()) {
        // Each side's knights stay on its own three ranks, so they never meet or give check.
        const int rank = candidate.to() >> 3;
        const bool home = board.sideToMove() == White ? rank <= 2 : rank >= 5;
        if (board.pieceTypeAt(candidate.from()) != Knight || board.pieceAt(candidate.to()) != Empty || !home)
            continue;
        const Move m = board.createMove(candidate.from(), candidate.to());
        if (m.isLegal() && !(m == avoid))
            return m;
    }
    return Move();
}

// A chain of variations nested far deeper than any real game: recursive walks stop
// descending at the bound instead of exhausting the stack. Knights shuffle; two pawn
// moves make the positions at levels 50 and 120 unique.
TEST(GameAnnotations, DeepNestingIsBounded)
{
    Game game = gameOf({"Nf3", "Nf6"});
    game.backward(1);
    const int levels = 120;
    unsigned short marked = Game::NoNode;
    unsigned short deepest = Game::NoNode;
    for (int level = 1; level <= levels; ++level) {
        const Board board = game.position();
        // The continuation already stored here is avoided, so that the new variation starts with a
        // different move.
        Move chosen = knightMove(board, game.move(game.nextMove()));
        if (level == 50 || level == levels) {
            // Knights never reach the third rank's d- and e-squares from their start.
            const QString file = level == 50 ? QStringLiteral("d") : QStringLiteral("e");
            chosen = board.parseMove(
                file + (board.sideToMove() == White ? QStringLiteral("3") : QStringLiteral("6")));
        }
        ASSERT_TRUE(chosen.isLegal()) << level;
        deepest = game.addVariation(chosen);
        if (level == 50)
            marked = deepest;
        // Every level needs a continuation for the next one to branch from. The step back then
        // returns to the variation's first node, so each round deepens the tree by one level and
        // adds two nodes.
        const Move follow = knightMove(game.position(), Move());
        ASSERT_TRUE(follow.isLegal()) << level;
        game.addMove(follow);
        game.backward(1);
    }
    ASSERT_EQ(game.depth(), levels);
    ASSERT_EQ(game.depth(marked), 50);
    // The node exists, so this miss comes from the depth bound, while the hit at level 50 shows
    // that the bound lies no lower than that.
    EXPECT_EQ(game.findPosition(game.position(deepest), ComparePlacementAndSide), Game::NoNode);
    EXPECT_EQ(game.findPosition(game.position(marked), ComparePlacementAndSide), marked);

    Game copy = game;
    copy.compact();
    // Compacting and dumping must not lose nodes to the bound: the count stays the same and the
    // dump has one line per node.
    EXPECT_EQ(copy.nodeCount(), game.nodeCount());
    EXPECT_EQ(copy.dump().count(QLatin1Char('\n')), game.nodeCount());
    EXPECT_TRUE(copy.removeVariations());
    // What remains is the start node and the two main-line moves.
    EXPECT_EQ(copy.nodeCount(), 3);

    Game merged = MergeGame::merge(gameOf({"Nf3", "Nf6"}), game, MergeGame::KeepCurrentMove);
    EXPECT_GT(merged.nodeCount(), 3);
    EXPECT_LT(merged.nodeCount(), game.nodeCount()) << "levels beyond the bound are not merged";
}

} // namespace
