// Exchange classes of attacker sets and the exchange table: what a piece on a square can be worth
// before the attackers win material from it. Read by threat bookkeeping, move ordering and evaluation.
#pragma once

#include <cstdint>

namespace exchange {

constexpr int ClassCount = 216;

// Exchange units of the kinds pawn, knight, bishop, rook, queen, king (engine kinds 1..6).
constexpr int UnitValue[7] = {0, 16, 52, 52, 80, 156, 156};

// Class of the twelve count bits (bits 16-27) of an attack word.
extern uint8_t ClassOfCounts[4096];
// [class of the attackers][class of the defenders], in exchange units.
extern uint8_t Table[ClassCount][ClassCount];

// Builds both tables; safe to call more than once.
void InitExchangeTables();

inline int ClassOfWord(uint32_t attackWord)
{
    return ClassOfCounts[(attackWord >> 16) & 0xfff];
}
inline int ExchangeValue(uint32_t attackers, uint32_t defenders)
{
    return Table[ClassOfWord(attackers)][ClassOfWord(defenders)];
}

// Piece counts of a class, cheapest kind first: pawns, knights, bishops, rooks, queens, king.
struct ClassCounts
{
    int pawns, knights, bishops, rooks, queens, king;
};
ClassCounts CountsOfClass(int cls);
int ClassOfCountsRaw(int pawns, int knights, int bishops, int rooks, int queens, int king);

} // namespace exchange
