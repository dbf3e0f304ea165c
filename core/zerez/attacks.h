// Slider attacks by magic multiplication: one multiply, shift and load per lookup, so attack tests
// and move generation need no loops over rays.
#pragma once

#include <QtGlobal>

namespace SliderAttacks {

struct Magic
{
    quint64 mask;
    quint64 magic;
    const quint64 *attacks;
    unsigned shift;

    unsigned index(quint64 occupied) const { return unsigned(((occupied & mask) * magic) >> shift); }
};

extern Magic g_rookMagics[64];
extern Magic g_bishopMagics[64];
// The whole line through two squares (both included), 0 when they share no line.
extern quint64 g_line[64][64];

void initialize();

inline quint64 rook(int square, quint64 occupied)
{
    const Magic &m = g_rookMagics[square];
    return m.attacks[m.index(occupied)];
}

inline quint64 bishop(int square, quint64 occupied)
{
    const Magic &m = g_bishopMagics[square];
    return m.attacks[m.index(occupied)];
}

inline quint64 queen(int square, quint64 occupied)
{
    return rook(square, occupied) | bishop(square, occupied);
}

// Attacks along rays, walking square by square; used to build the tables and by tests.
quint64 slowAttacks(int square, quint64 occupied, bool diagonal);

} // namespace SliderAttacks

inline int lsb(quint64 b)
{
    return __builtin_ctzll(b);
}

inline int popLsb(quint64 &b)
{
    const int s = __builtin_ctzll(b);
    b &= b - 1;
    return s;
}

inline int popCount(quint64 b)
{
    return __builtin_popcountll(b);
}
