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
