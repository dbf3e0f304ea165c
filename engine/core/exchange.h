// Exchange classes and the exchange table: the outcome of any exchange on a square as one
// lookup of two class bytes. The threat bookkeeping, move ordering and the evaluation use it.
#pragma once

#include <cstdint>

namespace engine {

constexpr int kExchangeClasses = 216;
// Exchange units by kind: pawn 16, knight 52, bishop 52, rook 80, queen 156, king 156.
constexpr int kExchangeValue[8] = {0, 16, 52, 52, 80, 156, 156, 0};

// Class of the twelve count bits (bits 16-27 of an attack word, shifted down).
extern uint8_t g_exchangeClass[4096];
// [class of the attackers][class of the defenders]: the largest value in exchange units that
// a piece on the square can have without losing material.
extern uint8_t g_exchangeTable[kExchangeClasses][kExchangeClasses];

inline int ExchangeClass(uint32_t attackWord)
{
    return g_exchangeClass[(attackWord >> 16) & 0xfff];
}
inline int ExchangeEntry(uint32_t attackers, uint32_t defenders)
{
    return g_exchangeTable[ExchangeClass(attackers)][ExchangeClass(defenders)];
}

// Class from the counts of one attacker set (the rule behind the class table).
int ExchangeClassOfCounts(int pawns, int knights, int bishops, int rooks, int queens, bool king);
// The exchange rule itself, played out move by move; the table holds its results.
int ExchangeRuleValue(int attackerClass, int defenderClass);

void InitExchangeTables();

} // namespace engine
