// Retrograde king-and-pawn-against-king table; see kpk.h.
#include "kpk.h"

#include "evalpositional.h"
#include "tables.h"

#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// Only kUnknown cells are looked at again by the passes in Build; the other three values are final
// once written.
constexpr uint8_t kUnknown = 0, kDraw = 1, kWin = 2, kInvalid = 3;
// [stm][pawn index 0..23 (file a-d, rank 2-7)][white king][black king]
uint8_t g_kpk[2][24][64][64];

// Holds for files a to d and ranks 2 to 7 only, so Lookup mirrors first. A pawn on c4 has file 2
// and rank 3 counted from 0, giving (3 - 1) * 4 + 2 = 10; PawnOfIndex turns 10 back into file 10 %
// 4 = 2 and rank 10 / 4 + 1 = 3.
int PawnIndex(int pawn)
{
    return (RankOf(pawn) - 1) * 4 + FileOf(pawn);
}
int PawnOfIndex(int index)
{
    return MakeSquare(index % 4, index / 4 + 1);
}

bool Adjacent(int a, int b)
{
    return Distance(a, b) <= 1;
}

bool Legal(int wk, int bk, int p, int stm)
{
    if (wk == bk || wk == p || bk == p || Adjacent(wk, bk))
        return false;
    // With White to move, Black's king cannot already stand attacked by the pawn. With Black to
    // move the same placing is an ordinary check and stays legal.
    if (stm == 0 && (g_pawnAttackMask[kWhite][p] & SquareBit(bk)))
        return false;
    return true;
}

uint8_t Lookup(int stm, int wk, int bk, int p)
{
    // The exclusive-or with 7 reverses the file and keeps the rank: g2 (14) becomes b2 (9). Both
    // kings must flip with the pawn, or another position would be read.
    if (FileOf(p) > 3) {
        wk ^= 7;
        bk ^= 7;
        p ^= 7;
    }
    return g_kpk[stm][PawnIndex(p)][wk][bk];
}

// Judges a position from the present entries of its successors. White wins with one winning move
// and draws only when all moves are known draws; Black draws with one drawing move and loses only
// when all moves are known losses. Anything else stays kUnknown for a later pass.
uint8_t Classify(int stm, int wk, int bk, int p)
{
    if (stm == 0) {
        bool allDraw = true;
        for (uint64_t m = g_kingMask[wk]; m; m &= m - 1) {
            const int to = LowestSquare(m);
            if (to == p || Adjacent(to, bk))
                continue;
            const uint8_t r = Lookup(1, to, bk, p);
            if (r == kWin)
                return kWin;
            if (r != kDraw)
                allDraw = false;
        }
        const int push = p + 8;
        if (push != wk && push != bk) {
            if (RankOf(push) == 7) {
                // Promotion: won unless the black king takes the new queen at once.
                if (!Adjacent(bk, push) || Adjacent(wk, push))
                    return kWin;
            } else {
                const uint8_t r = Lookup(1, wk, bk, push);
                if (r == kWin)
                    return kWin;
                if (r != kDraw)
                    allDraw = false;
                const int twice = push + 8;
                if (RankOf(p) == 1 && twice != wk && twice != bk) {
                    const uint8_t r2 = Lookup(1, wk, bk, twice);
                    if (r2 == kWin)
                        return kWin;
                    if (r2 != kDraw)
                        allDraw = false;
                }
            }
        }
        // Without a legal move allDraw is still true, so a stalemated White scores a draw.
        return allDraw ? kDraw : kUnknown;
    }
    bool allWin = true, anyMove = false;
    for (uint64_t m = g_kingMask[bk]; m; m &= m - 1) {
        const int to = LowestSquare(m);
        if (Adjacent(to, wk) || (g_pawnAttackMask[kWhite][p] & SquareBit(to)))
            continue;
        anyMove = true;
        if (to == p)
            return kDraw; // the pawn is undefended (the white king is not next to it)
        const uint8_t r = Lookup(0, wk, to, p);
        if (r == kDraw)
            return kDraw;
        if (r != kWin)
            allWin = false;
    }
    if (!anyMove)
        return kDraw; // stalemate (the pawn side has no check here without a queen)
    return allWin ? kWin : kUnknown;
}

void Build()
{
    for (int stm = 0; stm < 2; ++stm)
        for (int pi = 0; pi < 24; ++pi)
            for (int wk = 0; wk < 64; ++wk)
                for (int bk = 0; bk < 64; ++bk)
                    g_kpk[stm][pi][wk][bk] = Legal(wk, bk, PawnOfIndex(pi), stm) ? kUnknown : kInvalid;
    // Cells only go from kUnknown to a final value, so the loop must end, and a pass may use
    // results written earlier in the same pass.
    bool changed = true;
    while (changed) {
        changed = false;
        for (int stm = 0; stm < 2; ++stm)
            for (int pi = 0; pi < 24; ++pi)
                for (int wk = 0; wk < 64; ++wk)
                    for (int bk = 0; bk < 64; ++bk) {
                        uint8_t &cell = g_kpk[stm][pi][wk][bk];
                        if (cell != kUnknown)
                            continue;
                        const uint8_t r = Classify(stm, wk, bk, PawnOfIndex(pi));
                        if (r != kUnknown) {
                            cell = r;
                            changed = true;
                        }
                    }
    }
    // What no pass could settle holds no forced win, since Black can go on avoiding the won
    // positions; it counts as a draw.
    for (int stm = 0; stm < 2; ++stm)
        for (int pi = 0; pi < 24; ++pi)
            for (int wk = 0; wk < 64; ++wk)
                for (int bk = 0; bk < 64; ++bk)
                    if (g_kpk[stm][pi][wk][bk] == kUnknown)
                        g_kpk[stm][pi][wk][bk] = kDraw;
}

struct KpkBuilder
{
    KpkBuilder()
    {
        // Build reads g_kingMask and g_pawnAttackMask, so the tables are set up first.
        InitTables();
        Build();
    }
};

void EnsureBuilt()
{
    // A function-local static is constructed once, on the first call, even when several threads
    // arrive together.
    static KpkBuilder builder;
    (void)builder;
}

} // namespace

bool KpkLegal(int wk, int bk, int p, int stm)
{
    // A pawn on the first or last rank would give an index outside 0 to 23, so KpkWins passes this
    // test before its Lookup.
    if (RankOf(p) < 1 || RankOf(p) > 6)
        return false;
    return Legal(wk, bk, p, stm);
}

bool KpkWins(int wk, int bk, int p, int stm)
{
    EnsureBuilt();
    if (!KpkLegal(wk, bk, p, stm))
        return false;
    return Lookup(stm, wk, bk, p) == kWin;
}

} // namespace engine
