/*
 * Checks how moves are read from text and written as SAN. Two tables drive the first tests, one
 * from text to move and one from move to text; completed turns their coordinate column into a full
 * move of the position. The later tests go through every legal move of selected positions: written
 * moves must read back as the same move, and the byte entry must agree with the text entry. The
 * tables are constant and each test builds its own boards, so order does not matter.
 */
#include <cstring>

#include "boardfixture.h"

namespace {

const char Start[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct ParseCase
{
    const char *fen;
    const char *text;
    const char *move; // coordinate form of the expected move, "" for the zero move
};

// Read by two tests: once against the expected move, and once to compare the byte entry with the
// text entry. A row with an empty move is therefore still useful to the second test, where both
// entries must refuse it.
const ParseCase ParseCases[] = {
    // Piece moves: SAN, coordinates, long forms, signs.
    {Start, "Nf3", "g1f3"},
    {Start, "g1f3", "g1f3"},
    {Start, "Ng1f3", "g1f3"},
    {Start, "Ng1-f3", "g1f3"},
    {Start, "Nf3+", "g1f3"},
    {Start, "Nf3!?", "g1f3"},
    {Start, "nf3", "g1f3"},
    {Start, "Ngf3", "g1f3"},
    {Start, "N1f3", "g1f3"},
    {Start, "Nhf3", ""},
    {Start, "Ke2", ""},
    {Start, "Qh5", ""},
    {Start, "Nf4", ""},
    // Pawn moves.
    {Start, "e4", "e2e4"},
    {Start, "e2e4", "e2e4"},
    {Start, "e2-e4", "e2e4"},
    {Start, "Pe4", "e2e4"},
    {Start, "e3", "e2e3"},
    {Start, "e5", ""},
    {Start, "exd3", "d2d3"}, // onto an empty square the from-file is not used
    {Start, "", ""},
    {Start, "+", ""},
    {Start, "xyz", ""},
    {Start, "1.e4", ""},
    // Knights on b1 and f3 can both reach d2; the lowest square wins an ambiguous text.
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", "b1d2"},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nfd2", "f3d2"},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "N3d2", "f3d2"},
    {"4k3/8/8/8/8/5N2/8/KN1r4 w - - 0 1", "Nd2", "f3d2"},
    {"4k3/8/8/8/8/5N2/8/KN1r4 w - - 0 1", "Nbd2", ""},
    // Promotions in every accepted form.
    {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q", "e7e8q"},
    {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8Q", "e7e8q"},
    {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8(Q)", "e7e8q"},
    {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=q", "e7e8q"},
    {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e7e8q"},
    {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8", "e7e8q"},
    {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=N", "e7e8n"},
    {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=R+", "e7e8r"},
    {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8b", "e7e8b"},
    {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=K", ""},
    {"3k4/4P3/8/8/8/4P3/8/4K3 w - - 0 1", "e4=Q", ""},
    {"3k1n2/4P3/8/8/8/8/8/4K3 w - - 0 1", "exf8=N", "e7f8n"},
    {"3k1n2/4P3/8/8/8/8/8/4K3 w - - 0 1", "ef8", "e7f8q"},
    {"4k3/8/8/8/8/8/4p3/3NK3 b - - 0 1", "exd1=Q", "e2d1q"},
    // Castling in both variants; zeros are not read.
    {"3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O", "e1g1"},
    {"3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O-O+", "e1c1"},
    {"3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", "o-o-o", "e1c1"},
    {"3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", "e1g1"},
    {"3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", "Kg1", ""},
    {"3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", "0-0", ""},
    {"3k4/8/8/8/8/8/8/R3K2R w Q - 0 1", "O-O", ""},
    {"4k3/8/8/8/8/8/8/RK5R w HA - 0 1", "O-O", "b1h1"},
    {"4k3/8/8/8/8/8/8/RK5R w HA - 0 1", "O-O-O", "b1a1"},
    {"4k3/8/8/8/8/8/8/RK5R w HA - 0 1", "b1h1", "b1h1"},
    {"rk5r/8/8/8/8/8/8/RK5R b HAha - 0 1", "O-O", "b8h8"},
    // En passant.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "ed6", "e5d6"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "e5d6"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "d6", ""},
    {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "exd3", "e4d3"},
    // Null moves.
    {Start, "--", "--"},
    {Start, "Z0", "--"},
    {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "--", ""},
};

// The reverse of ParseCase: here the move is given in coordinates and the text is what must come
// out, with disambiguation, check and mate signs.
struct WriteCase
{
    const char *fen;
    const char *move;
    const char *san;
};

// Disambiguation counts only moves that are legal: with the king on a1 and a rook on d1 the b1
// knight is pinned, so the other one is plain "Nd2". The file is preferred, then the rank; "Qa1e5"
// needs both, because the a5 queen shares the file and the e1 queen the rank.
const WriteCase WriteCases[] = {
    {Start, "g1f3", "Nf3"},
    {Start, "e2e4", "e4"},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "f3d2", "Nfd2"},
    {"4k3/8/8/8/8/5N2/8/KN1r4 w - - 0 1", "f3d2", "Nd2"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a5a3", "R5a3"},
    {"4k3/8/8/8/8/8/8/R1R1K3 w - - 0 1", "a1b1", "Rab1"},
    {"4k3/8/8/8/8/8/8/R1R1K3 w - - 0 1", "c1b1", "Rcb1"},
    {"2k5/8/8/Q7/8/7K/8/Q3Q3 w - - 0 1", "a1e5", "Qa1e5"},
    {"2k5/8/8/Q7/8/7K/8/Q7 w - - 0 1", "a1e5", "Q1e5"},
    {"2k5/8/8/8/8/7K/8/Q3Q3 w - - 0 1", "a1e5", "Qae5"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
    {"3r4/4P3/8/8/8/8/8/k1K5 w - - 0 1", "e7d8q", "exd8=Q"},
    {"3rk3/4P3/4K3/8/8/8/8/8 w - - 0 1", "e7d8q", "exd8=Q+"},
    {"2r4k/1P4pp/8/8/8/8/8/4K3 w - - 0 1", "b7c8q", "bxc8=Q#"},
    {"2r4k/1P4pp/8/8/8/8/8/4K3 w - - 0 1", "b7c8n", "bxc8=N"},
    {"2r4k/1P4pp/8/8/8/8/8/4K3 w - - 0 1", "b7b8r", "b8=R"},
    {"3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", "O-O-O+"},
    {"3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", "O-O"},
    {"4k3/8/8/8/8/8/8/RK5R w HA - 0 1", "b1h1", "O-O"},
    {"4k3/8/8/8/8/8/8/RK5R w HA - 0 1", "b1a1", "O-O-O"},
    {"5k2/8/8/8/8/8/8/RK5R w HA - 0 1", "b1h1", "O-O+"},
    {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4", "Qh4#"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "--", "--"},
    {"4k3/8/8/8/8/8/8/K3Q3 b - - 0 1", "e8d7", "Kd7"},
};

// Turns coordinates into a move of this position. The text alone yields only squares and a
// promotion piece; createMove adds what depends on the board. Callers must check isLegal, as an
// impossible move is handed back and not reported.
Move completed(const Board &b, const char *text)
{
    // A null move has no from and to squares to read, so it is made directly.
    if (!std::strcmp(text, "--"))
        return b.createNullMove();
    const Move bare = Move::fromAlgebraic(QString::fromLatin1(text));
    Move m = b.createMove(bare.from(), bare.to());
    // Only an explicit promotion letter replaces the piece that createMove has put in, and only on
    // a legal move.
    if (m.isLegal() && bare.isPromotion())
        m.setPromotionPiece(bare.promotedPiece());
    return m;
}

} // namespace

using ZerezSan = BoardTest;

TEST_F(ZerezSan, ParsingAcceptsTheKnownForms)
{
    for (const ParseCase &c : ParseCases) {
        const Board b = fen(c.fen);
        const Move parsed = b.parseMove(QString::fromLatin1(c.text));
        // An empty expected text means that the parser must refuse and return the zero move.
        if (!*c.move) {
            EXPECT_TRUE(parsed.moveIsZero())
                << c.fen << " '" << c.text << "' gave " << parsed.toAlgebraic().toStdString();
            continue;
        }
        const Move expected = completed(b, c.move);
        // Catches a mistake in the table itself before it can look like a fault of the parser.
        ASSERT_TRUE(expected.isLegal()) << c.fen << " " << c.move;
        EXPECT_EQ(parsed, expected) << c.fen << " '" << c.text << "' gave "
                                    << parsed.toAlgebraic().toStdString();
        // Compares the whole stored value, which holds more than the equality above looks at.
        EXPECT_EQ(parsed.getMove(), expected.getMove())
            << "capture flag and undo information too: " << c.text;
    }
}

TEST_F(ZerezSan, WritingDisambiguatesAndMarksChecks)
{
    for (const WriteCase &c : WriteCases) {
        const Board b = fen(c.fen);
        const Move m = completed(b, c.move);
        // Stops on a bad table row, since the text of an illegal move would say nothing about the
        // writer.
        ASSERT_TRUE(m.isLegal()) << c.fen << " " << c.move;
        EXPECT_EQ(b.moveToSan(m), QString::fromLatin1(c.san)) << c.fen << " " << c.move;
    }
}

TEST_F(ZerezSan, WrittenMovesReadBack)
{
    // Between them the positions have castling in both variants, promotions with and without
    // capture, an en passant square, and several queens or knights that can reach the same square.
    const char *positions[] = {
        Start,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
        "2k5/8/8/Q7/8/7K/8/Q3Q3 w - - 0 1",
        "N3k2N/8/8/8/8/8/8/N3K2N w - - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    };
    for (const char *text : positions) {
        const Board b = fen(text);
        MoveBuffer moves;
        b.generateLegalMoves(moves);
        for (const Move &generated : moves) {
            // The move is rebuilt from its coordinates, so this also runs createMove on every
            // generated move. The temporary byte array lives until the end of the statement, which
            // keeps the pointer valid during the call.
            const Move m = completed(b, generated.toAlgebraic().toLatin1().constData());
            const QString san = b.moveToSan(m);
            // The SAN text must be unambiguous to come back as the same move; a missing file or
            // rank letter would show here as a different one.
            EXPECT_EQ(b.parseMove(san), m) << text << " " << san.toStdString();
            EXPECT_EQ(b.parseMove(m.toAlgebraic()), m) << text << " " << m.toAlgebraic().toStdString();
        }
    }
}

// Readers hand the board raw bytes; both entries must read every text alike.
TEST_F(ZerezSan, BytesReadLikeTexts)
{
    auto agree = [](const Board &b, const QString &text) {
        const QByteArray bytes = text.toLatin1();
        const Move fromText = b.parseMove(text);
        // The size is passed along, so a zero character inside the text reaches the byte entry and
        // does not cut it short.
        const Move fromBytes = b.parseMove(bytes.constData(), bytes.size());
        // Only agreement counts. A text may well be refused, as long as both entries refuse it.
        EXPECT_EQ(fromBytes.getMove(), fromText.getMove()) << "'" << text.toStdString() << "'";
    };
    for (const ParseCase &c : ParseCases)
        agree(fen(c.fen), QString::fromLatin1(c.text));

    const char *positions[] = {
        Start,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "r3k2r/1P6/8/8/8/8/1p6/R3K2R b KQkq - 0 1",
    };
    for (const char *text : positions) {
        const Board b = fen(text);
        MoveBuffer moves;
        b.generateLegalMoves(moves);
        for (const Move &m : moves) {
            const QString san = b.moveToSan(m);
            // Without "x" and "=" the text becomes a shorter form, for example "exd8=Q" turns into
            // "ed8Q".
            QString bare = san;
            bare.remove(QLatin1Char('x')).remove(QLatin1Char('='));
            // Lower case makes some texts ambiguous: a bishop's "Bxc3" becomes "bxc3", which can
            // also be a pawn capture. Both entries have to settle on the same reading.
            for (const QString &form :
                {san, m.toAlgebraic(), san + QStringLiteral("!?"), san + QStringLiteral("#;"), san.toLower(),
                    bare, bare.toLower(), san + QStringLiteral(")"), san + QChar(0)})
                agree(b, form);
        }
        // Characters outside Latin-1 read as "?" through the text entry.
        for (const QString &odd :
            {QStringLiteral("--"), QStringLiteral("Z0"), QStringLiteral("o-o-o"), QStringLiteral("O-o"),
                QString(), QString(QChar(0)), QStringLiteral("e\u2013e4"), QStringLiteral("\u0100e4")})
            agree(b, odd);
    }

    // The length bounds the text: no terminating zero is looked for.
    const Board b = fen(Start);
    // Only "e4" lies within the length; the two characters after it would spoil the move if they
    // were read.
    EXPECT_EQ(b.parseMove("e4xx", 2).toAlgebraic(), QStringLiteral("e2e4"));
    // Length 0 is an empty text whatever the pointer shows, and gives the zero move.
    EXPECT_EQ(b.parseMove("Nf3", 0).getMove(), Move().getMove());
    EXPECT_EQ(b.parseMove("--", 2).getMove(), b.createNullMove().getMove());
}

TEST_F(ZerezSan, MoveNumbers)
{
    Board b = Board::p_standardBoard;
    const Move e4 = b.parseMove(QStringLiteral("e4"));
    EXPECT_EQ(b.moveToFullSan(e4), QStringLiteral("1.e4"));
    b.doMove(e4);
    // After 1.e4 it is Black's turn, so the number is followed by three dots. The move comes
    // straight from its coordinates, without the details of the board, and must still be written
    // properly.
    EXPECT_EQ(b.moveToFullSan(Move::fromAlgebraic(QStringLiteral("e7e5"))), QStringLiteral("1...e5"));
    EXPECT_EQ(b.moveToFullSan(Move()), QStringLiteral("1...?"));
    // A move that is not possible in the position is written like the zero move, as "?" after the
    // number.
    EXPECT_EQ(b.moveToFullSan(Move::fromAlgebraic(QStringLiteral("e7e4"))), QStringLiteral("1...?"));

    Board late = fen("3k4/4P3/8/8/8/8/8/4K3 w - - 0 12");
    EXPECT_EQ(late.moveToFullSan(Move::fromAlgebraic(QStringLiteral("e7e8n"))), QStringLiteral("12.e8=N"));
    // With no promotion letter a queen is assumed, and from e8 it checks the king on d8; the
    // knight in the line before does not.
    EXPECT_EQ(late.moveToFullSan(Move::fromAlgebraic(QStringLiteral("e7e8"))), QStringLiteral("12.e8=Q+"));
    Board lateBlack = fen("4k3/8/8/8/8/8/8/4K3 b - - 0 12");
    // The number comes from the FEN's move counter and not from moves played on this board.
    EXPECT_EQ(lateBlack.moveToFullSan(Move()), QStringLiteral("12...?"));
}
