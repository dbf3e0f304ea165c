// Pawn terms of the positional evaluation: the structure score of each pawn configuration,
// kept in a shared pawn-structure cache, and the passed-pawn score, which depends on kings,
// pieces and attack words and is computed at every call.
#pragma once

#include <cstdint>

#include "position.h"

namespace engine {

// One cache entry: four 64-bit words, the first checking the other three against the pawn key.
struct PawnEntry
{
    uint64_t check; // pawn key ^ the three words below
    int32_t score; // structure score, a pair in White's view
    uint32_t zero;
    uint8_t colourWeight[4]; // White light, White dark, Black light, Black dark
    uint8_t fileMasks[4]; // White pawns, Black pawns, White passed, Black passed
    uint8_t spans[8]; // per file: bits 0-3 White, 4-7 Black pawn attacks on ranks 3-6
};

constexpr int kPawnCacheEntries = 131072;

// The structure entry of the position's pawns (from the cache or computed and stored); also
// copies the file masks into the position.
const PawnEntry &ProbePawnStructure(SearchPosition &pos);
// Computes the entry from scratch (the cache's fill routine; also used by the tests).
void ComputePawnStructure(const SearchPosition &pos, PawnEntry &entry);
// Drops every cached entry.
void ClearPawnCache();
// The raw cache slot of a pawn key (tests write foreign entries there).
PawnEntry &PawnCacheSlot(uint64_t pawnKey);

// Passed-pawn score of one side's passed pawns, a pair in that side's view.
int EvaluatePassedPawns(SearchPosition &pos, int side, const PawnEntry &entry);

// The tables, exposed for the spot checks of the tests (relative rank or file index).
extern const int kPawnPlacement[8][8];
extern const int kAttackedByPawn[8];
extern const int kUnopposedCovered[3][8];
extern const int kUnopposedDefended[2][8];
extern const int kOpposedCovered[3][8];
extern const int kOpposedDefended[2][8];
extern const int kPassedByFile[8];
extern const int kPassedCovered[8];
extern const int kPassedDefended[8];
extern const int kPassedPath[4][8];
extern const int kPassedKingMultiplier[8];
extern const int kPassedOwnRookBlock[8];
extern const int kPassedEnemyBlock[8];
extern const int kPassedRookOnFile[8];
extern const int kCentreWeight[64];

// Number of islands (maximal groups of adjacent files) in a file mask.
int PawnIslands(uint8_t fileMask);

} // namespace engine
