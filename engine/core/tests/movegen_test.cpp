// Generators and move tests on positions that show their particular rules.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "makemove.h"
#include "movegen.h"

using namespace engine;

namespace {

// Turns the half-open range [begin, end) into move texts in list order. The buffer is reused for
// each move, which works because every text is copied into its own string.
std::vector<std::string> Texts(const ScoredMove *begin, const ScoredMove *end)
{
    std::vector<std::string> texts;
    char text[8];
    for (const ScoredMove *m = begin; m < end; ++m) {
        texts.push_back(MoveToText(m->move, text));
    }
    return texts;
}

class GeneratorTest : public EngineTest
{
protected:
    // Runs both generators on the position last set up. The quiet moves are appended where the
    // captures end, so tests may rely on captures and promotions coming first.
    std::vector<ScoredMove> All(int flags = kGenUnderpromotions)
    {
        SearchPosition &pos = RootPosition();
        ScoredMove list[kMovesPerPly];
        ScoredMove *end = GenerateCaptures(pos, pos.sideToMove, flags, list);
        end = GenerateQuietMoves(pos, pos.sideToMove, flags, end);
        return std::vector<ScoredMove>(list, end);
    }
};

TEST_F(GeneratorTest, StartPositionGivesPawnsFromHighestSlotThenKnights)
{
    SearchPosition &pos = Setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    int count = GenerateMoveList(pos, 1, 0);
    ASSERT_EQ(count, 20);
    std::vector<std::string> expected = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4",
        "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "g1f3", "g1h3", "b1a3", "b1c3"};
    PositionBlock *block = BlockOf(&pos);
    // The list of ply 1 ends where that of ply 2 starts, so the generator must also have set
    // listStart[2]. The expected order has each pawn's single push before its double push, and the
    // g1 knight before the b1 knight.
    EXPECT_EQ(Texts(block->listStart[1], block->listStart[2]), expected);
}

TEST_F(GeneratorTest, PromotionsWithUnderpromotionsAndScores)
{
    Setup("1n1r4/2P5/8/8/8/8/8/k3K3 w - - 0 1");
    std::vector<ScoredMove> moves = All();
    std::vector<std::string> texts = Texts(moves.data(), moves.data() + moves.size());
    // Rook first (the dearer victim), then the knight, then the push.
    std::vector<std::string> expected = {"c7d8q", "c7d8n", "c7d8r", "c7d8b", "c7b8q", "c7b8n", "c7b8r",
        "c7b8b", "c7c8q", "c7c8n", "c7c8r", "c7c8b"};
    // Only the first twelve moves are compared; the king's quiet moves come after them.
    std::vector<std::string> promotions(texts.begin(), texts.begin() + 12);
    EXPECT_EQ(promotions, expected);
    // A promotion's score is the victim's part plus a part for the new piece. Taking the rook
    // gives 590, so the queen scores 1646, the knight 110, the rook -18 and the bishop -242. The
    // plain push at index 8 has no victim and keeps just the queen's 1056.
    EXPECT_EQ(moves[0].score, 590 + 1056);
    EXPECT_EQ(moves[1].score, 590 - 480);
    EXPECT_EQ(moves[2].score, 590 - 608);
    EXPECT_EQ(moves[3].score, 590 - 832);
    EXPECT_EQ(moves[8].score, 1056);
}

TEST_F(GeneratorTest, KnightUnderpromotionOnlyBelowThreeKnights)
{
    auto hasKnightPromotion = [this](const char *fen) {
        Setup(fen);
        for (const ScoredMove &m : All()) {
            if (MoveKind(m.move) == kMovePromoteKnight) {
                return true;
            }
        }
        return false;
    };
    // With two knights on the board a third may still be made; with three, the generator leaves
    // the knight promotion out even though underpromotions are asked for.
    EXPECT_TRUE(hasKnightPromotion("8/1P6/8/8/8/8/8/k1NNK3 w - - 0 1"));
    EXPECT_FALSE(hasKnightPromotion("8/1P6/8/8/8/8/8/kNNNK3 w - - 0 1"));
}

TEST_F(GeneratorTest, CastlingNeedsSafeAndEmptySquares)
{
    struct Case
    {
        const char *fen;
        bool kingSide;
        bool queenSide;
    };
    // In order: nothing in the way; a knight on b1 blocks the queen side although the king never
    // crosses b1; a rook on f2 attacks f1; a rook on d2 attacks d1; a rook on b2 attacks only b1,
    // which the castling rook crosses but the king does not, so both sides stay allowed.
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", true, false},
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", false, true},
        {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1", true, false},
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", true, true},
    };
    for (const Case &c : cases) {
        Setup(c.fen);
        std::vector<ScoredMove> moves = All();
        auto has = [&](MoveCode move) {
            return std::any_of(
                moves.begin(), moves.end(), [move](const ScoredMove &m) { return m.move == move; });
        };
        EXPECT_EQ(has(MakeMoveCode(E1, G1, kMoveCastle)), c.kingSide) << c.fen;
        EXPECT_EQ(has(MakeMoveCode(E1, C1, kMoveCastle)), c.queenSide) << c.fen;
    }
    // The move code of White's king-side castling.
    EXPECT_EQ(MakeMoveCode(E1, G1, kMoveCastle), 0x1106);
    // The target square fills the low six bits and the origin the next six: e2 is 12 and e4 is 28,
    // so 12 * 64 + 28 = 0x031c. A quiet move adds nothing above them.
    EXPECT_EQ(MakeMoveCode(E2, E4), 0x031c);
}

TEST_F(GeneratorTest, DoubleCheckAllowsKingMovesOnly)
{
    SearchPosition &pos = Setup("4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1");
    ScoredMove list[kMovesPerPly];
    int out = 0;
    ScoredMove *end = GenerateEvasions(pos, kWhite, 0, &out, list);
    EXPECT_TRUE(out & 0x2000);
    // The low byte of out must equal the length of the list, while the bit tested above is set in
    // this position with two checking pieces.
    EXPECT_EQ(out & 0xff, end - list);
    for (ScoredMove *m = list; m < end; ++m) {
        EXPECT_EQ(MoveFrom(m->move), E1);
    }
    // The rook on a1 covers d1 and, through the king, f1; the knight on f3 covers d2. Treating f1
    // as free because the king itself shields it would be wrong.
    EXPECT_EQ(Texts(list, end), (std::vector<std::string> {"e1e2", "e1f2"}));
}

TEST_F(GeneratorTest, EvasionsBlockCaptureAndCaptureEnPassant)
{
    // The pawn that just moved two squares gives check; en passant takes it.
    SearchPosition &pos = Setup("8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1");
    ScoredMove list[kMovesPerPly];
    int out = 0;
    ScoredMove *end = GenerateEvasions(pos, kBlack, 0, &out, list);
    std::vector<std::string> texts = Texts(list, end);
    // En passant lands on d3, not on the checking pawn's d4, so a search for moves to the
    // checker's square alone would miss it.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "e4d3"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "c5d4"), texts.end());
    // Interposition by a piece and by a pawn push.
    Setup("4k3/8/8/b7/8/8/1PP5/1N2K3 w - - 0 1");
    end = GenerateEvasions(RootPosition(), kWhite, 0, &out, list);
    texts = Texts(list, end);
    // Sorted because this case checks which evasions exist, not their order. The bishop's line
    // runs over b4, c3 and d2: two knight moves and two pawn pushes block it, and the king has
    // four squares off it.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(
        texts, (std::vector<std::string> {"b1c3", "b1d2", "b2b4", "c2c3", "e1d1", "e1e2", "e1f1", "e1f2"}));
}

TEST_F(GeneratorTest, EnPassantThatExposesTheKingIsIllegal)
{
    // The capture takes both b5 and c5 off the fifth rank at once and opens the line from the h5
    // rook to the king on a5. Neither pawn is pinned by itself, so an ordinary pin test would not
    // notice.
    SearchPosition &pos = Setup("8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1");
    MoveCode move = MakeMoveCode(B5, C6, kMoveEnPassant);
    EXPECT_EQ(IsMoveLegal(pos, move), 0);
    EXPECT_EQ(MakeMove(pos, move), 0);
    // A move that MakeMove reports as illegal with 0 is still taken back here, so the caller must
    // pair the calls either way.
    UnmakeMove(pos);
}

TEST_F(GeneratorTest, PseudoLegalityCompletesKinds)
{
    Setup("k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1");
    // The move is given without a kind. The check fills it in through the reference, choosing the
    // queen for a pawn reaching the last rank, while a kind already given, such as the knight
    // below, is kept.
    MoveCode move = MakeMoveCode(E7, E8);
    EXPECT_EQ(IsPseudoLegalMove(RootPosition(), move), 1);
    EXPECT_EQ(move, MakeMoveCode(E7, E8, kMovePromoteQueen));
    move = MakeMoveCode(E7, E8, kMovePromoteKnight);
    EXPECT_EQ(IsPseudoLegalMove(RootPosition(), move), 1);
    EXPECT_EQ(move, MakeMoveCode(E7, E8, kMovePromoteKnight));
    // e5 is empty, so there is no piece to move; the next case has a king, but d8 is far out of
    // its reach.
    move = MakeMoveCode(E5, E6);
    EXPECT_EQ(IsPseudoLegalMove(RootPosition(), move), 0);
    move = MakeMoveCode(E1, D8);
    EXPECT_EQ(IsPseudoLegalMove(RootPosition(), move), 0);
    move = MakeMoveCode(E7, D8);
    EXPECT_EQ(IsPseudoLegalMove(RootPosition(), move), 1);
    EXPECT_EQ(move, MakeMoveCode(E7, D8, kMovePromoteQueen));
}

TEST_F(GeneratorTest, GivesCheckFindsDiscoveredChecks)
{
    SearchPosition &pos = Setup("4k3/8/8/8/4B3/8/8/K3R3 w - - 0 1");
    // From d5 the bishop does not attack e8, so the check comes from the rook on e1 behind it.
    // From c6 the bishop checks as well, and the result then names the bishop.
    EXPECT_EQ(GivesCheck(pos, MakeMoveCode(E4, D5)), kRook);
    EXPECT_EQ(GivesCheck(pos, MakeMoveCode(E4, C6)), kBishop);
    EXPECT_EQ(GivesCheck(pos, MakeMoveCode(A1, B1)), 0);
    EXPECT_EQ(IsOnOpenKingLine(pos, kWhite, E4), 1);
    // e2 is on the same file, but the bishop on e4 still stands between it and the king.
    EXPECT_EQ(IsOnOpenKingLine(pos, kWhite, E2), 0);
}

TEST_F(GeneratorTest, QuiescenceListHoldsCapturesPromotionsAndChecks)
{
    const char *fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "4k3/1P4P1/8/3B4/8/8/1p4p1/4K3 w - - 0 1",
        "3q1rk1/3r1ppp/8/1b6/8/B2Q4/3R1PPP/3R2K1 w - - 0 1",
        "6k1/8/8/8/6N1/8/1B2R3/3QK3 w - - 0 1",
    };
    for (const char *fen : fens) {
        SearchPosition &pos = Setup(fen);
        int count = GenerateQuiescenceList(pos, 1, kGenChecks | kGenSeventhPushes);
        PositionBlock *block = BlockOf(&pos);
        std::set<MoveCode> listed;
        for (ScoredMove *m = block->listStart[1]; m < block->listStart[1] + count; ++m) {
            // The top bit is masked off so that a mark there cannot make a listed capture look
            // missing in the comparison below.
            listed.insert(m->move & 0x7fff);
            bool quiet = MoveKind(m->move) == kMoveQuiet;
            // Only quiet moves with score 0 are held to the check rule; a quiet move with another
            // score is passed over.
            if (quiet && m->score == 0) {
                // Every quiet move of the list gives check.
                int enemy = pos.sideToMove ^ 1;
                // enemy is worked out before the move because making it changes the side to move.
                // Afterwards enemy ^ 1 is the side that moved, and it must attack the enemy king
                // directly.
                MakeMove(pos, m->move);
                EXPECT_NE(pos.attacks[enemy ^ 1][KingSquare(pos, enemy)].direct, 0u)
                    << fen << " " << std::hex << m->move;
                UnmakeMove(pos);
            }
        }
        ScoredMove captures[kMovesPerPly];
        ScoredMove *end = GenerateCaptures(pos, pos.sideToMove, 0, captures);
        for (ScoredMove *m = captures; m < end; ++m) {
            EXPECT_TRUE(listed.count(m->move)) << fen;
        }
    }
    // Knight, rook and queen checks of the last position, each once.
    SearchPosition &pos = Setup("6k1/8/8/8/6N1/8/1B2R3/3QK3 w - - 0 1");
    int count = GenerateQuiescenceList(pos, 1, kGenChecks);
    PositionBlock *block = BlockOf(&pos);
    std::vector<std::string> texts = Texts(block->listStart[1], block->listStart[1] + count);
    std::set<std::string> unique(texts.begin(), texts.end());
    // The set drops repeats, so equal sizes mean that no move was listed twice, for example by two
    // different steps of the generator.
    EXPECT_EQ(unique.size(), texts.size());
    for (const char *expected : {"g4f6", "g4h6", "d1d5", "e2e8", "d1d8", "d1b3"}) {
        EXPECT_TRUE(unique.count(expected)) << expected;
    }
}

TEST_F(GeneratorTest, DiscoveredCheckMovesLeaveTheLineWithoutDirectChecks)
{
    SearchPosition &pos = Setup("4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1");
    ScoredMove list[kMovesPerPly];
    ScoredMove *end = GenerateDiscoveredCheckMoves(pos, kWhite, E4, E8, list);
    std::vector<std::string> texts = Texts(list, end);
    // The knight on e4 has eight moves, and each opens the e1 rook's line to e8. d6 and f6 also
    // attack e8 directly and are left out, which leaves six.
    EXPECT_EQ(texts.size(), 6u);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "e4d6"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "e4f6"), 0);
}

} // namespace
