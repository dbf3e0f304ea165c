// Set-up values, attack words, threat bookkeeping and make/unmake on the cases the rules name.
#include "engine_fixture.h"
#include <cstring>

#include "keys.h"
#include "makemove.h"
#include "memory.h"
#include "movegen.h"
#include "setup.h"
#include "tables.h"
#include "verify.h"

using namespace engine;

namespace {

// Checks the values a position carries along with its board: keys, material codes, attack words,
// threats, castling rights and undo records. A test sets up a position, compares the fields with
// known numbers, then makes a move and often takes it back to see the old values return. Most
// tests work on the root position in place, so a value needed after the next Setup is copied out
// first. Play advances the game through ApplyGameMove and has no undo, whereas MakeMove is paired
// with UnmakeMove.
class PositionTest : public EngineTest
{
protected:
    // The ASSERT leaves only this helper when a move is refused; the calling test goes on with the
    // position it had.
    void Play(const char *text)
    {
        MoveCode move = Move(text);
        ASSERT_EQ(ApplyGameMove(g_game.sideToMove, move), 1) << text;
    }
    // VerifyPosition writes what it found into the buffer, which is printed only on failure.
    void ExpectConsistent()
    {
        char message[256];
        EXPECT_TRUE(VerifyPosition(RootPosition(), nullptr, message, sizeof message)) << message;
    }
};

TEST_F(PositionTest, StartPositionValues)
{
    SearchPosition &pos = Setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(pos.materialCode[side], 647);
        EXPECT_EQ(pos.valueSum[side], 4812);
        // The signature is read as packed fields: two bytes, then one field of four bits and four
        // of two bits, 28 bits in all. The shifts and masks here must follow any change of that
        // layout.
        uint32_t signature = pos.signature[side];
        EXPECT_EQ(signature & 0xff, 12u);
        EXPECT_EQ((signature >> 8) & 0xff, 15u);
        EXPECT_EQ((signature >> 16) & 15, 8u);
        EXPECT_EQ((signature >> 20) & 3, 2u);
        EXPECT_EQ((signature >> 22) & 3, 2u);
        EXPECT_EQ((signature >> 24) & 3, 2u);
        EXPECT_EQ((signature >> 26) & 3, 1u);
    }
    EXPECT_EQ(pos.castling, 15);
    EXPECT_EQ(pos.ply, 1u);
    EXPECT_EQ(pos.board[E4], kEmpty);
    EXPECT_EQ(pos.colour[E4], kNoColour);
    EXPECT_EQ(pos.squareSlot[E4], 0);
    EXPECT_EQ(pos.pieceSquare[kWhite][kKingSlot], E1);
    EXPECT_EQ(pos.pieceSquare[kWhite][kQueenSlot], D1);
    // Bishop slots go by the colour of the square, not by the order of squares: f1 is light and c1
    // is dark.
    EXPECT_EQ(pos.pieceSquare[kWhite][kLightBishopSlot], F1);
    EXPECT_EQ(pos.pieceSquare[kWhite][kDarkBishopSlot], C1);
    // The same board from the start-position request.
    uint64_t key = pos.key;
    // The side argument 2 is neither colour; the board then comes from the start position instead
    // of from what the caller wrote.
    ASSERT_EQ(SetupPosition(2, 0), 1);
    EXPECT_EQ(pos.key, key);
    EXPECT_EQ(pos.sideToMove, kWhite);
    EXPECT_EQ(pos.castling, 15);
    EXPECT_EQ(pos.ply, 1u);
}

TEST_F(PositionTest, KeyIgnoresSideToMoveAndKeepsGivenTableValues)
{
    uint64_t white = Setup("4k3/8/8/8/8/8/8/R3K3 w - - 0 1").key;
    uint64_t black = Setup("4k3/8/8/8/8/8/8/R3K3 b - - 0 1").key;
    EXPECT_EQ(white, black);
    EXPECT_EQ(PieceSquareKey(kRook, kWhite, A1), 0x1ca3a433ae0db28aULL);
    EXPECT_EQ(PieceSquareKey(kRook, kWhite, B1), 0xb4e3184134efbb40ULL);
    EXPECT_EQ(PieceSquareKey(kKing, kWhite, A1), 0x9933d733321a498aULL);
    EXPECT_EQ(PieceSquareKey(kKing, kWhite, B1), 0xdce693419246fa40ULL);
    EXPECT_EQ(kEnPassantKeys[A3], 0x5bb7d57au);
    EXPECT_EQ(kEnPassantKeys[B3], 0x7ae86e3u);
}

TEST_F(PositionTest, UnusualMaterialIsFlagged)
{
    EXPECT_GE(Setup("4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1").materialCode[kWhite], 0);
    EXPECT_LT(Setup("4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1").materialCode[kWhite], 0x4000);
    // Bishops on c1 and g1 both stand on dark squares, which sets 0x4000; the pair on c1 and f1
    // above, one of each colour, stays below it.
    EXPECT_GE(Setup("4k3/8/8/8/8/8/8/2B1K1B1 w - - 0 1").materialCode[kWhite], 0x4000);
    // 648 is one more than the 647 of a full starting army, so a second queen must lie beyond
    // every ordinary code even with nothing else on the board.
    EXPECT_GE(Setup("4k3/8/8/8/8/8/8/Q3K2Q w - - 0 1").materialCode[kWhite], 648);
    EXPECT_GE(Setup("4k3/8/8/8/8/8/8/NN2K2N w - - 0 1").materialCode[kWhite], 0x4000);
}

TEST_F(PositionTest, AttackWordsCountDirectAndXrayAttackers)
{
    // Rooks doubled on the a-file: the rear one reaches beyond the front one as an x-ray.
    SearchPosition &pos = Setup("4k3/8/8/8/8/R7/8/R3K3 w - - 0 1");
    uint16_t rear = pos.squareSlot[A1];
    uint16_t front = pos.squareSlot[A3];
    EXPECT_EQ(pos.attacks[kWhite][A4].direct, front + kAttackIncrement[kRook]);
    // The x-ray word holds the direct attackers as well. The rear rook adds its slot bit and
    // kXrayIncrement, not the rook's own increment.
    EXPECT_EQ(pos.attacks[kWhite][A4].xray, front + kAttackIncrement[kRook] + rear + kXrayIncrement);
    // The front rook leaves the file: the rear rook attacks those squares directly.
    MakeMove(pos, MakeMoveCode(A3, C3));
    EXPECT_EQ(pos.attacks[kWhite][A4].direct, rear + kAttackIncrement[kRook]);
    EXPECT_EQ(pos.attacks[kWhite][A4].xray, rear + kAttackIncrement[kRook]);
    UnmakeMove(pos);

    // A bishop behind its own pawn reaches nothing beyond the pawn.
    SearchPosition &b = Setup("4k3/8/8/8/8/2P5/1B6/4K3 w - - 0 1");
    // The pawn on c3 attacks d4 itself, so the word isn't empty there; the mask picks out the
    // bishop's bit alone.
    EXPECT_EQ(b.attacks[kWhite][D4].xray & b.squareSlot[B2], 0u);
    EXPECT_EQ(b.attacks[kWhite][E5].xray & b.squareSlot[B2], 0u);

    // A queen x-rays through a rook on a rank but not through a bishop.
    SearchPosition &q = Setup("7k/8/8/8/Q1R1B3/8/8/4K3 w - - 0 1");
    EXPECT_NE(q.attacks[kWhite][D4].xray & q.squareSlot[A4], 0u);
    EXPECT_EQ(q.attacks[kWhite][D4].direct & q.squareSlot[A4], 0u);
    // The x-ray still reaches the blocking bishop's own square, e4, and ends there: f4 gets
    // nothing.
    EXPECT_NE(q.attacks[kWhite][E4].xray & q.squareSlot[A4], 0u);
    EXPECT_EQ(q.attacks[kWhite][F4].xray & q.squareSlot[A4], 0u);
    // ... and on a diagonal through a bishop but not through a rook.
    SearchPosition &d = Setup("4k3/8/8/8/3R4/2B5/8/Q3K3 w - - 0 1");
    EXPECT_NE(d.attacks[kWhite][D4].xray & d.squareSlot[A1], 0u);
    EXPECT_EQ(d.attacks[kWhite][E5].xray & d.squareSlot[A1], 0u);
}

// The capture leaves a4 occupied, but by a knight the rear rook can't look through. Make therefore
// has to redo the lines through a square that was never empty.
TEST_F(PositionTest, KnightTakingTheFrontRookEndsTheXray)
{
    SearchPosition &q = Setup("4k3/8/8/8/r7/8/1N5K/r7 w - - 0 1");
    uint16_t rear = q.squareSlot[A1];
    ASSERT_NE(q.attacks[kBlack][A5].xray & rear, 0u);
    ASSERT_EQ(MakeMove(q, Move("b2a4")), 1);
    EXPECT_EQ(q.attacks[kBlack][A5].xray & rear, 0u);
    ExpectConsistent();
    UnmakeMove(q);
    ExpectConsistent();
}

TEST_F(PositionTest, ThreatsFromTheExchangeTable)
{
    // A knight attacked by a pawn only.
    SearchPosition &pos = Setup("4k3/8/8/3p4/4N3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(pos.threatValue[E4], 52);
    EXPECT_TRUE(pos.threatenedSlots[kWhite] & pos.squareSlot[E4]);
    EXPECT_TRUE(pos.attackedSlots[kWhite] & pos.squareSlot[E4]);
    // The total is kept in units eight times finer than threatValue: 8 * 52 = 416.
    EXPECT_EQ(pos.threatTotal[kWhite], 8 * 52);
    // Defended by a pawn: it still loses 36.
    SearchPosition &defended = Setup("4k3/8/8/3p4/4N3/5P2/8/4K3 w - - 0 1");
    // The defence saves 52 - 36 = 16, and 8 * 16 = 128 is the amount valueSum loses for a pawn in
    // the en-passant test below.
    EXPECT_EQ(defended.threatValue[E4], 36);
    // Attacked by the king only and defended: attacked, not threatened.
    SearchPosition &king = Setup("8/8/8/4k3/4N3/5P2/8/4K3 w - - 0 1");
    EXPECT_EQ(king.threatValue[E4], 0);
    EXPECT_TRUE(king.attackedSlots[kWhite] & king.squareSlot[E4]);
    EXPECT_FALSE(king.threatenedSlots[kWhite] & king.squareSlot[E4]);
}

TEST_F(PositionTest, EnPassantSquareOnlyWhenAPawnCanTake)
{
    SearchPosition &pos = Setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    Play("e4");
    // No black pawn stands beside e4, so the double step leaves no square. After d5 the pawn on e5
    // can take, and d6 is set.
    EXPECT_EQ(pos.enPassant, 0);
    Play("a6");
    Play("e5");
    Play("d5");
    EXPECT_EQ(pos.enPassant, D6);
    Play("Nf3");
    EXPECT_EQ(pos.enPassant, 0);
    // The en-passant key is in the low word while the square is set.
    Setup("rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
    uint64_t withSquare = RootPosition().key;
    Setup("rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3");
    // The two set-ups differ only in the en-passant field, so every other part of the key cancels
    // in the XOR.
    EXPECT_EQ(withSquare ^ RootPosition().key, kEnPassantKeys[D6]);
}

TEST_F(PositionTest, CastlingRightsAndTheirKeys)
{
    SearchPosition &pos = Setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    uint64_t key = pos.key;
    Setup("r3k2r/6B1/8/8/8/8/8/R3K2R w KQkq - 0 1");
    MakeMove(RootPosition(), Move("Bxh8"));
    // Taking the rook on h8 removes the right worth 4 and leaves the other three, 15 - 4 = 11.
    EXPECT_EQ(RootPosition().castling, 1 | 2 | 8);
    UnmakeMove(RootPosition());
    SearchPosition &p = Setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    MakeMove(p, MakeMoveCode(E1, E2));
    // Both white rights go in one step, with a single key looked up by the set of rights lost. No
    // term for the side to move appears, as the key doesn't hold it.
    uint64_t expected = key ^ PieceSquareKey(kKing, kWhite, E1) ^ PieceSquareKey(kKing, kWhite, E2)
        ^ kCastlingSetKeys[kWhiteKingSide | kWhiteQueenSide];
    EXPECT_EQ(p.key, expected);
    EXPECT_EQ(p.castling, kBlackKingSide | kBlackQueenSide);
    UnmakeMove(p);
    EXPECT_EQ(p.key, key);
}

TEST_F(PositionTest, PromotionsAndEnPassantUseFixedAmounts)
{
    SearchPosition &pos = Setup("4k3/1P6/8/8/8/8/8/4K1Q1 w - - 0 1");
    uint16_t code = pos.materialCode[kWhite];
    int value = pos.valueSum[kWhite];
    MakeMove(pos, MakeMoveCode(B7, B8, kMovePromoteQueen));
    EXPECT_GE(pos.materialCode[kWhite], 648);
    // A queen comes and a pawn goes, so the code changes by the difference of their weights. The
    // knight case below works the same way with 8.
    EXPECT_EQ(pos.materialCode[kWhite], code + 323);
    EXPECT_EQ(pos.valueSum[kWhite], value + 1120);
    EXPECT_EQ(pos.lastGain, 1120);
    UnmakeMove(pos);
    EXPECT_EQ(pos.materialCode[kWhite], code);
    EXPECT_EQ(pos.valueSum[kWhite], value);

    SearchPosition &n = Setup("4k3/1P6/8/8/8/8/8/1N2K1N1 w - - 0 1");
    code = n.materialCode[kWhite];
    MakeMove(n, MakeMoveCode(B7, B8, kMovePromoteKnight));
    // The third knight also adds 0x4000 for unusual material, and unmake has to take that off
    // again.
    EXPECT_EQ(n.materialCode[kWhite], code + 8 + 0x4000);
    UnmakeMove(n);
    EXPECT_EQ(n.materialCode[kWhite], code);

    SearchPosition &e = Setup("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    int blackValue = e.valueSum[kBlack];
    MakeMove(e, Move("exd6"));
    // The captured pawn stands on d5, not on the target square d6, yet its full 128 must leave
    // Black's sum and show as the gain.
    EXPECT_EQ(e.valueSum[kBlack], blackValue - 128);
    EXPECT_EQ(e.lastGain, 128);
    UnmakeMove(e);
    EXPECT_EQ(e.valueSum[kBlack], blackValue);
}

// The undo record of a move: kinds, history index (to + 64 * (kind - 1) + 384 * mover), captured
// slot, check flag, and the position's last gain (64 for castling, the victim's value).
TEST_F(PositionTest, UndoRecordDescribesTheMove)
{
    // The kinds field is the mover's kind times 16 plus the victim's kind, with 0 for no capture.
    // In the history index a king gives 64 * 5, a rook 64 * 3 and a knight 64; Black adds 384.
    const struct
    {
        const char *fen;
        MoveCode move;
        int kinds, historyIndex, capturedSlot;
        uint32_t flags;
        int lastGain;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", MakeMoveCode(E1, G1, kMoveCastle), kKing * 16, G1 + 64 * 5, 0,
            kUndoPushed, 64},
        // The rook on a1 took slot 2 (a1 comes before h1); Rxa1 checks along the first rank.
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", MakeMoveCode(A8, A1, kMoveCapture), kRook * 16 + kRook,
            A1 + 64 * 3 + 384, 1 << kRookSlotA, kUndoPushed | kUndoGivesCheck, 590},
        {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", MakeMoveCode(G1, F3), kKnight * 16, F3 + 64, 0, kUndoPushed, 0},
    };
    for (const auto &c : cases) {
        SearchPosition &pos = Setup(c.fen);
        // Key and mover are read before the move, because the record must hold the values from
        // before it.
        const uint64_t key = pos.key;
        const int mover = pos.sideToMove;
        ASSERT_EQ(MakeMove(pos, c.move), 1) << c.fen;
        const UndoRecord &undo = *pos.undoTop;
        EXPECT_EQ(undo.key, key) << c.fen;
        EXPECT_EQ(undo.move, c.move) << c.fen;
        EXPECT_EQ(undo.mover, mover) << c.fen;
        EXPECT_EQ(undo.kinds, c.kinds) << c.fen;
        EXPECT_EQ(undo.historyIndex, c.historyIndex) << c.fen;
        EXPECT_EQ(undo.capturedSlot, c.capturedSlot) << c.fen;
        EXPECT_EQ(undo.flags, c.flags) << c.fen;
        EXPECT_EQ(undo.storedMove, 0) << c.fen;
        EXPECT_EQ(pos.lastGain, c.lastGain) << c.fen;
        UnmakeMove(pos);
    }
}

TEST_F(PositionTest, MakeReportsMovesThatLeaveTheKingAttacked)
{
    SearchPosition &pos = Setup("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
    SearchPosition before = pos;
    // d2 lies on the rook's rank, so make returns 0. The move is on the board all the same and
    // must be unmade.
    EXPECT_EQ(MakeMove(pos, MakeMoveCode(E1, D2)), 0);
    UnmakeMove(pos);
    EXPECT_EQ(pos.key, before.key);
    ExpectConsistent();
    EXPECT_EQ(MakeMove(pos, MakeMoveCode(E1, E2, kMoveCapture)), 1);
    UnmakeMove(pos);
}

TEST_F(PositionTest, SetupRefusesACapturableKing)
{
    SearchPosition &pos = Setup("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    WriteStartPosition(pos);
    pos.board[E2] = kEmpty;
    pos.colour[E2] = kNoColour;
    // A white rook beside the black king, with White to move, could take the king at once, so
    // set-up must return 0.
    pos.board[E7] = kRook;
    pos.colour[E7] = kWhite;
    pos.board[E8] = kKing;
    EXPECT_EQ(SetupPosition(kWhite, 0), 0);
}

} // namespace

namespace {

TEST_F(PositionTest, CopiedBlockWorksOnItsOwn)
{
    Setup("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    auto *copy = static_cast<PositionBlock *>(AllocateTracked("", 1, sizeof(PositionBlock)));
    ASSERT_NE(copy, nullptr);
    memcpy(copy, g_rootBlock, sizeof(PositionBlock));
    // After the plain copy the pointers inside the block still lead into the root block; rebasing
    // turns them to the same offsets in the copy. Without it, moves made on the copy would write
    // to the root's undo stack.
    RebasePositionBlock(copy, g_rootBlock);
    EXPECT_EQ(copy->pos.undoTop - copy->undoStack, g_rootBlock->pos.undoTop - g_rootBlock->undoStack);
    // This snapshot is compared at the end to show that generating and making on the copy left the
    // root position alone.
    SearchPosition root = RootPosition();
    int count = GenerateMoveList(copy->pos, 1, 0);
    // The test stops here on an empty list, since the first entry is read and played below.
    ASSERT_GT(count, 0);
    EXPECT_GE(copy->listStart[1], copy->moves);
    EXPECT_LT(copy->listStart[1], copy->moves + kMoveBufferSize);
    MakeMove(copy->pos, copy->listStart[1][0].move);
    // The copy began with the root's node count, so one move made on it puts it exactly one ahead.
    EXPECT_EQ(copy->ownNodes, g_rootBlock->ownNodes + 1);
    char message[256];
    EXPECT_TRUE(VerifyPosition(copy->pos, nullptr, message, sizeof message)) << message;
    UnmakeMove(copy->pos);
    EXPECT_EQ(memcmp(&root, &RootPosition(), sizeof root), 0);
    FreeTracked(copy);
}

} // namespace
