/*
 * Encodes a board as a CTG position record, as a text of "0" and "1" until the last step.
 * setBoard() joins piece codes, padding, en-passant file and castling bits in that order, then
 * writes the header byte and has storeData() pack the text behind it.
 */
#include "ctgboard.h"

const char *const CtgBoard::m_huffmanCodes[13] = {
    "0", // empty
    "100000", "100010", "10110", "10100", "10010", "110", // white K Q R B N P
    "100001", "100011", "10111", "10101", "10011", "111", // black k q r b n p
};

// Entry i is (i % 8) * 8 + i / 8: entry 1 is square 8, a2, and entry 8 is square 1, b1.
const unsigned char CtgBoard::m_transposedBoard[64] = {
    0, 8, 16, 24, 32, 40, 48, 56, 1, 9, 17, 25, 33, 41, 49, 57,
    2, 10, 18, 26, 34, 42, 50, 58, 3, 11, 19, 27, 35, 43, 51, 59,
    4, 12, 20, 28, 36, 44, 52, 60, 5, 13, 21, 29, 37, 45, 53, 61,
    6, 14, 22, 30, 38, 46, 54, 62, 7, 15, 23, 31, 39, 47, 55, 63,
};

CtgBoard::CtgBoard(const Board &board)
{
    setBoard(board);
}

QString CtgBoard::boardToString(const Board &board)
{
    QString bits;
    bits.reserve(256);
    for (const unsigned char square : m_transposedBoard)
        bits += QLatin1String(m_huffmanCodes[board.pieceAt(square)]);
    return bits;
}

QString CtgBoard::enPasssant(const Board &board)
{
    // Square 0 is a1, which can never be an en-passant square, so 0 serves as "none".
    if (!board.epSquare)
        return QString();
    // For e6, square 44, the file is 4 and the bits are "100".
    const int file = board.epSquare & 7;
    QString bits;
    for (int bit = 2; bit >= 0; --bit)
        bits += QLatin1Char(file & (1 << bit) ? '1' : '0');
    return bits;
}

QString CtgBoard::castling(const Board &board)
{
    if (!(board.castling & 15))
        return QString();
    // The decoder reads these as the bits 8, 4, 2 and 1 of the last byte, so the order must stay
    // the same in both.
    static const unsigned char order[4]
        = {Board::BlackKingSide, Board::BlackQueenSide, Board::WhiteKingSide, Board::WhiteQueenSide};
    QString bits;
    for (const unsigned char right : order)
        bits += QLatin1Char(board.castling & right ? '1' : '0');
    return bits;
}

void CtgBoard::setBoard(const Board &board)
{
    QString bits = boardToString(board);
    const QString epBits = enPasssant(board);
    const QString castlingBits = castling(board);
    // This is 0, 3, 4 or 7. With 166 board bits and 4 extra ones, only two places are left in the
    // byte, so the padding runs on to 172 and the text ends at 176.
    const qsizetype extra = epBits.size() + castlingBits.size();
    if (extra > 0) {
        // The extra bits end the last byte: pad until exactly they are left to fill it.
        while (8 - bits.size() % 8 != extra)
            bits += QLatin1Char('0');
        bits += epBits + castlingBits;
    } else {
        // A whole zero byte when the board bits already fill whole bytes.
        bits += QString(8 - bits.size() % 8, QLatin1Char('0'));
    }
    // The length counts the header itself. The start position has 164 board bits and 4 castling
    // bits, which make 21 bytes, so its header is 22 | 0x40 = 0x56.
    unsigned char header = (unsigned char)(bits.size() / 8 + 1);
    if (!epBits.isEmpty())
        header |= EnPassantFlag;
    if (!castlingBits.isEmpty())
        header |= CastlingFlag;
    m_encoded.clear();
    m_encoded.reserve(32);
    // Goes in before storeData(), which only appends.
    m_encoded.append(char(header));
    storeData(bits);
}

void CtgBoard::storeData(const QString &bits)
{
    for (qsizetype i = 0; i < bits.size(); i += 8) {
        unsigned char byte = 0;
        for (qsizetype j = 0; j < 8; ++j) {
            byte <<= 1;
            if (i + j < bits.size() && bits.at(i + j) == QLatin1Char('1'))
                byte |= 1;
        }
        m_encoded.append(char(byte));
    }
}
