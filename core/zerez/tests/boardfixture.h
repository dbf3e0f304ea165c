// Small helpers shared by the chess model tests.
#pragma once

#include <gtest/gtest.h>

#include "board.h"

// The static tables are built once per test program.
class BoardTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Board::initialize(); }
};

inline Board fen(const char *text)
{
    Board b;
    EXPECT_TRUE(b.fromFen(QString::fromLatin1(text))) << text;
    return b;
}

inline int sq(const char *name)
{
    return (name[0] - 'a') + 8 * (name[1] - '1');
}

// Field by field, so padding bytes of the record do not matter.
inline ::testing::AssertionResult sameRecord(const Board &a, const Board &b)
{
    for (int s = 0; s < 64; ++s)
        if (a.squares[s] != b.squares[s] || a.castlingMask[s] != b.castlingMask[s])
            return ::testing::AssertionFailure() << "square or castling mask " << s;
    for (int i = 0; i < 8; ++i)
        if (a.bb[i] != b.bb[i])
            return ::testing::AssertionFailure() << "bitboard " << i;
    if (a.key != b.key)
        return ::testing::AssertionFailure() << "key";
    for (int c = 0; c < 2; ++c)
        if (a.material[c] != b.material[c] || a.kingSquare[c] != b.kingSquare[c]
            || a.kingOrigin[c] != b.kingOrigin[c] || a.queenRookOrigin[c] != b.queenRookOrigin[c]
            || a.kingRookOrigin[c] != b.kingRookOrigin[c])
            return ::testing::AssertionFailure() << "per-colour field of colour " << c;
    if (a.moveNumber != b.moveNumber || a.epSquare != b.epSquare || a.halfMoveClock != b.halfMoveClock
        || a.castling != b.castling || a.zerez960 != b.zerez960 || a.toMove != b.toMove)
        return ::testing::AssertionFailure() << a.toFen().toStdString() << " vs " << b.toFen().toStdString();
    return ::testing::AssertionSuccess();
}

// The legal moves counted the slow way: the pseudo-legal list without the moves that leave the
// king attacked. Guards the fast generator.
inline int filteredMoveCount(const Board &b)
{
    int n = 0;
    for (const Move &m : b.moveList())
        if (!b.isIllegalMove(m))
            ++n;
    return n;
}
