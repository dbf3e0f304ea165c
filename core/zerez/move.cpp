/*
 * Converts moves between the packed word and coordinate text such as e7e8q, and prints them for
 * debugging. Parsing sees only squares and an optional promotion letter, not a board, so it sets
 * no castling, en passant or capture flag. Text that names no valid squares yields the zero move.
 */
#include "move.h"

const unsigned int Move::PromotionFlags[8] = {0, 0, 0x2000, 0x6000, 0x7000, 0x3000, 0, 0};
// Inverse of PromotionFlags: a knight, type 5, is stored as 0x3000, and 0x3000 >> 12 = 3 leads
// back to 5 here.
const unsigned char Move::PromPieceType[8] = {0, 0, 2, 5, 0, 0, 3, 4};

Move Move::fromAlgebraic(const QString &text)
{
    if (text.size() < 4)
        return Move();
    auto latin1 = [&text](int i) -> unsigned char {
        const char16_t c = text.at(i).unicode();
        return c < 256 ? (unsigned char)c : 0;
    };
    // A file outside a-h would wrap onto a neighbouring rank, so each coordinate is checked alone.
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = latin1(i);
        if ((i % 2 == 0 && (c < 'a' || c > 'h')) || (i % 2 == 1 && (c < '1' || c > '8')))
            return Move();
    }
    // Squares count from a1 = 0 along the ranks: e7 gives 4 + 8 * 6 = 52.
    const unsigned char from = (unsigned char)((latin1(0) - 'a') + 8 * (latin1(1) - '1'));
    const unsigned char to = (unsigned char)((latin1(2) - 'a') + 8 * (latin1(3) - '1'));
    Move move(from, to);
    if (text.size() > 4) {
        static const char letters[] = "?KQRBNP";
        const char c = char(QChar::toUpper(char32_t(latin1(4))));
        for (int type = 0; type < 7; ++type) {
            if (c && letters[type] == c) {
                // K and P are found in the letters but have no promotion kind, so the move stays
                // ordinary.
                move.setPromoted(PromotionFlags[type] ? unsigned(type) : 0u);
                break;
            }
        }
    }
    return move;
}

QString Move::toAlgebraic() const
{
    if (moveIsZero())
        return QStringLiteral("?");
    if (isNullMove())
        return QStringLiteral("--");
    QString text(4, QChar());
    text[0] = QChar('a' + (from() & 7));
    text[1] = QChar('1' + (from() >> 3));
    text[2] = QChar('a' + (to() & 7));
    text[3] = QChar('1' + (to() >> 3));
    if (isPromotion())
        text += QChar("?kqrbnp"[promotedPiece()]);
    return text;
}

QDebug operator<<(QDebug debug, const Move &move)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << move.toAlgebraic() << ' ';
    return debug;
}
