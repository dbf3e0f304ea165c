// The game record: entries of played moves, refusal of illegal moves, replay and compaction.
#include <cstring>

#include "engine_fixture.h"
#include "makemove.h"
#include "memory.h"
#include "movegen.h"
#include "setup.h"

using namespace engine;

namespace {

class GameRecordTest : public EngineTest
{
protected:
    // Returns -1 when the move is not even possible on the board, otherwise the result of
    // ApplyGameMove: 1 for a move played, 0 for one it refuses, such as a pinned piece's. The
    // tests compare with 1 exactly, because -1 would also count as true.
    int Play(const char *text)
    {
        MoveCode move = ParseMoveText(text);
        if (!IsPseudoLegalMove(RootPosition(), move)) {
            return -1;
        }
        return ApplyGameMove(g_game.sideToMove, move);
    }
};

TEST_F(GameRecordTest, EntriesDescribeThePlayedMoves)
{
    Setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    uint64_t startKey = RootPosition().key;
    ASSERT_EQ(Play("e4"), 1);
    ASSERT_EQ(Play("d5"), 1);
    ASSERT_EQ(Play("exd5"), 1);
    ASSERT_EQ(g_game.top, 3);
    const GameHistoryEntry &first = g_game.entries[1];
    // An entry holds the key of the position before its move, split into two halves, so entry 1
    // carries the key of the start position.
    EXPECT_EQ((uint64_t(first.keyHigh) << 32 | first.keyLow), startKey);
    EXPECT_EQ(first.move, MakeMoveCode(E2, E4));
    EXPECT_EQ(first.mover, kWhite);
    EXPECT_EQ(first.prevCastling, 15);
    EXPECT_EQ(first.movedKind, kPawn);
    const GameHistoryEntry &capture = g_game.entries[3];
    EXPECT_EQ(capture.kinds, kPawn * 16 + kPawn);
    EXPECT_NE(capture.capturedSlot, 0);
    // Entry 0 stands for the set-up position, so three moves give top 3 but a ply count of 4.
    EXPECT_EQ(g_game.plyCount, 4u);
    EXPECT_EQ(g_game.sideToMove, kBlack);
}

// Entry 0 describes the set-up position: its key, its castling rights and whether the side to
// move is in check.
TEST_F(GameRecordTest, FirstEntryDescribesTheSetUpPosition)
{
    const struct
    {
        const char *fen;
        int rights;
        // 0x8000 when the side to move is in check, as in the two cases with a rook on the king's
        // open file, otherwise 0.
        int flags;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", kWhiteKingSide | kBlackQueenSide, 0},
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", 0, 0x8000},
        {"4k3/4R3/8/8/8/8/8/4K3 b - - 0 1", 0, 0x8000},
    };
    for (const auto &c : cases) {
        const SearchPosition &pos = Setup(c.fen);
        const GameHistoryEntry &first = g_game.entries[0];
        EXPECT_EQ(g_game.top, 0) << c.fen;
        EXPECT_EQ((uint64_t(first.keyHigh) << 32 | first.keyLow), pos.key) << c.fen;
        EXPECT_EQ(first.prevCastling, c.rights) << c.fen;
        EXPECT_EQ(first.flags, c.flags) << c.fen;
        EXPECT_EQ(first.move, 0) << c.fen;
        EXPECT_EQ(g_game.plyCount, 1u) << c.fen;
        EXPECT_EQ(g_game.sideToMove, pos.sideToMove) << c.fen;
    }
}

TEST_F(GameRecordTest, CheckBitAndMovedKindFlags)
{
    Setup("4k3/8/8/8/8/8/8/R3K2R w - - 0 1");
    ASSERT_EQ(Play("Ra8"), 1);
    EXPECT_TRUE(g_game.entries[1].move & kMoveCheckFlag);
    Setup("4k3/8/8/8/8/8/4K3/R6R w - - 0 1");
    ASSERT_EQ(Play("Rad1"), 1);
    // Both rooks reach d1 and the file letter tells them apart, so the kind is stored with 8
    // added.
    EXPECT_EQ(g_game.entries[1].movedKind, kRook + 8);
    Setup("4k3/R7/8/8/8/8/8/R3K3 w - - 0 1");
    ASSERT_EQ(Play("R1a4"), 1);
    // Both rooks stand on the a-file, so only the rank tells them apart, which adds 16 instead of
    // 8.
    EXPECT_EQ(g_game.entries[1].movedKind, kRook + 16);
}

TEST_F(GameRecordTest, IllegalMoveChangesNothing)
{
    Setup("4k3/4r2p/8/8/8/8/P3B3/4K3 w - - 0 1");
    ASSERT_EQ(Play("a3"), 1);
    ASSERT_EQ(Play("h6"), 1);
    SearchPosition before = RootPosition();
    GameRecord record;
    // Copied byte for byte, so the memcmp below catches a change in any field, not just in the top
    // or the side to move.
    memcpy(&record, &g_game, sizeof record);
    // The bishop is pinned: the move is possible on the board but leaves the king attacked.
    MoveCode move = MakeMoveCode(E2, D3, kMoveQuiet);
    ASSERT_EQ(IsPseudoLegalMove(RootPosition(), move), 1);
    EXPECT_EQ(ApplyGameMove(kWhite, move), 0);
    EXPECT_EQ(memcmp(&record, &g_game, sizeof record), 0);
    EXPECT_EQ(RootPosition().key, before.key);
    EXPECT_EQ(RootPosition().ply, before.ply);
}

TEST_F(GameRecordTest, ZeroReplaysTheStoredMove)
{
    Setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    ASSERT_EQ(Play("e4"), 1);
    GameHistoryEntry stored = g_game.entries[1];
    ParseMoveText("e2e4");
    // Back to the start, keeping the entries after the top.
    std::string fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    ASSERT_EQ(ParseFen(fen.data()), 1);
    // Puts entry 1 back as it was played while the top is 0, because move 0 makes ApplyGameMove
    // take its move from the entry just after the top.
    g_game.entries[1] = stored;
    ASSERT_EQ(ApplyGameMove(kWhite, 0), 1);
    EXPECT_EQ(g_game.top, 1);
    EXPECT_EQ(RootPosition().board[E4], kPawn);
    EXPECT_EQ(memcmp(&g_game.entries[1], &stored, sizeof stored), 0);
}

TEST_F(GameRecordTest, RecordIsCompactedAtPly542)
{
    Setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const char *shuffle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    // 536 moves are 134 full rounds of the four knight moves, so the pieces are back on their
    // start squares and e4 can follow.
    for (int i = 0; i < 536; ++i) {
        ASSERT_EQ(Play(shuffle[i % 4]), 1) << i;
    }
    for (const char *move : {"e4", "e5", "Nf3", "Nc6"}) {
        ASSERT_EQ(Play(move), 1);
    }
    // The ply starts at 1, so 536 + 4 moves give 541, one short of the ply at which the record is
    // compacted.
    EXPECT_EQ(RootPosition().ply, 541u);
    ASSERT_EQ(Play("Bb5"), 1);
    EXPECT_EQ(g_game.top, 4);
    EXPECT_EQ(RootPosition().ply, 5u);
    // Of the 541 moves only the last four remain, from e5, the last pawn move, to Bb5.
    EXPECT_EQ(g_game.entries[1].move, MakeMoveCode(E7, E5));
    EXPECT_EQ(g_game.entries[4].move & kMoveSquaresMask, MakeMoveCode(F1, B5));
}

TEST_F(GameRecordTest, ResetReturnsToTheStartState)
{
    Setup("4k3/8/8/8/8/8/8/R3K2R w HA - 0 1");
    ASSERT_TRUE(Zerez960Mode());
    // An extra tracked block, so that a count of 1 after the reset shows it has left the registry.
    AllocateTracked("", 1, 1000);
    ResetEngineState();
    EXPECT_FALSE(Zerez960Mode());
    EXPECT_EQ(g_memoryRegistry.count, 1u); // the root position block
    EXPECT_EQ(g_game.top, 0);
    EXPECT_EQ(RootPosition().castling, 15);
    EXPECT_EQ(RootPosition().board[E1], kKing);
}

} // namespace
