/*
 * Pins down the numeric codes of pieces and the bit layout of a move, which other code can store
 * as plain numbers. A move keeps its target square in the low six bits, the origin in the next
 * six, and its kind and capture flag in the four above; undo data lies beyond these 16 bits. The
 * tests set fields one after another on the same move, so later checks in a test rely on what
 * earlier calls left behind. Text and 16-bit forms are then read back to show which parts survive.
 */
#include <gtest/gtest.h>

#include "move.h"
#include "pieces.h"

TEST(ZerezPieces, CodesConvertBetweenColoursAndTypes)
{
    EXPECT_TRUE(Pieces::isWhite(WhitePawn));
    EXPECT_FALSE(Pieces::isWhite(BlackKing));
    EXPECT_TRUE(Pieces::isBlack(BlackPawn));
    EXPECT_FALSE(Pieces::isBlack(Empty));
    EXPECT_EQ(Pieces::color(Empty), NoColor);
    EXPECT_EQ(Pieces::color(WhiteKnight), White);
    EXPECT_EQ(Pieces::color(BlackQueen), Black);
    // A code beyond both colours' ranges has no colour.
    EXPECT_EQ(Pieces::color(Piece(13)), NoColor);
    for (int type = King; type <= Pawn; ++type) {
        EXPECT_EQ(Pieces::pieceType(Pieces::pieceOfColor(PieceType(type), White)), type);
        EXPECT_EQ(Pieces::pieceType(Pieces::pieceOfColor(PieceType(type), Black)), type);
        // A black piece's code is the white one plus six, and the conversions both ways rest on
        // that.
        EXPECT_EQ(Pieces::pieceOfColor(PieceType(type), Black), type + 6);
        EXPECT_EQ(Pieces::oppositePiece(Piece(type)), type + 6);
        EXPECT_EQ(Pieces::oppositePiece(Piece(type + 6)), type);
    }
    // The step of six must not be applied to an empty square, or it would turn into a piece.
    EXPECT_EQ(Pieces::pieceOfColor(NoPieceType, Black), Empty);
    EXPECT_EQ(Pieces::oppositePiece(Empty), Empty);
    EXPECT_EQ(Pieces::PieceSymbols, QStringLiteral(".KQRBNPkqrbnp"));
}

TEST(ZerezPieces, TextSkipsUnknownLetters)
{
    // The x has no symbol and is dropped, while the dot is a real entry for an empty square; four
    // letters therefore give three pieces.
    const QList<Piece> pieces = Pieces::piecesFromString(QStringLiteral("K.xq"));
    EXPECT_EQ(pieces, (QList<Piece> {WhiteKing, Empty, BlackQueen}));
    EXPECT_EQ(Pieces::piecesToString(pieces), QStringLiteral("K.q"));
    EXPECT_EQ(Pieces::piecesToString({}), QString());
}

TEST(ZerezMove, FieldsArePackedAsStored)
{
    Move m(12, 28);
    EXPECT_EQ(m.getMove(), (12u << 6) | 28u);
    EXPECT_EQ(m.from(), 12);
    EXPECT_EQ(m.to(), 28);
    EXPECT_TRUE(m.isLegal());
    EXPECT_FALSE(Move().isLegal());
    EXPECT_TRUE(Move().moveIsZero());

    m.setCapture();
    m.setUndo(0x7FFF);
    EXPECT_EQ(m, Move(12, 28)) << "capture flag and undo bits do not count";
    EXPECT_EQ(m.getUndo(), 0x7FFFu);
    // The 16-bit form keeps the capture flag, 0x8000, but loses the undo bits, so decoding yields
    // an equal move whose undo value is zero.
    EXPECT_EQ(m.getSmallMove(), ((12u << 6) | 28u | 0x8000u));
    EXPECT_EQ(Move::decode(m.getSmallMove()).getUndo(), 0u);
    EXPECT_EQ(Move::decode(m.getSmallMove()), m);

    // Replacing the origin leaves target and flags alone.
    m.setMoveFrom(13);
    EXPECT_EQ(m.from(), 13);
    EXPECT_EQ(m.to(), 28);
    EXPECT_TRUE(m.isCapture());
    EXPECT_TRUE(m.contains(13));
    EXPECT_TRUE(m.contains(28));
    EXPECT_FALSE(m.contains(12));
    // The zero move contains no square, although both its square fields read 0.
    EXPECT_FALSE(Move().contains(0));

    Move ep(36, 43);
    ep.setEnPassant();
    // 0xD000 is the en passant kind 0x5000 plus the capture flag 0x8000, which the setter adds by
    // itself.
    EXPECT_EQ(ep.getMove() & 0xF000, 0xD000u);
    EXPECT_TRUE(ep.isEnPassant());
    EXPECT_TRUE(ep.isCapture());
    EXPECT_TRUE(ep.isTactical());

    Move castle(4, 6);
    castle.setCastle();
    EXPECT_TRUE(castle.isCastle());
    EXPECT_FALSE(castle.isTactical());
    Move pass(4, 60);
    pass.setNullMove();
    EXPECT_TRUE(pass.isNullMove());
    EXPECT_EQ(pass.toAlgebraic(), QStringLiteral("--"));

    // All 32 bits must pass through the signed form unchanged.
    EXPECT_EQ(Move::fromInt(-1).getMove(), 0xFFFFFFFFu);
    EXPECT_EQ(Move(0xFFFFFFFFu).toInt(), -1);
    Move replaced(1, 2);
    replaced.setMove(0x1234);
    EXPECT_EQ(replaced.getMove(), 0x1234u);
    replaced.clear();
    EXPECT_TRUE(replaced.moveIsZero());
}

TEST(ZerezMove, PromotionKinds)
{
    struct Case
    {
        PieceType type;
        unsigned kind;
    } cases[] = {{Queen, 0x2000}, {Knight, 0x3000}, {Rook, 0x6000}, {Bishop, 0x7000}};
    for (const Case &c : cases) {
        Move m(52, 60);
        m.setCapture();
        m.setPromotionPiece(c.type);
        // The kind excludes the capture flag, so a capturing queen promotion still gives 0x2000.
        EXPECT_EQ(m.mtype(), c.kind);
        EXPECT_TRUE(m.isPromotion());
        EXPECT_TRUE(m.isCapture());
        EXPECT_EQ(m.promotedPiece(), c.type);
        EXPECT_TRUE(m.isTactical());
    }
    // A type no pawn can become clears the earlier queen promotion instead of leaving it.
    for (PieceType none : {NoPieceType, King, Pawn}) {
        Move m(52, 60);
        m.setPromotionPiece(Queen);
        m.setPromotionPiece(none);
        EXPECT_EQ(m.mtype(), 0u) << int(none);
        EXPECT_EQ(m.promotedPiece(), NoPieceType);
    }
    Move queen(52, 60), knight(52, 60);
    queen.setPromoted(Queen);
    knight.setPromoted(Knight);
    EXPECT_NE(queen, knight);
    // With equal squares the kind decides the order: 0x2000 sorts before 0x3000.
    EXPECT_TRUE(queen < knight);
    EXPECT_EQ(Move::decode(knight.getSmallMove()), knight);
}

TEST(ZerezMove, CoordinateNotation)
{
    // Parsing checks form, not legality. The promotion letter may be in either case, text after it
    // is ignored, and an unknown letter leaves a plain move. Too few characters or a square off
    // the board give zero. For e7e8q the word is 0x2000 + 52 * 64 + 60 = 0x2D3C.
    struct Case
    {
        const char *text;
        unsigned move;
    } cases[] = {
        {"e2e4", (12u << 6) | 28u},
        {"e7e8q", 0x2000u | (52u << 6) | 60u},
        {"e7e8Q", 0x2000u | (52u << 6) | 60u},
        {"e7e8q+", 0x2000u | (52u << 6) | 60u},
        {"a2b1n", 0x3000u | (8u << 6) | 1u},
        {"a7a8R", 0x6000u | (48u << 6) | 56u},
        {"h7h8b", 0x7000u | (55u << 6) | 63u},
        {"e7e8k", (52u << 6) | 60u},
        {"e7e8p", (52u << 6) | 60u},
        {"e7e8?", (52u << 6) | 60u},
        {"e2e", 0},
        {"e2e9", 0},
        {"i2e4", 0},
        {"", 0},
        {"a1h8", 63u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Move::fromAlgebraic(QString::fromLatin1(c.text)).getMove(), c.move) << c.text;
    // Four characters long, so it is the euro sign in place of a file letter that must be refused.
    EXPECT_EQ(Move::fromAlgebraic(QString::fromUtf8("e2\u20ac4")).getMove(), 0u);

    EXPECT_EQ(Move().toAlgebraic(), QStringLiteral("?"));
    EXPECT_EQ(Move::fromAlgebraic(QStringLiteral("a2b1n")).toAlgebraic(), QStringLiteral("a2b1n"));
    EXPECT_EQ(Move(12, 28).toAlgebraic(), QStringLiteral("e2e4"));
    // The castling flag does not alter the text; the two stored squares are written as they are.
    Move castle(1, 7);
    castle.setCastle();
    EXPECT_EQ(castle.toAlgebraic(), QStringLiteral("b1h1"));

    QString text;
    QDebug(&text) << Move(12, 28);
    EXPECT_TRUE(text.startsWith(QStringLiteral("e2e4 "))) << text.toStdString();
}

TEST(ZerezMove, StoredFormRoundTripsForEveryWord)
{
    // Takes every seventh word, from 1 to exactly 0xFFFF. The upper half is filled so that
    // equality also shows those bits are ignored.
    for (unsigned word = 1; word < 0x10000; word += 7) {
        const Move m(word | 0x12340000u);
        EXPECT_EQ(Move::decode(m.getSmallMove()), m);
    }
}
