#include "fen.h"
#include "makemove.h"
#include "matethreat.h"
#include "movegen.h"
#include "searchcore.h"
#include "state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace engine;

class MateThreatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineState();
        ASSERT_TRUE(InitSearchCore(1));
    }
    void TearDown() override { ResetEngineState(); }
    SearchPosition &Load(const char *fen)
    {
        std::string text = fen;
        ParseFen(text.data());
        return RootPosition();
    }
};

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

} // namespace
