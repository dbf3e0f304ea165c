#include "engine_fixture.h"
#include "fen.h"
#include "makemove.h"
#include "matethreat.h"
#include "movegen.h"
#include "nodesearch.h"
#include "searchcore.h"
#include "state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace engine;

using MateThreatTest = SearchCoreFixture;

TEST_F(MateThreatTest, QueenContactCheckBackedUpIsFound)
{
    // White has just played a2a3; the black queen (backed by the bishop behind it) mates on g1.
    SearchPosition &pos = Load("4k3/8/8/2b5/3q4/8/P5PP/7K w - - 0 1");
    MoveCode move = ParseMoveText("a2a3");
    ASSERT_TRUE(IsPseudoLegalMove(pos, move));
    ASSERT_TRUE(MakeMove(pos, move));
    pos.undoTop->flags &= ~0xfu;
    DetectMateThreat(pos, kWhite);
    EXPECT_TRUE(pos.undoTop->flags & MatingCheckBit(kWhite));
    EXPECT_TRUE(pos.undoTop->flags & KingDangerBit(kWhite));
    EXPECT_TRUE(pos.undoTop->flags & kUndoThreatMoveStored);
    EXPECT_EQ(pos.undoTop->storedMove & kMoveSquaresMask, (D4 << 6) | G1);
    UnmakeMove(pos);
}

TEST_F(MateThreatTest, NothingReportedWhenTheKingHoldsTheSquare)
{
    struct Case
    {
        const char *fen;
    } cases[] = {
        {"4k3/8/8/8/3q4/8/6PP/7K w - - 0 1"}, // the queen alone: the king defends g1 as often
        {"4k3/8/8/4q3/8/8/5PPP/6K1 w - - 0 1"}, // a back-rank check on e1 is no contact check
        {"4k3/8/8/8/3q4/8/8/7K w - - 0 1"}, // free escapes nobody covers
    };
    for (const Case &c : cases) {
        SearchPosition &pos = Load(c.fen);
        pos.undoTop->flags &= ~0xfu;
        DetectMateThreat(pos, kWhite);
        EXPECT_FALSE(pos.undoTop->flags & MatingCheckBit(kWhite)) << c.fen;
        EXPECT_FALSE(pos.undoTop->flags & kUndoThreatMoveStored) << c.fen;
    }
}

// Each case: a position after a harmless white pawn move (away from the king), the marks DetectMateThreat leaves for
// White's king, and the move it stores (0 for none).
TEST_F(MateThreatTest, CoverageEscapesAndStoringFollowTheAttackWords)
{
    struct Case
    {
        const char *fen;
        bool mating, danger;
        int from, to; // the stored move; from < 0 for none
        const char *why;
    } cases[] = {
        // Rg1: with the king its only defender the rook covers the whole line, g2 included.
        {"k5r1/8/8/8/8/4b3/P6P/7K w - - 0 1", true, true, G8, G1, "rook on the king's line covers g2"},
        {"1r5k/8/8/8/8/3b4/P6P/K7 w - - 0 1", true, true, B8, B1, "the same on the other side"},
        // Qg1 with two defenders of g1 and the queens outnumbering them: the queen covers only the
        // line, so h2 stays an escape.
        {"k7/8/8/2q5/3q4/7n/P3N1P1/7K w - - 0 1", false, false, -1, 0, "two defenders: no queen coverage"},
        // Qf2: h1 and h2 are covered by the queen alone, so they are free once it has moved; the king
        // is still in danger because two pieces reach its squares and f1 is covered.
        {"k7/8/8/8/7q/3n4/P5P1/6K1 w - - 0 1", false, true, -1, 0, "squares only the checker covers"},
        // The same with a pawn for the knight: one piece reaches the king's squares, no danger.
        {"k7/8/8/8/7q/4p3/P5P1/6K1 w - - 0 1", false, false, -1, 0, "a pawn is no second piece"},
        // g1 has more defenders (king, knight) than the rook on the g-file can outnumber alone.
        {"k5r1/8/8/8/8/4bn2/P3N2P/7K w - - 0 1", false, false, -1, 0, "defenders beyond the line pieces"},
        // Qf2 mates by the words, but the rook is the only attacker of f1 and the queen is lost to
        // the knight on d1: not stored. Without the knight the queen is safe there and stored.
        {"k4r2/8/8/8/7q/8/P5PP/3Nb1KR w - - 0 1", true, true, -1, 0, "mating move that loses the queen"},
        {"k4r2/8/8/8/7q/8/P5PP/4b1KR w - - 0 1", true, true, H4, F2, "mating move the queen survives"},
        // King on a2 with the corner pattern in place but three free squares.
        {"r6k/8/8/8/8/b1p5/K1P4P/8 w - - 0 1", false, false, -1, 0, "corner pattern with three free squares"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        SearchPosition &pos = Load(c.fen);
        const int king = KingSquare(pos, kWhite);
        MoveCode move = ParseMoveText(pos.board[A2] == kPawn && FileOf(king) != 0 ? "a2a3" : "h2h3");
        ASSERT_TRUE(IsPseudoLegalMove(pos, move)) << c.fen;
        ASSERT_TRUE(MakeMove(pos, move)) << c.fen;
        pos.undoTop->flags &= ~0xfu;
        DetectMateThreat(pos, kWhite);
        EXPECT_EQ((pos.undoTop->flags & MatingCheckBit(kWhite)) != 0, c.mating);
        EXPECT_EQ((pos.undoTop->flags & KingDangerBit(kWhite)) != 0, c.danger);
        EXPECT_EQ((pos.undoTop->flags & kUndoThreatMoveStored) != 0, c.from >= 0);
        if (c.from >= 0) {
            EXPECT_EQ(pos.undoTop->storedMove & kMoveSquaresMask, (c.from << 6) | c.to);
        }
        UnmakeMove(pos);
    }
}

TEST_F(MateThreatTest, CornerPatternWithTheBishopReadyToEnterIsDanger)
{
    // Each corner: the enemy bishop on the rook's file, defended by its rook, can enter next to the
    // king under the cover of the pawn on the third rank. The king's side has just made a harmless
    // pawn move, so the bishop's entry is stored as the threat.
    struct Case
    {
        const char *fen;
        const char *lastMove;
        int side;
        int from, to;
    } cases[] = {
        {"r5k1/8/8/8/8/b1p5/2P4P/K7 w - - 0 1", "h2h3", kWhite, A3, B2},
        {"1k5r/8/8/8/8/5p1b/P4P2/7K w - - 0 1", "a2a3", kWhite, H3, G2},
        {"k7/2p4p/B1P5/8/8/8/8/R5K1 b - - 0 1", "h7h6", kBlack, A6, B7},
        {"7k/p4p2/5P1B/8/8/8/8/1K5R b - - 0 1", "a7a6", kBlack, H6, G7},
    };
    for (const Case &c : cases) {
        SearchPosition &pos = Load(c.fen);
        MoveCode move = ParseMoveText(c.lastMove);
        ASSERT_TRUE(IsPseudoLegalMove(pos, move)) << c.fen;
        ASSERT_TRUE(MakeMove(pos, move)) << c.fen;
        pos.undoTop->flags &= ~0xfu;
        DetectMateThreat(pos, c.side);
        EXPECT_TRUE(pos.undoTop->flags & KingDangerBit(c.side)) << c.fen;
        EXPECT_FALSE(pos.undoTop->flags & MatingCheckBit(c.side)) << c.fen;
        EXPECT_TRUE(pos.undoTop->flags & kUndoThreatMoveStored) << c.fen;
        EXPECT_EQ(pos.undoTop->storedMove & kMoveSquaresMask, (c.from << 6) | c.to) << c.fen;
        UnmakeMove(pos);
    }
}

TEST_F(MateThreatTest, CornerPatternNeedsEveryPiece)
{
    const char *fens[] = {
        "6k1/8/8/8/8/b1p5/2P5/K7 w - - 0 1", // nothing defends the bishop
        "r5k1/8/8/8/8/b7/2P5/K7 w - - 0 1", // no pawn covers the entry square
        "r5k1/8/8/8/8/b1p5/8/K7 w - - 0 1", // no pawn on the third file of the second rank
        "r5k1/8/8/8/8/b1p5/2P5/KN6 w - - 0 1", // a knight guards the entry square
    };
    for (const char *fen : fens) {
        SearchPosition &pos = Load(fen);
        pos.undoTop->flags &= ~0xfu;
        DetectMateThreat(pos, kWhite);
        EXPECT_FALSE(pos.undoTop->flags & KingDangerBit(kWhite)) << fen;
        EXPECT_FALSE(pos.undoTop->flags & kUndoThreatMoveStored) << fen;
    }
}

TEST_F(MateThreatTest, QuiescenceAfterANullMoveChecksTheThreatJustPlayed)
{
    // White passes; the queen's move to d4 was the threat found after the pass. Once it is played,
    // the quiescence node of White sees the mating check on g1 coming.
    struct Case
    {
        bool threatStored;
        bool expectMarked;
    } cases[] = {{true, true}, {false, false}};
    for (const Case &c : cases) {
        SearchPosition &pos = Load("3qk3/8/8/2b5/8/8/P5PP/7K w - - 0 1");
        PrepareThreadForSearch(pos);
        g_rootPly = int(pos.ply);
        MakeNullMove(pos);
        MoveCode threat = ParseMoveText("d8d4");
        ASSERT_TRUE(IsPseudoLegalMove(pos, threat));
        pos.undoTop->storedMove = c.threatStored ? threat : 0;
        ASSERT_TRUE(MakeMove(pos, threat));
        QuiescenceSearch(pos, 3, 0, -8000, 8000, 0, 1);
        EXPECT_EQ((pos.undoTop->flags & MatingCheckBit(kWhite)) != 0, c.expectMarked);
        UnmakeMove(pos);
        UnmakeNullMove(pos);
    }
}

} // namespace
