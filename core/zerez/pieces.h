// Colours, piece types and piece codes of the chess model. The codes are stored in game records
// and signatures, so their values are fixed.
#pragma once

#include <QList>
#include <QString>

enum Color : unsigned char { White = 0, Black = 1, NoColor = 2 };

enum PieceType : unsigned char {
    NoPieceType = 0,
    King = 1,
    Queen = 2,
    Rook = 3,
    Bishop = 4,
    Knight = 5,
    Pawn = 6
};

// A white piece is its piece type, a black piece its piece type plus 6.
enum Piece : unsigned char {
    Empty = 0,
    WhiteKing = 1,
    WhiteQueen = 2,
    WhiteRook = 3,
    WhiteBishop = 4,
    WhiteKnight = 5,
    WhitePawn = 6,
    BlackKing = 7,
    BlackQueen = 8,
    BlackRook = 9,
    BlackBishop = 10,
    BlackKnight = 11,
    BlackPawn = 12
};

inline Color oppositeColor(Color c)
{
    return Color(c ^ 1);
}

class Pieces
{
public:
    // The letters ".KQRBNPkqrbnp", indexed by piece code.
    static const QString PieceSymbols;

    static bool isWhite(Piece p) { return p >= WhiteKing && p <= WhitePawn; }
    static bool isBlack(Piece p) { return p >= BlackKing && p <= BlackPawn; }
    static Color color(Piece p) { return isWhite(p) ? White : isBlack(p) ? Black : NoColor; }
    // Inline: the move readers and the board ask these for every move.
    static PieceType pieceType(Piece p)
    {
        if (p > BlackPawn)
            return NoPieceType;
        return PieceType(p > WhitePawn ? p - 6 : p);
    }
    static Piece pieceOfColor(PieceType type, Color color)
    {
        if (type == NoPieceType || type > Pawn || color > Black)
            return Empty;
        return Piece(type + 6 * color);
    }
    static Piece oppositePiece(Piece p);

    static QList<Piece> piecesFromString(const QString &text);
    static QString piecesToString(const QList<Piece> &pieces);
};
