// Exchange classes and the exchange table, computed from the exchange rule at start-up.
#include "exchange.h"

namespace exchange {

uint8_t ClassOfCounts[4096];
uint8_t Table[ClassCount][ClassCount];

ClassCounts CountsOfClass(int cls)
{
    ClassCounts c;
    c.pawns = cls % 3;
    c.knights = (cls / 3) % 3;
    c.bishops = (cls / 9) % 2;
    c.rooks = (cls / 18) % 3;
    c.queens = (cls / 54) % 2;
    c.king = cls / 108;
    return c;
}

int ClassOfCountsRaw(int p, int n, int b, int r, int q, int k)
{
    // Counts beyond the class ranges come from x-rays and promoted pieces: they spill into
    // cheaper places so that the class still orders by strength.
    if (p > 2)
        p = 2;
    int bishops = b >= 1 ? 1 : 0;
    for (int extra = b - 1; extra > 0; --extra)
        if (p < 2)
            ++p;
    if (n > 2) {
        n = 2;
        if (bishops == 0)
            bishops = 1;
        else if (p < 2)
            ++p;
    }
    if (r > 2) {
        r = 2;
        if (bishops == 0)
            bishops = 1;
        else if (n < 2)
            ++n;
    }
    int queenPlace = q >= 1 ? 1 : 0;
    int kingPlace = (k != 0 || q >= 2) ? 1 : 0;
    return p + 3 * n + 9 * bishops + 18 * r + 54 * queenPlace + 108 * kingPlace;
}

namespace {

// A class as a run of piece values, cheapest first; the king comes last.
struct Side
{
    int values[16];
    int count;
    bool lastIsKing;
};

Side SideOfClass(int cls)
{
    ClassCounts c = CountsOfClass(cls);
    Side s {};
    auto add = [&s](int kind, int times) {
        for (int i = 0; i < times; ++i)
            s.values[s.count++] = UnitValue[kind];
    };
    add(1, c.pawns);
    add(2, c.knights);
    add(3, c.bishops);
    add(4, c.rooks);
    add(5, c.queens);
    add(6, c.king);
    s.lastIsKing = c.king != 0;
    return s;
}

// g(S, T, v): what side S gains by capturing a piece of value v, with S starting at index si and
// T at index ti; each side may stop when going on loses.
int Gain(const Side &s, int si, const Side &t, int ti, int v)
{
    if (si >= s.count)
        return 0;
    bool firstIsKing = s.lastIsKing && si == s.count - 1;
    if (firstIsKing && ti < t.count)
        return 0;
    int next = v - Gain(t, ti, s, si + 1, s.values[si]);
    return next > 0 ? next : 0;
}

} // namespace

void InitExchangeTables()
{
    for (int bits = 0; bits < 4096; ++bits) {
        int king = bits & 1;
        int queens = (bits >> 1) & 7;
        int rooks = (bits >> 4) & 3;
        int bishops = (bits >> 6) & 3;
        int knights = (bits >> 8) & 3;
        int pawns = (bits >> 10) & 3;
        ClassOfCounts[bits] = uint8_t(ClassOfCountsRaw(pawns, knights, bishops, rooks, queens, king));
    }
    for (int a = 0; a < ClassCount; ++a) {
        Side attackers = SideOfClass(a);
        for (int d = 0; d < ClassCount; ++d) {
            if (attackers.count == 0) {
                Table[a][d] = 156;
                continue;
            }
            Side defenders = SideOfClass(d);
            Table[a][d] = uint8_t(Gain(defenders, 0, attackers, 1, attackers.values[0]));
        }
    }
}

} // namespace exchange
