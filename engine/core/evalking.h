// King safety and threats against pieces: the pawn shelter and storm in front of a king, the
// attack index of the pieces bearing on its zone, and the cost of hanging and overloaded
// pieces, with the threat records that the search reads.
#pragma once

#include "position.h"

namespace engine {

// Shelter minus storm of the pawns in the three files around a king standing on `square`.
int KingShelter(const SearchPosition &pos, int side, int square);
// Weight of an attack by `attacker`'s pieces on the enemy king (0 or less: no attack).
int KingAttackFactor(const SearchPosition &pos, int attacker);
// King-safety term of `side`'s king, in that side's view (added after blending).
int KingSafety(SearchPosition &pos, int side);
// Threats against `side`'s pieces, a pair in that side's view (zero or negative): hanging
// pieces enter both halves alike, overloaded defenders weigh more in the endgame.
int PieceThreats(SearchPosition &pos, int side);

// What the squares of a king's zone (the block of nine around `centre`, less the squares left out
// of `zone`) add to the attack index on `side`'s king: the units, and the slot bits of the enemy
// pieces and of `side`'s own pieces (king excluded) that bear on them.
struct ZoneSums
{
    int units;
    uint32_t attackers;
    uint32_t defenders;
};
ZoneSums KingZoneSums(const SearchPosition &pos, int side, int centre, uint64_t zone);
// The same, square by square (the plain form of KingZoneSums, for the tests).
ZoneSums KingZoneSumsOneByOne(const SearchPosition &pos, int side, uint64_t zone);

// The tables, exposed for the spot checks of the tests.
extern const int kShelter[4][8];
extern const int kStorm[4][8];
extern const int kBlockedStorm[8];
extern const int kKingDanger[64];
extern const int kZonePieceWeight[8];
int AttackerWeight(uint32_t attackWord);

} // namespace engine
