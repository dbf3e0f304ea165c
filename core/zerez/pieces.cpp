/*
 * Converts pieces to the other colour and to and from letters, using the piece code as index into
 * fixed tables.
 */
#include "pieces.h"

const QString Pieces::PieceSymbols = QStringLiteral(".KQRBNPkqrbnp");

Piece Pieces::oppositePiece(Piece p)
{
    static const Piece opposite[13] = {Empty, BlackKing, BlackQueen, BlackRook, BlackBishop, BlackKnight,
        BlackPawn, WhiteKing, WhiteQueen, WhiteRook, WhiteBishop, WhiteKnight, WhitePawn};
    // Codes beyond the table give Empty.
    return p < 13 ? opposite[p] : Empty;
}

QList<Piece> Pieces::piecesFromString(const QString &text)
{
    QList<Piece> pieces;
    for (QChar c : text) {
        const qsizetype index = PieceSymbols.indexOf(c);
        // Unlisted characters are skipped, while "." adds an Empty: "K.q" gives codes 1, 0 and 8.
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
