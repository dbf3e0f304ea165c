// Position signatures: the fields of single positions, and the game signature
// that updateSignatures accumulates move by move, checked against one built
// from scratch from every position of the game.
#include "board.h"
#include "gamesignature.h"
#include "materialclasses.h"
#include "randomgames.h"
#include "signaturebuilder.h"

#include <scratchsignature.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <random>

namespace {

class BoardSignature : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Board::initialize(); }
};

Board played(const Board &start, const QString &sans, std::vector<Move> *moves = nullptr)
{
    Board board = start;
    const QStringList list = sans.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &san : list) {
        const Move m = board.parseMove(san);
        EXPECT_FALSE(m.moveIsZero()) << qPrintable(san) << " in " << qPrintable(board.toFen());
        if (moves)
            moves->push_back(m);
        board.doMove(m);
    }
    return board;
}

// The game signature of a line, accumulated the way the game builders do.
GameSignature accumulate(const Board &start, const std::vector<Move> &moves)
{
    Board board = start;
    GameSignature sig = board.buildSignatures();
    int quietRun = 1;
    for (const Move &m : moves) {
        board.doMove(m);
        const bool tactical = m.isTactical();
        board.updateSignatures(sig, m, !tactical && quietRun > 0);
        quietRun = tactical ? 0 : quietRun + 1;
    }
    return sig;
}

GameSignature signatureOf(const QString &sans)
{
    std::vector<Move> moves;
    played(Board::p_standardBoard, sans, &moves);
    return accumulate(Board::p_standardBoard, moves);
}

TEST_F(BoardSignature, StartPosition)
{
    const GameSignature sig = Board::p_standardBoard.buildSignatures();
    EXPECT_EQ(sig.whitePieces(), 0u);
    EXPECT_EQ(sig.blackPieces(), 0u);
    EXPECT_EQ(sig.whitePawns(), 0x87u);
    EXPECT_EQ(sig.blackPawns(), 0x87u);
    EXPECT_EQ(sig.whiteCombo(), 1u);
    EXPECT_EQ(sig.blackCombo(), 1u);
    const PieceOriginGaps gaps = sig.pieceOriginGaps();
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(gaps.lane(lane), 1) << lane;
    for (int lane = 4; lane < 8; ++lane)
        EXPECT_EQ(gaps.lane(lane), 0x8000) << lane;
    const PawnStructure &ps = sig.pawnStructure();
    for (int window = 0; window < 8; ++window)
        EXPECT_EQ(ps.patternSet(window), 0x8000) << window;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ps.attributeByte(i), 0) << i;
    const int full = MaterialClass::classOf(1, 2, MaterialClass::BishopPair, 2);
    EXPECT_EQ(sig.materialSig(), Board::g_materialTable[full][full] | (1ull << 34));
    EXPECT_EQ(Board::p_standardBoard.sampleMaterial(), sig.materialSig());
}

// The back ranks' origin gaps read each square's man against the one it starts with: every
// man of the right type and colour counts, one of the other colour or type does not, in
// set-ups (Zerez960, men on the other side's rank) and along random games alike.
TEST_F(BoardSignature, BackRankGapsReadTheMenOnTheirHomeSquares)
{
    auto expected = [](const Board &b, Color c) {
        const int shift = c == White ? 0 : 56;
        const quint64 home = (b.bbKnights & 0x42ull << shift) | (b.bbBishops & 0x24ull << shift)
            | (b.bbRooks & 0x81ull << shift) | (b.bbKings & 0x10ull << shift) | (b.bbQueens & 0x08ull << shift);
        return SignatureFold::BackRankGapBits[((home & b.bb[c]) >> shift) & 0xFF] << (16 * c);
    };
    std::vector<Board> boards;
    for (const char *text : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
             "RNBQKBNR/8/8/8/8/8/8/rnbqkbnr w - - 0 1", "rnbkqbnr/8/8/8/8/8/8/RNBKQBNR w - - 0 1",
             "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
             "rNbqkBnr/8/8/8/8/8/8/RnBQKbNR w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"})
        boards.emplace_back(QString::fromLatin1(text));
    std::mt19937 rng(17);
    for (int game = 0; game < 20; ++game) {
        std::vector<Move> moves;
        randomgames::randomGame(Board::p_standardBoard, 120, rng, &moves);
        Board board = Board::p_standardBoard;
        for (const Move &m : moves) {
            board.doMove(m);
            boards.push_back(board);
        }
    }
    for (const Board &b : boards) {
        EXPECT_EQ(SignatureFold::backRankGaps<White>(b), expected(b, White)) << qPrintable(b.toFen());
        EXPECT_EQ(SignatureFold::backRankGaps<Black>(b), expected(b, Black)) << qPrintable(b.toFen());
    }
}

TEST_F(BoardSignature, PawnSquaresOnlyGrow)
{
    const quint64 e2Bit = 1ull << 12, e4Bit = 1ull << 28;
    GameSignature sig = signatureOf(QStringLiteral("e4"));
    EXPECT_EQ(sig.whitePawns() & (e2Bit | e4Bit), e2Bit | e4Bit);
    sig = signatureOf(QStringLiteral("e4 d5 exd5 Qxd5 Nc3 Qa5"));
    EXPECT_EQ(sig.whitePawns() & (e2Bit | e4Bit), e2Bit | e4Bit);
    // d7 left (home bit set), d5 visited.
    EXPECT_TRUE(sig.blackPawns() & (1ull << 51));
    EXPECT_TRUE(sig.blackPawns() & (1ull << 35));
}

TEST_F(BoardSignature, CapturesLowerTheVictimsCounts)
{
    // White captures a pawn, then a knight, then a bishop; Black never captures.
    const Board start(QStringLiteral("4k3/1p6/2n5/8/4b3/8/8/1Q2K3 w - - 0 1"));
    std::vector<Move> moves;
    played(start, QStringLiteral("Qxb7 Kf8 Qxc6 Kg8 Qxe4"), &moves);
    const GameSignature sig = accumulate(start, moves);
    EXPECT_EQ(sig.blackPawns() & 0xFF, 0x00u); // no pawns, no pieces left
    EXPECT_EQ(sig.whitePawns() & 0xFF, 0x01u); // White's queen; no pawns from the start
    std::vector<Move> first(moves.begin(), moves.begin() + 3);
    EXPECT_EQ(accumulate(start, first).blackPawns() & 0xFF, 0x01u); // the bishop is still there
}

TEST_F(BoardSignature, MaterialIsSampledOnlyWhenSettled)
{
    // The positions after exd5, Qxd5 and Nc3 are not sampled: the unequal pawns of the
    // position after exd5 never reach the material word.
    const quint64 onePawnApart = 1ull << 35;
    EXPECT_FALSE(signatureOf(QStringLiteral("e4 d5 exd5 Qxd5 Nc3")).materialSig() & onePawnApart);
    // The quiet move right after the capture is not sampled, the next quiet move is.
    EXPECT_FALSE(signatureOf(QStringLiteral("e4 d5 exd5 Nf6")).materialSig() & onePawnApart);
    EXPECT_TRUE(signatureOf(QStringLiteral("e4 d5 exd5 Nf6 Nc3")).materialSig() & onePawnApart);
}

TEST_F(BoardSignature, PromotionBits)
{
    const Board whiteToPromote(QStringLiteral("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"));
    std::vector<Move> moves;
    played(whiteToPromote, QStringLiteral("a8=Q+"), &moves);
    GameSignature sig = accumulate(whiteToPromote, moves);
    EXPECT_TRUE(sig.whitePawns() & GameSignature::WhitePromoted);
    EXPECT_FALSE(sig.whitePawns() & GameSignature::BlackPromoted);
    EXPECT_EQ((sig.whitePawns() >> 4) & 0xF, 0u);

    const Board blackToPromote(QStringLiteral("4k3/8/8/8/8/8/p7/4K3 b - - 0 1"));
    moves.clear();
    played(blackToPromote, QStringLiteral("a1=N"), &moves);
    sig = accumulate(blackToPromote, moves);
    EXPECT_TRUE(sig.whitePawns() & GameSignature::BlackPromoted);
    EXPECT_FALSE(sig.whitePawns() & GameSignature::WhitePromoted);
    EXPECT_EQ(sig.blackPawns() & 0xFF00000000000000ull, 0u);
    EXPECT_EQ((sig.blackPawns() >> 4) & 0xF, 0u);
}

TEST_F(BoardSignature, TwoQueensAreOutsideTheTable)
{
    const Board board(QStringLiteral("4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1"));
    EXPECT_TRUE(board.sampleMaterial() & 0x4000000ull);
    EXPECT_TRUE(board.sampleMaterial() & 0x8000000000ull); // no pawns at all
}

TEST_F(BoardSignature, CastlingAddsKingAndRookFeatures)
{
    const quint64 kg1AndRf1 = (1ull << 3) | (1ull << 1);
    EXPECT_EQ(signatureOf(QStringLiteral("e4 e5 Nf3 Nc6 Bc4 Bc5 O-O")).whitePieces() & kg1AndRf1, kg1AndRf1);

    Board fromFen(QStringLiteral("1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1"));
    std::vector<Move> moves;
    played(fromFen, QStringLiteral("O-O"), &moves);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_TRUE(moves[0].isCastle());
    const GameSignature sig = accumulate(fromFen, moves);
    EXPECT_EQ(sig.whitePieces() & kg1AndRf1, kg1AndRf1);
}

void expectSameAlongGame(const Board &start, const std::vector<Move> &moves, const char *label)
{
    Board board = start;
    GameSignature incremental = board.buildSignatures();
    ScratchSignature scratch(start);
    // The builder the games use skips what cannot change: it must reach the same record.
    SignatureBuilder builder(start);
    for (size_t i = 0; i < moves.size(); ++i) {
        const Move m = moves[i];
        board.doMove(m);
        board.updateSignatures(incremental, m, scratch.add(board, m));
        builder.add(board, m);
        ASSERT_EQ(incremental, scratch.signature())
            << label << " after ply " << i + 1 << " " << qPrintable(board.toFen());
        ASSERT_EQ(builder.signature(), scratch.signature())
            << label << " after ply " << i + 1 << " " << qPrintable(board.toFen());
    }
}

TEST_F(BoardSignature, IncrementalEqualsScratchAlongGames)
{
    const char *lines[] = {
        "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7 c4 c6 cxb5 axb5 Nc3 Bb7 "
        "Bg5 b4 "
        "Nb1 h6 Bh4 c5 dxe5 Nxe4 Bxe7 Qxe7 exd6 Qf6 Nbd2 Nxd6 Nc4 Nxc4 Bxc4 Nb6 Ne5 Rae8 Bxf7+ Rxf7 Nxf7 "
        "Rxe1+ "
        "Qxe1 Kxf7 Qe3 Qg5 Qxg5 hxg5 b3 Ke6 a3 Kd6 axb4 cxb4 Ra5 Nd5 f3 Bc8 Kf2 Bf5 Ra7 g6 Ra6+ Kc5 Ke1 Nf4 "
        "g3 "
        "Nxh3 Kd2 Kb5 Rd6 Kc5 Ra6 Nf2 g4 Bd3 Re6",
        "d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O Nf3 Nbd7 Rc1 c6 Bd3 dxc4 Bxc4 Nd5 Bxe7 Qxe7 O-O Nxc3 Rxc3 e5 Qc2 "
        "exd4 exd4 Nf6 Re1 Qd6 a3 Bg4 Ne5 Be6 Bxe6 fxe6 Rce3 Nd5 R3e2 Rf4 Nf3 Raf8 Qb3 Qd7 Ne5 Qc7 g3 R4f5 "
        "Rc1",
        "e4 d5 exd5 Qxd5 Nc3 Qa5 d4 c6 Nf3 Bf5 Bd2 e6 Nd5 Qd8 Nxf6+",
        "f4 e5 fxe5 d6 exd6 Bxd6 Nf3 g5 g3 g4 Nh4 Ne7 d4 Ng6 Nxg6 hxg6 Qd3 Rxh2 Rxh2 Bxg3+ Kd1 Bxh2",
    };
    for (const char *line : lines) {
        std::vector<Move> moves;
        Board start = Board::p_standardBoard;
        Board board = start;
        for (const QString &san : QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const Move m = board.parseMove(san);
            if (m.moveIsZero())
                break; // a line that leaves the rules ends there
            moves.push_back(m);
            board.doMove(m);
        }
        ASSERT_GT(moves.size(), 10u) << line;
        expectSameAlongGame(start, moves, line);
    }

    std::mt19937 rng(20241216);
    for (int game = 0; game < 200; ++game) {
        std::vector<Move> moves;
        randomgames::randomGame(Board::p_standardBoard, 200, rng, &moves);
        expectSameAlongGame(Board::p_standardBoard, moves, "random game");
    }
    // Random games that move a pawn wherever one can move: many more positions with new
    // pawns than the builder gathers before it adds them up.
    for (int game = 0; game < 50; ++game) {
        std::vector<Move> moves;
        Board board = Board::p_standardBoard;
        int pawnPositions = 0;
        for (int ply = 0; ply < 200; ++ply) {
            MoveBuffer buffer;
            const int count = board.generateLegalMoves(buffer);
            std::vector<Move> pawnMoves;
            for (int i = 0; i < count; ++i) {
                if (board.pieceTypeAt(buffer.moves[i].from()) == Pawn)
                    pawnMoves.push_back(buffer.moves[i]);
            }
            if (count == 0)
                break;
            const bool pawn = !pawnMoves.empty();
            std::uniform_int_distribution<int> pick(0, pawn ? int(pawnMoves.size()) - 1 : count - 1);
            const Move m = pawn ? pawnMoves[std::size_t(pick(rng))] : buffer.moves[pick(rng)];
            pawnPositions += pawn || m.isCapture() ? 1 : 0;
            moves.push_back(m);
            board.doMove(m);
        }
        ASSERT_GT(pawnPositions, 40);
        expectSameAlongGame(Board::p_standardBoard, moves, "random pawn game");
    }
    // Random games with early promotions.
    const Board promoting(QStringLiteral("r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1"));
    for (int game = 0; game < 100; ++game) {
        std::vector<Move> moves;
        randomgames::randomGame(promoting, 60, rng, &moves);
        expectSameAlongGame(promoting, moves, "random promotion game");
    }
}

struct PawnAttributeCase
{
    const char *fen;
    PawnStructure::Mask mask;
    int color;
    quint8 files;
};

TEST_F(BoardSignature, PawnAttributes)
{
    const PawnAttributeCase cases[] = {
        {"4k3/8/8/8/4P3/4P3/8/4K3 w - - 0 1", PawnStructure::Doubled, 0, 0x10},
        {"4k3/8/8/8/4P3/4P3/8/4K3 w - - 0 1", PawnStructure::Isolated, 0, 0x10},
        {"4k3/8/3p4/8/4P3/8/8/4K3 w - - 0 1", PawnStructure::Passed, 0, 0x00},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", PawnStructure::Passed, 0, 0x10}, // d5 is only one rank ahead
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", PawnStructure::Attacked, 0, 0x10},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", PawnStructure::Attacked, 1, 0x08},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", PawnStructure::Unopposed, 0, 0x10},
        {"4k3/8/8/8/3P4/4P3/8/4K3 w - - 0 1", PawnStructure::Protected, 0, 0x08},
        {"4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1", PawnStructure::Duo, 0, 0x00}, // second rank duos do not count
        {"4k3/8/8/8/8/3PP3/8/4K3 w - - 0 1", PawnStructure::Duo, 0, 0x18},
        {"4k3/3pp3/8/8/8/8/8/4K3 w - - 0 1", PawnStructure::Duo, 1, 0x00},
        {"4k3/8/3pp3/8/8/8/8/4K3 w - - 0 1", PawnStructure::Duo, 1, 0x18},
        {"4k3/8/8/4p3/4P3/8/8/4K3 w - - 0 1", PawnStructure::Blocked, 0, 0x10},
        {"4k3/8/8/4p3/4P3/8/8/4K3 w - - 0 1", PawnStructure::Blocked, 1, 0x10},
        {"4k3/8/8/4p3/4P3/8/8/4K3 w - - 0 1", PawnStructure::Unopposed, 1, 0x00},
    };
    for (const PawnAttributeCase &c : cases) {
        PawnStructure ps;
        Board(QString::fromLatin1(c.fen)).updatePawnStructure(ps);
        EXPECT_EQ(ps.attribute(c.mask, c.color), c.files) << c.fen << " mask " << int(c.mask);
    }
    // File windows: White pawns on a, d and g give a-d pattern 0b1001, e-h 0b0100,
    // c-f 0b0010 and the wings (a, b, g, h) 0b0101.
    PawnStructure ps;
    Board(QStringLiteral("4k3/8/8/8/8/8/P2P2P1/4K3 w - - 0 1")).updatePawnStructure(ps);
    EXPECT_EQ(ps.patternSet(PawnStructure::WhiteAToD), 1 << 0b1001);
    EXPECT_EQ(ps.patternSet(PawnStructure::WhiteEToH), 1 << 0b0100);
    EXPECT_EQ(ps.patternSet(PawnStructure::WhiteCToF), 1 << 0b0010);
    EXPECT_EQ(ps.patternSet(PawnStructure::WhiteWings), 1 << 0b0101);
    EXPECT_EQ(ps.patternSet(PawnStructure::BlackAToD), 1 << 0);
}

TEST_F(BoardSignature, PawnStructureEditing)
{
    PawnStructure ps;
    ps.setFileAttribute(PawnStructure::Passed, Black, 3);
    EXPECT_EQ(ps.attributeByte(3), 0x08);
    ps.setFileAttribute(PawnStructure::AllAttributes, White, 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ps.attributeByte(2 * i), 0x01);
    ps.removeFileAttribute(PawnStructure::Isolated, White, 0);
    EXPECT_EQ(ps.attributeByte(12), 0x00);
    ps.setFileAttribute(PawnStructure::Mask(3), White, 5); // not a single attribute: nothing
    EXPECT_EQ(ps.attributeByte(0), 0x01);
    PawnStructure other = ps;
    EXPECT_EQ(other, ps);
    other.clear();
    EXPECT_NE(other, ps);
}

struct MatchCase
{
    const char *what;
    const char *patternFen;
    const char *positionFen;
    ColorSensivity sensitivity;
    Color side;
    int flags;
    int expected;
};

TEST_F(BoardSignature, PawnStructureMatch)
{
    const char *pattern = "4k3/pp3ppp/2p5/3p4/3P4/4P3/PP3PPP/4K3 w - - 0 1";
    const char *small = "4k3/8/8/3p4/8/2P5/8/4K3 w - - 0 1";
    const char *exchanged = "4k3/8/8/3P4/8/2p5/8/4K3 w - - 0 1"; // the colours exchanged square for square
    const MatchCase cases[] = {
        {"same pawns", pattern, "r3k3/pp3ppp/2p5/3p4/3P4/4P3/PP3PPP/R3K3 b - - 0 1", ExactColors, NoColor,
            0x1000, 1},
        {"pawns still to come", pattern, "4k3/pp2pppp/2p5/8/3P4/8/PP2PPPP/4K3 w - - 0 1", ExactColors,
            NoColor, 0x1000, 2},
        {"home pawn gone", pattern, "4k3/pp3ppp/2p5/3p4/3P4/P3P3/1P3PPP/4K3 w - - 0 1", ExactColors, NoColor,
            0x1000, 0},
        {"too few white pawns", pattern, "4k3/pp3ppp/2p5/3p4/3P4/8/PP3PPP/4K3 w - - 0 1", ExactColors,
            NoColor, 0x1000, 0},
        {"exchanged colours, exact", small, exchanged, ExactColors, NoColor, 0x1000, 2},
        {"exchanged colours, free", small, exchanged, AnyColors, NoColor, 0x1000, 1},
        {"attributes, side to move differs", pattern, "4k3/pp3ppp/2p5/3p4/3P4/4P3/PP3PPP/4K3 b - - 0 1",
            ExactColors, White, 0x1FFF & ~0x1000, 2},
        {"attributes, any side", pattern, "4k3/pp3ppp/2p5/3p4/3P4/4P3/PP3PPP/4K3 b - - 0 1", ExactColors,
            NoColor, 0x0FFF, 1},
        {"attributes differ", pattern, "4k3/pp3ppp/8/2pp4/3P4/4P3/PP3PPP/4K3 w - - 0 1", ExactColors, NoColor,
            0x0FFF, 2},
        // A pattern pawn on its home rank has gone, but with free colours the exchanged assignment
        // (white pawn to h7, black pawn to a2) can still come.
        {"home pawn gone, exact", "4k3/7p/8/8/8/8/P7/4K3 w - - 0 1", "4k3/8/7P/8/8/p7/8/4K3 w - - 0 1",
            ExactColors, NoColor, 0x1000, 0},
        {"home pawn gone, free", "4k3/7p/8/8/8/8/P7/4K3 w - - 0 1", "4k3/8/7P/8/8/p7/8/4K3 w - - 0 1",
            AnyColors, NoColor, 0x1000, 2},
        {"pattern pawns present", pattern, "4k3/pp3ppp/2p5/3p4/3P4/4P3/PP3PPP/4K3 w - - 0 1", ExactColors,
            NoColor, 0x2F01, 1},
    };
    for (const MatchCase &c : cases) {
        GameSignature sig;
        Board(QString::fromLatin1(c.patternFen)).buildPawnSearchSignatures(sig);
        const Board position(QString::fromLatin1(c.positionFen));
        EXPECT_EQ(position.pawnStructureMatch(sig, c.side, c.sensitivity, c.flags), c.expected) << c.what;
    }
    GameSignature sig;
    Board(QString::fromLatin1(exchanged)).buildPawnSearchSignatures(sig);
    EXPECT_EQ(Board(QString::fromLatin1(small)).pawnStructureMatch(sig, NoColor), 1);
}

TEST_F(BoardSignature, HandMadePawnPatterns)
{
    const Board board(QStringLiteral("4k3/pp6/8/8/3P4/8/PP6/4K3 w - - 0 1"));
    GameSignature pattern;
    const quint64 whitePawns = (1ull << 8) | (1ull << 9) | (1ull << 27);
    board.buildPawnSearchPattern(pattern, whitePawns, (1ull << 48) | (1ull << 49));
    EXPECT_EQ(pattern.whitePawns(), whitePawns | 0x38);
    // White's a-d window holds files a, b, d (pattern 0b1011) and so also every pattern containing it.
    EXPECT_EQ(pattern.pawnStructure().patternSet(PawnStructure::WhiteAToD), (1 << 0b1011) | (1 << 0b1111));
    board.setSigPawnFiles(pattern, Black, true, 0x07);
    EXPECT_TRUE(pattern.pawnStructure().patternSet(PawnStructure::BlackAToD) & (1 << 0b0111));
    EXPECT_EQ(pattern.blackPawns() & 0xFF, 0x28u); // three files widen the count field to 2..8
    board.setSigMaskIfPawnFiles(pattern, White, true, FileD);
    EXPECT_EQ(pattern.whitePawns() & 0x0008080808080800ull, 0x0008080808080800ull);
    board.setSigMaskIfPawnFiles(pattern, White, true, FileH); // no pawn on that file: nothing
    EXPECT_EQ(pattern.whitePawns() & 0x0080808080808000ull, 0u);
}

TEST_F(BoardSignature, PawnPatternsWithFreeColours)
{
    // The game's pawns: white c3, black d5; the pattern has them with the colours exchanged.
    const GameSignature game = Board(QStringLiteral("4k3/8/8/3p4/8/2P5/8/4K3 w - - 0 1")).buildSignatures();
    GameSignature exchanged;
    Board(QStringLiteral("4k3/8/8/3P4/8/2p5/8/4K3 w - - 0 1")).buildPawnSearchSignatures(exchanged);
    EXPECT_FALSE(game.canContainPawns(exchanged, ExactColors, 0x1000));
    EXPECT_TRUE(game.canContainPawns(exchanged, AnyColors, 0x1000));
    EXPECT_TRUE(game.canContainPawns(exchanged));
    EXPECT_TRUE(game.canContainPawns(exchanged, AnyColors, 0x1000 | 0x0F00));
    // Exchanged, the pawns are passed, which they never were in the game.
    EXPECT_FALSE(game.canContainPawns(exchanged, AnyColors, 0x1000 | 0x02));
    GameSignature same;
    Board(QStringLiteral("4k3/8/8/3p4/8/2P5/8/4K3 w - - 0 1")).buildPawnSearchSignatures(same);
    EXPECT_TRUE(game.canContainPawns(same, ExactColors, 0x1FFF));
    EXPECT_TRUE(game.canContainPawns(same, ExactColors, 0x4000));
    // A pawn on a square no white pawn of the game reached.
    GameSignature elsewhere;
    Board(QStringLiteral("4k3/8/8/3p4/P7/2P5/8/4K3 w - - 0 1")).buildPawnSearchSignatures(elsewhere);
    EXPECT_TRUE(game.canContainPawns(elsewhere, ExactColors, 0)); // counts only
    EXPECT_FALSE(game.canContainPawns(elsewhere, ExactColors, 0x4000));
    EXPECT_FALSE(game.canContainPawns(elsewhere, ExactColors, 0x2000));
}

TEST_F(BoardSignature, PositionPatternIsContainedInItsGame)
{
    std::vector<Move> moves;
    const Board final = played(
        Board::p_standardBoard, QStringLiteral("d4 Nf6 c4 e6 Nc3 Bb4 Qc2 O-O a3 Bxc3+ Qxc3"), &moves);
    const GameSignature game = accumulate(Board::p_standardBoard, moves);
    Board board = Board::p_standardBoard;
    EXPECT_TRUE(game.canContain(board.buildSignatures()));
    for (const Move &m : moves) {
        board.doMove(m);
        EXPECT_TRUE(game.canContain(board.buildSignatures())) << qPrintable(board.toFen());
    }
    // A white pawn on h4 never stood there in this game.
    const Board elsewhere = played(final, QStringLiteral("d6 h4"));
    EXPECT_FALSE(game.canContain(elsewhere.buildSignatures()));
    // The game's own pawn pattern.
    GameSignature pawns;
    final.buildPawnSearchSignatures(pawns);
    EXPECT_TRUE(game.canContainPawns(pawns, ExactColors, 0x1FFF));
}

} // namespace
