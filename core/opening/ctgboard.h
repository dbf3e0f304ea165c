// The CTG position record: a canonical position (White to move) as prefix-free piece codes in
// column order, padded to whole bytes, with the en-passant file and castling bits at the end
// and a header byte that gives the length and which of the two are present.
#pragma once

#include <QByteArray>
#include <QString>

#include "board.h"

class CtgBoard
{
public:
    enum HeaderFlag : unsigned char { LengthMask = 0x1F, EnPassantFlag = 0x20, CastlingFlag = 0x40 };

    CtgBoard() = default;
    explicit CtgBoard(const Board &board);

    // Encodes the board as it stands; callers pass canonical boards.
    void setBoard(const Board &board);
    const QByteArray &encoded() const { return m_encoded; }

    // The parts of the bit text, as texts of "0" and "1", first bit first.
    static QString boardToString(const Board &board);
    static QString enPasssant(const Board &board);
    static QString castling(const Board &board);
    // Appends the bit text packed eight bits to a byte, the first bit the most significant.
    void storeData(const QString &bits);

    // Piece codes indexed by piece code.
    static const char *const m_huffmanCodes[13];
    // The squares in column order: a1, a2, ..., a8, b1, ..., h8.
    static const unsigned char m_transposedBoard[64];

private:
    QByteArray m_encoded;
};
