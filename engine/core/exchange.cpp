// The class table folds attacker counts beyond the common ranges (from x-ray counts and
// promoted pieces) into cheaper places, so that every count pattern has a class.
#include "exchange.h"

#include <algorithm>

namespace engine {

uint8_t g_exchangeClass[4096];
uint8_t g_exchangeTable[kExchangeClasses][kExchangeClasses];

int ExchangeClassOfCounts(int pawns, int knights, int bishops, int rooks, int queens, bool king)
{
    int p = std::min(pawns, 2);
    int n = std::min(knights, 2);
    int b = std::min(bishops, 1);
    int r = std::min(rooks, 2);
    for (int extra = 1; extra < bishops && extra <= 2; ++extra) {
        if (p < 2) {
            ++p;
        }
    }
    if (knights >= 3) {
        if (b == 0) {
            b = 1;
        } else if (p < 2) {
            ++p;
        }
    }
    if (rooks >= 3) {
        if (b == 0) {
            b = 1;
        } else if (n < 2) {
            ++n;
        }
    }
    int q = std::min(queens, 1);
    int k = (king || queens >= 2) ? 1 : 0;
    return p + 3 * n + 9 * b + 18 * r + 54 * q + 108 * k;
}

namespace {

// The pieces of a class, cheapest first, in exchange units.
int ClassPieces(int cls, int *values)
{
    int count = 0;
    int p = cls % 3, n = cls / 3 % 3, b = cls / 9 % 2, r = cls / 18 % 3, q = cls / 54 % 2, k = cls / 108;
    for (int i = 0; i < p; ++i) {
        values[count++] = 16;
    }
    for (int i = 0; i < n; ++i) {
        values[count++] = 52;
    }
    for (int i = 0; i < b; ++i) {
        values[count++] = 52;
    }
    for (int i = 0; i < r; ++i) {
        values[count++] = 80;
    }
    for (int i = 0; i < q; ++i) {
        values[count++] = 156;
    }
    for (int i = 0; i < k; ++i) {
        values[count++] = -156; // the king, marked by its sign
    }
    return count;
}

// g(S, T, v): the side S may recapture the piece of value v, then T answers; each side may
// stop when going on loses, and a king never recaptures into a remaining attacker.
int Recapture(const int *s, int sCount, const int *t, int tCount, int v)
{
    if (sCount == 0) {
        return 0;
    }
    if (s[0] < 0 && tCount > 0) {
        return 0;
    }
    int first = s[0] < 0 ? -s[0] : s[0];
    return std::max(0, v - Recapture(t, tCount, s + 1, sCount - 1, first));
}

} // namespace

int ExchangeRuleValue(int attackerClass, int defenderClass)
{
    int attackers[12], defenders[12];
    int a = ClassPieces(attackerClass, attackers);
    int d = ClassPieces(defenderClass, defenders);
    if (a == 0) {
        return 156;
    }
    int first = attackers[0] < 0 ? -attackers[0] : attackers[0];
    return Recapture(defenders, d, attackers + 1, a - 1, first);
}

void InitExchangeTables()
{
    for (int bits = 0; bits < 4096; ++bits) {
        bool king = bits & 1;
        int queens = (bits >> 1) & 7;
        int rooks = (bits >> 4) & 3;
        int bishops = (bits >> 6) & 3;
        int knights = (bits >> 8) & 3;
        int pawns = (bits >> 10) & 3;
        g_exchangeClass[bits] = uint8_t(ExchangeClassOfCounts(pawns, knights, bishops, rooks, queens, king));
    }
    for (int a = 0; a < kExchangeClasses; ++a) {
        for (int d = 0; d < kExchangeClasses; ++d) {
            g_exchangeTable[a][d] = uint8_t(ExchangeRuleValue(a, d));
        }
    }
}

} // namespace engine
