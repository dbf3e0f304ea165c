#include <cstring>

#include "boardfixture.h"

using ZerezEnd = BoardTest;

namespace {

// The letters an electronic board reports for a position, in its normal or rotated square order.
QByteArray boardLetters(const Board &b, bool rotated)
{
    QByteArray letters(64, '.');
    for (int i = 0; i < 64; ++i)
        letters[i] = Board::PieceLetters[b.squares[rotated ? i ^ 56 : i ^ 7]];
    return letters;
}

} // namespace

TEST_F(ZerezEnd, MateStalemateAndMaterial)
{
    struct Case
    {
        const char *fen;
        bool checkmate, stalemate, materialDraw;
    } cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true, false, false},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, true, false},
        {"7k/8/5Q2/6K1/8/8/8/8 b - - 0 1", false, false, false},
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", false, false, true},
        {"4k3/8/8/8/8/8/8/1N2K3 b - - 0 1", false, false, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", false, false, true},
        {"4kn2/8/8/8/8/8/8/4K3 w - - 0 1", false, false, true},
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", false, false, false},
        {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", false, false, false},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", false, false, false},
        {"4k3/7p/8/8/8/8/8/4K3 w - - 0 1", false, false, false},
        // A bare king may still be mated or stalemated.
        {"7k/8/6K1/8/8/8/8/6R1 b - - 0 1", false, false, false},
        {"k7/8/1QK5/8/8/8/8/8 b - - 0 1", false, true, false},
    };
    for (const Case &c : cases) {
        const Board b = fen(c.fen);
        EXPECT_EQ(b.isCheckmate(), c.checkmate) << c.fen;
        EXPECT_EQ(b.isStalemate(), c.stalemate) << c.fen;
        EXPECT_EQ(b.isMaterialDraw(), c.materialDraw) << c.fen;
        EXPECT_EQ(b.isEndOfGame(), c.checkmate || c.stalemate || c.materialDraw) << c.fen;
    }
    Board mated = fen("6Rk/8/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_FALSE(mated.isCheckmate()) << "the king takes the rook";
    Board mate = fen("6Rk/8/7K/8/8/8/8/8 b - - 0 1");
    EXPECT_FALSE(mate.isCheckmate()) << "g8 is not protected";
    Board backRank = fen("R6k/6pp/8/8/8/8/8/6K1 b - - 0 1");
    EXPECT_TRUE(backRank.isCheckmate());
}

TEST_F(ZerezEnd, CanSideWin)
{
    struct Case
    {
        const char *fen;
        Color side;
        bool canWin;
    } cases[] = {
        {"5b2/8/8/8/8/8/8/k1B1K3 w - - 0 1", White, false}, // bishops on squares of one colour
        {"4b3/8/8/8/8/8/8/k1B1K3 w - - 0 1", White, true}, // bishops of opposite colours
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", White, false},
        {"4k3/7p/8/8/8/8/8/2B1K3 w - - 0 1", White, true},
        {"4kn2/8/8/8/8/8/8/2B1K3 w - - 0 1", White, true},
        {"3qk3/8/8/8/8/8/8/1N2K3 w - - 0 1", White, false}, // a knight against a lone queen
        {"3rk3/8/8/8/8/8/8/1N2K3 w - - 0 1", White, true},
        {"4kb2/8/8/8/8/8/8/1N2K3 w - - 0 1", White, true},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", White, false},
        {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", White, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", Black, false},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", White, true},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", Black, false},
        {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", Black, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fen(c.fen).canSideWin(c.side), c.canWin) << c.fen << " side " << int(c.side);
}

TEST_F(ZerezEnd, EngineResignation)
{
    // Black: king, rook and pawns against king, two rooks and the same pawns.
    const Board b = fen("4k3/pppp4/8/8/8/8/PPPP4/R3K2R b - - 0 30");
    EXPECT_TRUE(b.engineResigns(Black, -500, 0, 2800));
    EXPECT_FALSE(b.engineResigns(Black, -400, 0, 2800));
    EXPECT_FALSE(b.engineResigns(White, 500, 0, 2800));
    // A weaker engine and a rising score both widen the margin.
    EXPECT_FALSE(b.engineResigns(Black, -500, 0, 1400)); // (800 / 40)^2 + 325 = 725
    EXPECT_FALSE(b.engineResigns(Black, -500, 200, 2800));
    EXPECT_TRUE(b.engineResigns(Black, -500, -200, 2800));
    Board blackRook = fen("r3k3/pppp4/8/8/8/8/PPPP4/R3K2R b - - 0 30");
    EXPECT_TRUE(fen("4k3/pppp4/8/8/8/8/PPPP4/R3K2R b - - 0 30").engineResigns(Black, -1000, 0, 2800));
    EXPECT_TRUE(blackRook.engineResigns(Black, -1000, 0, 2800));
    EXPECT_FALSE(blackRook.engineResigns(Black, -1000, 0, 2200 - 40 * 14)) << "margin 325 + 196 above 500";
    // Against a lone queen the margin grows by 150.
    const Board queen = fen("3qk3/8/8/8/8/8/8/R3K3 w - - 0 30");
    EXPECT_FALSE(queen.engineResigns(White, -2000, 0, 2800)) << "deficit 475 is not above 325 + 150";
    const Board knight = fen("3qk3/8/8/8/8/8/8/4K2N w - - 0 30");
    EXPECT_TRUE(knight.engineResigns(White, -425, 0, 2800));
    EXPECT_FALSE(knight.engineResigns(White, -424, 0, 2800));
    // With a queen and more, the margin grows by half.
    const Board heavy = fen("q2rk2r/8/8/8/8/8/8/Q2RK3 w - - 0 30");
    EXPECT_FALSE(heavy.engineResigns(White, -586, 0, 2800));
    EXPECT_TRUE(heavy.engineResigns(White, -587, 0, 2800));
}

TEST_F(ZerezEnd, DrawOffers)
{
    int trend = 0;
    EXPECT_TRUE(fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1").engineAcceptsDraw(White, 0, trend, 0));
    // Bare kings are weak material: a score up to 100 still accepts.
    EXPECT_TRUE(fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1").engineAcceptsDraw(White, 100, trend, 0));
    EXPECT_FALSE(fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1").engineAcceptsDraw(White, 101, trend, 0));

    // Symmetrical pawns, equal material: accepted after move 30 at score 0.
    const Board early = fen("4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 30");
    const Board late = fen("4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 31");
    EXPECT_FALSE(early.engineAcceptsDraw(White, 0, trend, 0));
    EXPECT_TRUE(late.engineAcceptsDraw(White, 0, trend, 0));
    EXPECT_FALSE(late.engineAcceptsDraw(White, 10, trend, 0));
    // Four non-rising evaluations give a tolerance of 16.
    EXPECT_TRUE(late.engineAcceptsDraw(White, 10, trend, 4));
    int rising = 20;
    EXPECT_FALSE(late.engineAcceptsDraw(White, 0, rising, 4));
    // A clearly worse side accepts at once.
    EXPECT_TRUE(fen("4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 2").engineAcceptsDraw(White, -150, trend, 0));
    // Pawns on different files need move 80.
    const Board asymmetric79 = fen("4k3/ppp4p/8/8/8/8/PPPP4/4K3 w - - 0 80");
    const Board asymmetric81 = fen("4k3/ppp4p/8/8/8/8/PPPP4/4K3 w - - 0 81");
    EXPECT_FALSE(asymmetric79.engineAcceptsDraw(White, 0, trend, 0));
    EXPECT_TRUE(asymmetric81.engineAcceptsDraw(White, 0, trend, 0));
    // Weak material without pawns accepts with a score up to 100.
    const Board knights = fen("4k3/p7/8/8/8/8/8/1NN1K3 w - - 0 2");
    EXPECT_TRUE(knights.engineAcceptsDraw(White, 90, trend, 0));
    EXPECT_FALSE(knights.engineAcceptsDraw(White, 110, trend, 0));
    // Bishops of opposite colours with pawns: tolerance 60, same files and pieces: move 50 rule.
    const Board bishops = fen("2b1k3/pppp4/8/8/8/8/PPPP4/2B1K3 w - - 0 80");
    EXPECT_TRUE(bishops.engineAcceptsDraw(White, 60, trend, 0));
    EXPECT_FALSE(bishops.engineAcceptsDraw(White, 61, trend, 0));
}

TEST_F(ZerezEnd, Adjudication)
{
    const Board early = fen("4k3/8/8/8/8/8/8/4K3 w - - 0 50");
    const Board late = fen("4k3/8/8/8/8/8/8/4K3 w - - 0 51");
    EXPECT_EQ(early.adjudicatePosition(White, 350, 350, 100, 0), WhiteWins);
    EXPECT_EQ(early.adjudicatePosition(Black, 350, 350, 100, 0), BlackWins);
    EXPECT_EQ(early.adjudicatePosition(White, -301, -350, 100, 0), BlackWins);
    EXPECT_EQ(early.adjudicatePosition(Black, -301, -350, 100, 0), WhiteWins);
    EXPECT_EQ(early.adjudicatePosition(White, 250, 350, 100, 0), ResultUnknown);
    EXPECT_EQ(late.adjudicatePosition(White, 250, 350, 100, 0), Draw);
    EXPECT_EQ(early.adjudicatePosition(White, 300, 350, 100, 0), ResultUnknown) << "300 is not above 300";
}

TEST_F(ZerezEnd, ElectronicBoardOrientation)
{
    const Board kings = fen("8/8/8/k7/K7/8/8/8 w - - 0 1");
    bool decided = false;
    EXPECT_FALSE(kings.m2000RotationCheck(boardLetters(kings, false).constData(), true, decided));
    EXPECT_TRUE(decided);
    decided = false;
    const Board other = fen("8/8/8/8/8/8/8/8 w - - 0 1");
    QByteArray rotatedLetters(64, '.');
    rotatedLetters[sq("a4") ^ 56] = 'K';
    rotatedLetters[sq("a5") ^ 56] = 'k';
    EXPECT_TRUE(other.m2000RotationCheck(rotatedLetters.constData(), false, decided));
    EXPECT_TRUE(decided);

    // Otherwise the orientation changes only on a clear difference of 3 or more mismatches.
    const Board start = Board::p_standardBoard;
    decided = false;
    EXPECT_FALSE(start.m2000RotationCheck(boardLetters(start, false).constData(), false, decided));
    EXPECT_TRUE(start.m2000RotationCheck(boardLetters(start, true).constData(), false, decided));
    EXPECT_FALSE(start.m2000RotationCheck(boardLetters(start, false).constData(), true, decided));
    EXPECT_TRUE(start.m2000RotationCheck(boardLetters(start, true).constData(), true, decided));
    EXPECT_FALSE(decided);
    // The start position read rotated differs only by the kings and queens: 4 mismatches.
    QByteArray nearly = boardLetters(start, false);
    nearly[sq("e2") ^ 7] = '.';
    nearly[sq("e4") ^ 7] = 'P';
    EXPECT_FALSE(start.m2000RotationCheck(nearly.constData(), false, decided));

    unsigned char codes[64];
    std::memcpy(codes, start.squares, 64);
    codes[sq("e2")] = Empty;
    codes[sq("e4")] = WhitePawn;
    unsigned char out[64];
    ASSERT_EQ(start.m2000BoardDifferences(codes, out), 2);
    EXPECT_EQ(out[0], sq("e2"));
    EXPECT_EQ(out[1], sq("e4"));
    EXPECT_EQ(start.m2000BoardDifferences(start.squares, out), 0);
}
