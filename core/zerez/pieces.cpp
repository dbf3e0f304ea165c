#include "pieces.h"

const QString Pieces::PieceSymbols = QStringLiteral(".KQRBNPkqrbnp");

PieceType Pieces::pieceType(Piece p)
{
    static const PieceType types[13]
        = {NoPieceType, King, Queen, Rook, Bishop, Knight, Pawn, King, Queen, Rook, Bishop, Knight, Pawn};
    return p < 13 ? types[p] : NoPieceType;
}

Piece Pieces::pieceOfColor(PieceType type, Color color)
{
    static const Piece pieces[2][7]
        = {{Empty, WhiteKing, WhiteQueen, WhiteRook, WhiteBishop, WhiteKnight, WhitePawn},
            {Empty, BlackKing, BlackQueen, BlackRook, BlackBishop, BlackKnight, BlackPawn}};
    if (type > Pawn || color > Black)
        return Empty;
    return pieces[color][type];
}

Piece Pieces::oppositePiece(Piece p)
{
    static const Piece opposite[13] = {Empty, BlackKing, BlackQueen, BlackRook, BlackBishop, BlackKnight,
        BlackPawn, WhiteKing, WhiteQueen, WhiteRook, WhiteBishop, WhiteKnight, WhitePawn};
    return p < 13 ? opposite[p] : Empty;
}

QList<Piece> Pieces::piecesFromString(const QString &text)
{
    QList<Piece> pieces;
    for (QChar c : text) {
        const qsizetype index = PieceSymbols.indexOf(c);
        if (index >= 0)
            pieces.append(Piece(index));
    }
    return pieces;
}

QString Pieces::piecesToString(const QList<Piece> &pieces)
{
    QString text;
    text.reserve(pieces.size());
    for (Piece p : pieces)
        text.append(p < 13 ? PieceSymbols.at(p) : QChar('.'));
    return text;
}
