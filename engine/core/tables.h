// Constant tables of the engine core: board geometry (steps, directions, rays, masks),
// per-kind increments of attack words, material codes and signatures, and the
// process-wide piece values. Built once by InitTables.
#pragma once

#include <cstdint>

#include "types.h"

namespace engine {

// Directions 0-3 orthogonal (E, N, W, S), 4-7 diagonal (NW, NE, SW, SE), 8-15 knight jumps.
constexpr int kDirectionDelta[16] = {1, 8, -1, -8, 7, 9, -9, -7, -17, -10, 6, 15, 17, 10, -6, -15};
constexpr int kOrthogonalClass = 16;
constexpr int kDiagonalClass = 8;
constexpr int kKnightClass = 4;
constexpr uint8_t kDirectionClass[16] = {16, 16, 16, 16, 8, 8, 8, 8, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr uint8_t kNoDirection = 255;

// Ray classes of the kinds: bit 5 slider, bit 3 diagonal, bit 4 orthogonal.
constexpr uint8_t kRayClass[8] = {0, 0, 0, 40, 48, 56, 0, 0};
// A piece of class `pieceClass` lets a ray in direction d pass as an x-ray.
inline bool LetsPass(int pieceClass, int direction)
{
    return (pieceClass & kDirectionClass[direction]) != 0;
}

// Attack increments by kind (slot bit not included) and count increments (without the total).
constexpr uint32_t kAttackIncrement[8]
    = {0, 0x14000000, 0x11000000, 0x10400000, 0x10100000, 0x10020000, 0x10010000, 0};
constexpr uint32_t kCountIncrement[8] = {0, 0x4000000, 0x1000000, 0x400000, 0x100000, 0x20000, 0x10000, 0};

// Material code by kind; a bishop counts 27 on a light and 54 on a dark square.
constexpr int kMaterialCodeLightBishop = 27;
constexpr int kMaterialCodeDarkBishop = 54;
constexpr uint16_t kMaterialUnusual = 0x4000;
inline int MaterialCodeIncrement(int kind, int square)
{
    constexpr int codes[8] = {0, 1, 9, 27, 108, 324, 0, 0};
    if (kind == kBishop) {
        return SquareColour(square) ? kMaterialCodeDarkBishop : kMaterialCodeLightBishop;
    }
    return codes[kind];
}
// Material signature: bits 0-7 phase, 8-15 pieces, 16-19 pawns, 20-21 knights,
// 22-23 bishops, 24-25 rooks, 26-27 queens.
constexpr uint32_t kSignatureIncrement[8] = {0, 0x10100, 0x100101, 0x400101, 0x1000102, 0x4000104, 0, 0};
constexpr int kDefaultPieceValue[8] = {0, 118, 384, 384, 590, 1152, 1152, 0};

// Fixed amounts of promotions (value sum, material code) by the new kind.
constexpr int kPromotionValue[8] = {0, 0, 288, 288, 512, 1120, 0, 0};

// Process-wide piece values by kind, used by the value sums, generation and ordering.
extern int g_pieceValue[8];

// Geometry.
extern uint8_t g_step[16][64]; // neighbour in a direction, kNoSquare off the board
extern uint8_t g_direction[64][64]; // [target][origin]: direction of travel, or kNoDirection
extern uint64_t g_knightMask[64];
extern uint64_t g_kingMask[64];
extern uint64_t g_pawnAttackMask[2][64];
extern uint64_t g_between[64][64]; // squares strictly between two squares on one line
extern uint8_t g_ray[64][8][8]; // squares outward from a square, per direction 0-7
extern uint8_t g_rayLength[64][8];
extern uint64_t g_rayMask[64][8]; // the squares of g_ray as a set
extern uint64_t g_lineNeighbours[64][8]; // the two neighbours on the line of direction 0-7
extern const uint32_t kCastlingSetKeys[16];

// Builds the tables; safe to call more than once.
void InitTables();

inline uint64_t SquareBit(int square)
{
    return uint64_t(1) << square;
}
inline int LowestSquare(uint64_t set)
{
    return __builtin_ctzll(set);
}
inline int PopCount(uint64_t set)
{
    return __builtin_popcountll(set);
}
inline int LowestSlot(uint32_t slots)
{
    return __builtin_ctz(slots);
}
inline int HighestSlot(uint32_t slots)
{
    return 31 - __builtin_clz(slots);
}

constexpr uint64_t kDarkSquares = 0xaa55aa55aa55aa55ULL;
constexpr uint64_t kLightSquares = ~kDarkSquares;

} // namespace engine
