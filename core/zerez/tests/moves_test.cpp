/*
 * Holds the generating, completing, making and taking back of moves against values found another
 * way: published counts, the count of filteredMoveCount and a board read again from its own FEN. A
 * position is set up, createMove completes a pair of squares into a full move, doMove or after
 * plays it, and undoMove or before has to give back the same record. The move itself carries the
 * undo data of the board it was made for, so it belongs to that position, and moves are taken back
 * in reverse order.
 */
#include "boardfixture.h"
#include "boardstored.h"
#include "perftcount.h"

#include <vector>

namespace {

struct PerftCase
{
    const char *fen;
    bool zerez960;
    quint64 counts[5]; // depth 1 upwards; 0 ends the list
};

// Published counts of the standard perft positions and of Zerez960 positions, to shallow depths.
const PerftCase PerftCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, {20, 400, 8902, 197281, 0}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false, {48, 2039, 97862, 0, 0}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false, {14, 191, 2812, 43238, 674624}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false, {6, 264, 9467, 422333, 0}},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", false, {6, 264, 9467, 422333, 0}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false, {44, 1486, 62379, 0, 0}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", false,
        {46, 2079, 89890, 0, 0}},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true, {21, 528, 12189, 326672, 0}},
    {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", true, {21, 807, 18002, 0, 0}},
    {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", true, {20, 479, 10471, 273318, 0}},
    {"qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", true, {22, 593, 13440, 382958, 0}},
    {"1nbbnrkr/p1p1ppp1/3p4/1p3P1p/3Pq2P/8/PPP1P1P1/QNBBNRKR w HFhf - 0 9", true, {28, 1120, 31058, 0, 0}},
};

// Makes and takes back every legal move to the given depth, checking on the way that the move is
// what createMove makes of its squares, that the key is kept right incrementally, and that taking
// back restores the record exactly.
void walk(const Board &board, int depth, int &visited)
{
    MoveBuffer moves;
    const int n = board.generateLegalMoves(moves);
    // Compared before any move is played, so a missing or surplus move is reported for the
    // position it arises in. A failed assert leaves only this call; the levels above go on.
    ASSERT_EQ(n, filteredMoveCount(board)) << board.toFen().toStdString();
    for (const Move &generated : moves) {
        // A bare pair of squares completes to a queen promotion, so the piece is copied over to
        // reach the other three.
        Move move = board.createMove(generated.from(), generated.to());
        if (generated.isPromotion())
            move.setPromotionPiece(generated.promotedPiece());
        ASSERT_EQ(move, generated) << board.toFen().toStdString() << " "
                                   << generated.toAlgebraic().toStdString();
        ASSERT_EQ(move.isCapture(), generated.isCapture()) << generated.toAlgebraic().toStdString();
        ASSERT_TRUE(board.isMoveValid(generated));
        ASSERT_FALSE(board.isIllegalMove(generated));

        Board copy(board);
        copy.doMove(move);
        ++visited;
        // This board has had no move made on it, so its key and material cannot share an error
        // carried along by doMove.
        const Board reread(copy.toFen());
        ASSERT_EQ(copy.key, reread.key) << copy.toFen().toStdString();
        ASSERT_EQ(copy.material[White], reread.material[White]);
        ASSERT_EQ(copy.material[Black], reread.material[Black]);
        ASSERT_TRUE(sameRecord(copy, board.after(move)));
        if (depth > 1)
            walk(copy, depth - 1, visited);
        // before gives the earlier position as a new board, while undoMove changes this one; both
        // must equal the board before the move. The recursion takes copy as const, so it is still
        // the position right after the move.
        ASSERT_TRUE(sameRecord(copy.before(move), board));
        copy.undoMove(move);
        ASSERT_TRUE(sameRecord(copy, board))
            << board.toFen().toStdString() << " " << move.toAlgebraic().toStdString();
    }
}

QStringList texts(const MoveList &moves)
{
    QStringList list;
    for (const Move &m : moves)
        list << m.toAlgebraic();
    return list;
}

} // namespace

using ZerezMoves = BoardTest;

TEST_F(ZerezMoves, PerftCountsMatchPublishedNumbers)
{
    for (const PerftCase &c : PerftCases) {
        Board b = fen(c.fen);
        EXPECT_EQ(bool(b.zerez960), c.zerez960) << c.fen;
        // Depths stop at the first 0: the first position is counted to depth 4, where 197281 is
        // its last number.
        for (int depth = 1; depth <= 5 && c.counts[depth - 1]; ++depth)
            EXPECT_EQ(perftCount(b, depth), c.counts[depth - 1]) << c.fen << " depth " << depth;
    }
}

TEST_F(ZerezMoves, MakeAndUnmakeRestoreEverythingToDepthThree)
{
    const char *positions[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
        "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
        // En passant, promotions on both sides, castling with the rook next to the king. (A clock
        // above 127 comes back capped, so the clocks here stay below.)
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "1r1k1r2/pppppppp/8/8/8/8/PPPPPPPP/1R1K1R2 w FBfb - 0 1",
        "4k3/1P6/8/8/8/8/6p1/4K3 w - - 100 80",
    };
    for (const char *text : positions) {
        SCOPED_TRACE(text);
        int visited = 0;
        walk(fen(text), 3, visited);
        // An empty move list would pass every check in walk, so at least one move must have been
        // played.
        EXPECT_GT(visited, 0);
    }
}

// Texts are compared in sequence, so a change of order alone fails. In the starting position
// sixteen pawn moves come first, each single step before its double, and the four knight moves
// take places 16 to 19.
TEST_F(ZerezMoves, MoveListOrder)
{
    const Board start = Board::p_standardBoard;
    const QStringList list = texts(start.moveList());
    ASSERT_EQ(list.size(), 20);
    EXPECT_EQ(list.mid(0, 4), (QStringList {"a2a3", "a2a4", "b2b3", "b2b4"}));
    EXPECT_EQ(list.mid(16), (QStringList {"b1a3", "b1c3", "g1f3", "g1h3"}));
    EXPECT_EQ(start.legalMoveCount(), 20);

    // Promotions queen, knight, bishop, rook; captures up-left first; en passant after pawns;
    // sliders by square; the king; castling last. Moves carry no capture flag here.
    const Board b = fen("r3k3/1P6/8/3pP3/8/8/8/R3K2R w KQq d6 0 1");
    EXPECT_EQ(texts(b.moveList()),
        (QStringList {"e5e6", "b7b8q", "b7b8n", "b7b8b", "b7b8r", "b7a8q", "b7a8n", "b7a8b", "b7a8r", "e5d6",
            "a1b1", "a1c1", "a1d1", "a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8", "h1h2", "h1h3",
            "h1h4", "h1h5", "h1h6", "h1h7", "h1h8", "h1g1", "h1f1", "e1f1", "e1e2", "e1d1", "e1d2", "e1f2",
            "e1g1", "e1c1"}));
    for (const Move &m : b.moveList())
        EXPECT_FALSE(m.isCapture());

    // Black: pushes go down, the down-left capture first.
    const Board black = fen("4k3/8/8/8/8/8/1p6/R1N1K3 b - - 0 1");
    EXPECT_EQ(texts(black.moveList()).mid(0, 12),
        (QStringList {"b2b1q", "b2b1n", "b2b1b", "b2b1r", "b2a1q", "b2a1n", "b2a1b", "b2a1r", "b2c1q",
            "b2c1n", "b2c1b", "b2c1r"}));
}

TEST_F(ZerezMoves, CreateMoveCompletesMoves)
{
    Board b = fen("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    Move castle = b.createMove(sq("e1"), sq("g1"));
    EXPECT_TRUE(castle.isCastle());
    EXPECT_FALSE(castle.isCapture());
    EXPECT_FALSE(b.createMove(sq("e1"), sq("h1")).isLegal()) << "own rook, standard chess";
    Board checked = fen("4k3/8/8/8/8/8/4r3/4K2R w K - 0 1");
    EXPECT_FALSE(checked.createMove(sq("e1"), sq("g1")).isLegal());
    // The king starts and ends on squares that aren't attacked; only f1, which it crosses, is.
    Board crossed = fen("4k3/8/8/8/8/8/5r2/4K2R w K - 0 1");
    EXPECT_FALSE(crossed.createMove(sq("e1"), sq("g1")).isLegal()) << "f1 attacked";

    // Zerez960: the king moves onto its rook; afterwards king g1, rook f1.
    Board z = fen("4k3/8/8/8/8/8/8/RK5R w HA - 0 1");
    ASSERT_TRUE(z.zerez960);
    // Castling is written here as the king moving onto its own rook: h1 or a1 names the rook to
    // use, and the usual target g1 is refused. No capture may be recorded although the target
    // square is occupied.
    Move zc = z.createMove(sq("b1"), sq("h1"));
    ASSERT_TRUE(zc.isCastle());
    EXPECT_FALSE(zc.isCapture());
    EXPECT_FALSE(z.createMove(sq("b1"), sq("g1")).isLegal());
    Board castled = z.after(zc);
    EXPECT_EQ(castled.pieceAt(sq("g1")), WhiteKing);
    EXPECT_EQ(castled.pieceAt(sq("f1")), WhiteRook);
    EXPECT_EQ(castled.pieceAt(sq("b1")), Empty);
    EXPECT_EQ(castled.pieceAt(sq("h1")), Empty);
    EXPECT_EQ(castled.castling, 0);
    Move zq = z.createMove(sq("b1"), sq("a1"));
    ASSERT_TRUE(zq.isCastle());
    // Long castling ends on c1 and d1 as in standard chess, so the king goes right from b1 to c1
    // and the a1 rook passes it to reach d1.
    Board castledLong = z.after(zq);
    EXPECT_EQ(castledLong.pieceAt(sq("c1")), WhiteKing);
    EXPECT_EQ(castledLong.pieceAt(sq("d1")), WhiteRook);
    EXPECT_EQ(castledLong.toFen(), QStringLiteral("4k3/8/8/8/8/8/8/2KR3R b - - 1 1"));

    // The rook leaving b1 would uncover the a1 rook against the king's target c1.
    Board shield = fen("4k3/8/8/8/8/8/8/rR1K4 w B - 0 1");
    ASSERT_EQ(shield.castling, Board::WhiteQueenSide);
    EXPECT_FALSE(shield.createMove(sq("d1"), sq("b1")).isLegal());
    EXPECT_EQ(shield.legalMoveCount(), filteredMoveCount(shield));

    Board promo = fen("4k3/4P3/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(promo.createMove(sq("e7"), sq("e8")).isLegal()) << "blocked by the king";
    Board promo2 = fen("3k4/4P3/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(promo2.createMove(sq("e7"), sq("e8")).mtype(), unsigned(Move::PromoteQueen));

    Board ep = fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    Move epMove = ep.createMove(sq("e5"), sq("d6"));
    EXPECT_TRUE(epMove.isEnPassant());
    EXPECT_TRUE(epMove.isCapture());
    // The captured pawn stands on d5 and not on the target d6, so its removal is checked there.
    // Only the king is left in Black's material.
    EXPECT_EQ(ep.after(epMove).pieceAt(sq("d5")), Empty);
    EXPECT_EQ(ep.after(epMove).material[Black], Board::MaterialIncrement[BlackKing]);

    EXPECT_FALSE(b.createMove(sq("e8"), sq("e7")).isLegal()) << "not the side to move";
    EXPECT_FALSE(b.createMove(sq("e4"), sq("e5")).isLegal()) << "empty square";
    EXPECT_FALSE(b.createMove(sq("h1"), sq("a8")).isLegal()) << "not a rook line";
    // A square number beyond 63 must be refused, not used as an index.
    EXPECT_FALSE(b.createMove(64, 0).isLegal());
}

// After e4 no black pawn can take on e3, so epSquare stays 0, which means none. After d5, e5 and
// f5 the white pawn on e5 can take on f6, so the square is kept and shows in the FEN.
TEST_F(ZerezMoves, EnPassantSquareOnlyWhenUsable)
{
    Board b = Board::p_standardBoard;
    b.doMove(b.parseMove(QStringLiteral("e4")));
    EXPECT_EQ(b.epSquare, 0);
    for (const char *san : {"d5", "e5", "f5"})
        b.doMove(b.parseMove(QString::fromLatin1(san)));
    EXPECT_EQ(b.epSquare, sq("f6"));
    EXPECT_EQ(b.toFen(), QStringLiteral("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"));
}

// The undo word holds the captured piece in bits 0 to 2, the four castling rights in bits 3 to 6
// and the clock in bits 7 to 13. Seven bits end at 127, so a clock of 200 comes back as 127. Bit
// 14 says that bits 7 to 12 hold an en passant square instead.
TEST_F(ZerezMoves, UndoInformation)
{
    Board b = fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 200 40");
    Move m = b.createMove(sq("a1"), sq("a8"));
    EXPECT_EQ(m.getUndo() & 7, unsigned(Rook));
    EXPECT_EQ((m.getUndo() >> 3) & 15, 15u);
    EXPECT_EQ((m.getUndo() >> 7) & 127, 127u);
    EXPECT_EQ(m.getUndo() >> 14, 0u);
    Board after = b.after(m);
    EXPECT_EQ(after.castling, Board::WhiteKingSide | Board::BlackKingSide);
    EXPECT_EQ(after.halfMoveClock, 0);
    after.undoMove(m);
    EXPECT_EQ(after.halfMoveClock, 127) << "the clock comes back capped";
    // Puts the clock back by hand so that sameRecord can compare the rest.
    after.halfMoveClock = 200;
    EXPECT_TRUE(sameRecord(after, b));

    Board ep = fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    Move quiet = ep.createMove(sq("e1"), sq("e2"));
    EXPECT_EQ(quiet.getUndo() >> 14, 1u);
    EXPECT_EQ((quiet.getUndo() >> 7) & 63, unsigned(sq("d6")));
    // No clock is kept beside the square, and none is needed: the double pawn step that creates
    // such a square has just set the clock to 0.
    EXPECT_TRUE(sameRecord(ep.after(quiet).before(quiet), ep));
}

// A pass is written as the own king going to the other king's square, e1 to e8, so it counts as a
// capture although both kings stay on the board. It is refused in check, where the opponent could
// then take the king. It clears the en passant square and adds one to the clock; the move number
// rises only after Black's pass, from 12 to 13.
TEST_F(ZerezMoves, NullMove)
{
    Board checked = fen("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
    EXPECT_FALSE(checked.createNullMove().isLegal());

    Board b = fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 12");
    Move pass = b.createNullMove();
    ASSERT_TRUE(pass.isNullMove());
    EXPECT_TRUE(pass.isCapture());
    EXPECT_EQ(pass.from(), sq("e1"));
    EXPECT_EQ(pass.to(), sq("e8"));
    Board after = b.after(pass);
    EXPECT_EQ(after.toFen(), QStringLiteral("4k3/8/8/3pP3/8/8/8/4K3 b - - 1 12"));
    Move reply = after.createNullMove();
    Board twice = after.after(reply);
    EXPECT_EQ(twice.moveNumber, 13);
    twice.undoMove(reply);
    EXPECT_TRUE(sameRecord(twice, after));
    after.undoMove(pass);
    EXPECT_TRUE(sameRecord(after, b));
}

TEST_F(ZerezMoves, SmallQueries)
{
    // The c3 knight is pinned by the a5 bishop.
    Board b = fen("4k3/8/8/b7/8/2N5/8/4K3 w - - 0 1");
    // A pinned knight has no legal move at all, since it can't stay on the line of the pin. An
    // empty square and an opponent's piece aren't movable either.
    EXPECT_FALSE(b.isMovable(sq("c3")));
    EXPECT_TRUE(b.isMovable(sq("e1")));
    EXPECT_FALSE(b.isMovable(sq("e4")));
    EXPECT_FALSE(b.isMovable(sq("a5")));
    Move knightMove(sq("c3"), sq("e4"));
    EXPECT_TRUE(b.isIllegalMove(knightMove));

    quint64 knights = Board::setBit(sq("c3")) | Board::setBit(sq("g3"));
    Board two = fen("4k3/8/8/b7/8/2N3N1/8/4K3 w - - 0 1");
    // Both knights reach e4, but the one on c3 is pinned and drops out of the set, which is
    // changed in place.
    two.removeIllegalFromSqs(knights, knightMove);
    EXPECT_EQ(knights, Board::setBit(sq("g3")));

    Board pawns = fen("4k3/8/8/3pP3/8/2p5/1P6/4K3 w - d6 0 1");
    EXPECT_EQ(pawns.pawnMoves(sq("b2")),
        Board::setBit(sq("b3")) | Board::setBit(sq("b4")) | Board::setBit(sq("c3")));
    EXPECT_EQ(pawns.pawnMoves(sq("e5")), Board::setBit(sq("e6")) | Board::setBit(sq("d6")));
    // Keeps the squares with a free line to d4, whether or not a piece stands on them: d1 is empty
    // and has one, b2 is cut off by the c3 pawn and h8 by the e5 pawn.
    EXPECT_EQ(pawns.validateReach(
                  Board::setBit(sq("b2")) | Board::setBit(sq("d1")) | Board::setBit(sq("h8")), sq("d4")),
        Board::setBit(sq("d1")));
    EXPECT_TRUE(pawns.isUnderAttack(Black, sq("b2")));
    EXPECT_EQ(pawns.countAttacksOn(Black, sq("d2")), 1);
    EXPECT_EQ(pawns.countAttacksOn(White, sq("d1")), 1);

    // Pawn paths run backwards, over the squares a pawn may have come from. White's pawns on their
    // home rank have none on the third.
    EXPECT_EQ(Board::p_standardBoard.genPawnPath(White) & Board::g_bbRankMask[2], 0u);
    // Each rank back widens the path by a file on both sides until White's home rank: one square
    // on the fourth rank, three on the third and five on the second, nine in all.
    EXPECT_EQ(Board::g_bbPawnPath[White][sq("e4")],
        Board::setBit(sq("e4")) | Board::setBit(sq("d3")) | Board::setBit(sq("e3")) | Board::setBit(sq("f3"))
            | Board::setBit(sq("c2")) | Board::setBit(sq("d2")) | Board::setBit(sq("e2"))
            | Board::setBit(sq("f2")) | Board::setBit(sq("g2")));
    EXPECT_EQ(Board::g_bbPawnPath[White][sq("e1")], Board::setBit(sq("e1")));
    EXPECT_EQ(Board::g_bbPawnPath[Black][sq("a7")],
        Board::setBit(sq("a7")) | Board::setBit(sq("a8")) | Board::setBit(sq("b8")));

    const Board start = Board::p_standardBoard;
    const Board later = fen("rnbqkbnr/ppp1pppp/8/8/8/8/PPP1PPPP/RNBQKBNR w KQkq - 0 1");
    // Pawns may vanish on the way but not appear, so the later position follows from the start and
    // not the reverse. The first argument names white pawns on home squares; d2, which is empty in
    // later, is refused even when later is compared with itself.
    EXPECT_TRUE(later.isPositionReachableFrom(start.pieces(White, Pawn) & Board::g_bbRankMask[1], 0, start));
    EXPECT_FALSE(start.isPositionReachableFrom(0, 0, later)) << "more pawns than before";
    EXPECT_FALSE(later.isPositionReachableFrom(Board::setBit(sq("d2")), 0, later));

    EXPECT_TRUE(Board::p_standardBoard.canWhiteCastleKingside(sq("e1")) == false);
    Board open = fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_TRUE(open.canWhiteCastleKingside(sq("e1")));
    EXPECT_TRUE(open.canWhiteCastleQueenside(sq("e1")));
    EXPECT_TRUE(open.canBlackCastleKingside(sq("e8")));
    EXPECT_TRUE(open.canBlackCastleQueenside(sq("e8")));
    Board knightB1 = fen("r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1");
    EXPECT_FALSE(knightB1.canWhiteCastleQueenside(sq("e1"))) << "b1 must be empty for the a1 rook";
}

// Boards without kings, with one king missing or with two white kings must get through generation
// and move texts. Results cast to void aren't judged; the move count has to agree with
// filteredMoveCount before and after validate.
TEST_F(ZerezMoves, DegenerateSetUpsDoNotCrash)
{
    for (const char *text : {"8/8/8/8/8/8/8/8 w - - 0 1", "8/8/8/8/8/8/8/4K2R b - - 0 1",
             "k7/8/8/8/8/8/8/K6K w - - 0 1", "4k3/8/8/8/8/8/8/RRRRRRRR w - - 0 1"}) {
        Board b = fen(text);
        EXPECT_EQ(b.legalMoveCount(), filteredMoveCount(b)) << text;
        (void)b.isCheckmate();
        (void)b.createNullMove();
        for (const Move &m : b.moveList())
            (void)b.moveToSan(b.createMove(m.from(), m.to()));
        b.validate();
        EXPECT_EQ(b.legalMoveCount(), filteredMoveCount(b)) << text;
        // A king square above 63 means that the side has no king, and such a side must not be
        // reported in check.
        EXPECT_FALSE(b.inCheck() && b.kingSquare[b.toMove] > 63);
    }
}

// A stored line is replayed through playStored: for every square pair (with and without a
// promotion piece) of positions with castling, en passant, promotions, Zerez960, a king
// that can be taken, a side in check, a long half-move clock and a missing king, it must
// give what checkedMove and doMove give, and leave a refused move's position untouched.
// playStoredUnkeyed gives the same but for the key.
TEST_F(ZerezMoves, PlayStoredIsCheckedMoveThenDoMove)
{
    const char *positions[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
        "1r1k1r2/pppppppp/8/8/8/8/PPPPPPPP/1R1K1R2 w FBfb - 0 1",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
        "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", // in check, the checker next to the king
        "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", // the side to move can take the king
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 255 90", // the half-move clock at its limit
        "4k3/8/8/8/3p4/8/4P3/R6B w - - 130 60", // no king of the side to move
    };
    // 0 is a stored move without a promotion piece. Each kind is tried on every pair of squares,
    // also where no pawn promotes.
    const unsigned promotions[] = {0, Move::PromoteQueen, Move::PromoteKnight, Move::PromoteRook};
    for (const char *text : positions) {
        SCOPED_TRACE(text);
        const Board start = fen(text);
        // The position and the one after each of its legal moves.
        std::vector<Board> boards {start};
        // moveList gives moves without the capture flag, so createMove completes them before they
        // are played.
        for (const Move &m : start.moveList())
            boards.push_back(start.after(start.createMove(m.from(), m.to())));
        int played = 0;
        for (const Board &board : boards) {
            // Two squares of six bits each make 64 times 64, or 4096, pairs, legal or not. With
            // four kinds that is 16384 stored moves a board.
            for (unsigned squares = 0; squares < 4096; ++squares) {
                for (const unsigned kind : promotions) {
                    const Move stored(squares | kind);
                    Board expected(board);
                    // The reference path. A refused move comes back as zero and is still handed to
                    // doMove, so the two ways must agree on refusals as well.
                    const Move move = expected.checkedMove(stored);
                    expected.doMove(move);
                    Board actual(board);
                    ASSERT_EQ(actual.playStored(stored).getMove(), move.getMove())
                        << board.toFen().toStdString() << " " << stored.toAlgebraic().toStdString();
                    ASSERT_TRUE(sameRecord(actual, expected))
                        << board.toFen().toStdString() << " " << stored.toAlgebraic().toStdString();
                    Board unkeyed(board);
                    ASSERT_EQ(unkeyed.playStoredUnkeyed(stored).getMove(), move.getMove());
                    // Only the key may differ, so it is filled in before the whole record is
                    // compared.
                    unkeyed.key = expected.key;
                    ASSERT_TRUE(sameRecord(unkeyed, expected))
                        << board.toFen().toStdString() << " " << stored.toAlgebraic().toStdString();
                    // Counts accepted moves, so that a position where both ways refuse everything
                    // doesn't pass.
                    played += move.moveIsZero() ? 0 : 1;
                }
            }
        }
        EXPECT_GT(played, 0);
    }
}
