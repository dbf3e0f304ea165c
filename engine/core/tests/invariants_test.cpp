// Random make/unmake sequences checked against a recomputation from scratch after every
// step, and unmake checked to restore the record field for field.
#include <cstring>
#include <memory>
#include <random>

#include "engine_fixture.h"
#include "keys.h"
#include "makemove.h"
#include "movegen.h"
#include "tables.h"
#include "verify.h"

using namespace engine;

namespace {

const char *const kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "3q1rk1/3r1ppp/8/1b6/8/B2Q4/3R1PPP/3R2K1 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1",
    "1r3rk1/5ppp/8/8/1Q6/8/1q3PPP/1R3RK1 w - - 0 1",
    "4k3/1P4P1/8/3B4/8/8/1p4p1/4K3 w - - 0 1",
    "qrk3rb/8/8/8/8/8/8/QRK3RB w GBgb - 0 1",
    "1qrkr3/8/8/8/8/8/8/1QRKR3 w ECec - 0 1",
    "1r2q1kr/8/8/8/8/8/8/1R2Q1KR w HBhb - 0 1",
    // En passant opens the f-file up to the capturing pawn; a bishop's diagonal meets both squares.
    "5rk1/8/8/4Pp2/8/8/1B6/5RK1 w - f6 0 1",
};

struct Snapshot
{
    SearchPosition pos;
};

// Clears the fields that only describe the last move made or taken back.
void ClearMoveScratch(SearchPosition &pos)
{
    pos.sameAsKept = nullptr;
    pos.keptCountThen = 0;
    pos.lastGain = 0;
    pos.threatChange[0] = pos.threatChange[1] = 0;
    pos.gained[0] = pos.gained[1] = 0;
    pos.lost[0] = pos.lost[1] = 0;
    pos.prevThreatTotal[0] = pos.prevThreatTotal[1] = 0;
}

// How much the fixed amounts of a move add to the value sums beyond the piece values.
void AddDrift(const SearchPosition &pos, MoveCode move, int *drift)
{
    int mover = pos.sideToMove;
    if (MoveKind(move) == kMoveEnPassant) {
        drift[mover ^ 1] += g_pieceValue[kPawn] - 128;
    } else if (IsPromotion(move) && pos.board[MoveFrom(move)] == kPawn) {
        int kind = PromotionKind(move);
        drift[mover] += kPromotionValue[kind] - (g_pieceValue[kind] - g_pieceValue[kPawn]);
    }
}

class InvariantTest : public EngineTest
{
protected:
    void ExpectVerified(const SearchPosition &pos, const int *drift, const char *when, int sequence)
    {
        char message[256];
        ASSERT_TRUE(VerifyPosition(pos, drift, message, sizeof message))
            << when << " in sequence " << sequence << ": " << message;
    }

    void ExpectRestored(SearchPosition expected, SearchPosition actual, int sequence)
    {
        ClearMoveScratch(expected);
        ClearMoveScratch(actual);
        ASSERT_EQ(memcmp(&expected, &actual, sizeof expected), 0)
            << "unmake did not restore the record in sequence " << sequence;
    }
};

TEST_F(InvariantTest, RandomSequencesKeepEveryIncrementalField)
{
    std::mt19937 random(20261216);
    constexpr int kSequencesPerPosition = 800;
    constexpr int kMaxLength = 12;
    int sequence = 0;
    for (const char *fen : kPositions) {
        SearchPosition &pos = Setup(fen);
        ExpectVerified(pos, nullptr, "after set-up", 0);
        for (int n = 0; n < kSequencesPerPosition; ++n, ++sequence) {
            static Snapshot before[kMaxLength];
            int drift[kMaxLength + 1][2] = {};
            int length = 1 + int(random() % kMaxLength);
            int made = 0;
            while (made < length) {
                ScoredMove list[kMovesPerPly];
                ScoredMove *end = GeneratePseudoLegalMoves(pos, list);
                if (end == list) {
                    break;
                }
                MoveCode move = list[random() % (end - list)].move;
                before[made].pos = pos;
                drift[made + 1][0] = drift[made][0];
                drift[made + 1][1] = drift[made][1];
                AddDrift(pos, move, drift[made + 1]);
                int legal = MakeMove(pos, move);
                ExpectVerified(pos, drift[made + 1], "after make", sequence);
                if (!legal) {
                    // An illegal move is taken back at once, as the search does.
                    UnmakeMove(pos);
                    ExpectVerified(pos, drift[made], "after unmake of an illegal move", sequence);
                    ExpectRestored(before[made].pos, pos, sequence);
                    break;
                }
                ++made;
            }
            for (; made > 0; --made) {
                UnmakeMove(pos);
                ExpectVerified(pos, drift[made - 1], "after unmake", sequence);
                ExpectRestored(before[made - 1].pos, pos, sequence);
            }
        }
    }
    EXPECT_GE(sequence, 10000);
}

// After a move taken back, the next move of the same node keeps no new copy of the board state. A
// record copied into another block (as a helper thread takes one over) must not trust that block's
// kept states, which belong to other positions.
TEST_F(InvariantTest, RecordCopiedIntoAnotherBlockKeepsItsOwnBoardState)
{
    SearchPosition &pos = Setup("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    auto other = std::make_unique<PositionBlock>();
    InitPositionBlock(other.get());
    SearchPosition &copy = other->pos;
    // The other block keeps the state of another position in the record the copy will use.
    Setup("4k3/1P4P1/8/3B4/8/8/1p4p1/4K3 w - - 0 1");
    std::memcpy(static_cast<void *>(&copy), &RootPosition(), sizeof copy);
    copy.undoTop = other->undoStack + 1;
    copy.nodeCounter = &other->ownNodes;
    ASSERT_TRUE(MakeMove(copy, MakeMoveCode(B7, B8, kMovePromoteQueen)));
    UnmakeMove(copy);

    SearchPosition &root = Setup("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    ASSERT_EQ(&root, &pos);
    ASSERT_TRUE(MakeMove(pos, MakeMoveCode(A2, A3)));
    UnmakeMove(pos);
    std::memcpy(static_cast<void *>(&copy), &pos, sizeof copy);
    copy.undoTop = other->undoStack + 1;
    copy.nodeCounter = &other->ownNodes;
    const SearchPosition before = copy;
    ASSERT_TRUE(MakeMove(copy, MakeMoveCode(E5, F7, kMoveCapture)));
    UnmakeMove(copy);
    ExpectVerified(copy, nullptr, "after unmake in the other block", 0);
    ExpectRestored(before, copy, 0);
}

TEST_F(InvariantTest, NullMoveChangesOnlyTurnKeyAndClocks)
{
    SearchPosition &pos = Setup("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    SearchPosition before = pos;
    MakeNullMove(pos);
    EXPECT_EQ(pos.sideToMove, kBlack);
    EXPECT_EQ(pos.enPassant, 0);
    EXPECT_EQ(pos.key, before.key ^ kEnPassantKeys[F6]);
    UnmakeNullMove(pos);
    SearchPosition after = pos;
    ClearMoveScratch(before);
    ClearMoveScratch(after);
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
}

} // namespace
