// The engine's position-key tables. The key is an exclusive-or of piece-square keys,
// 32-bit constants of absent castling rights and the en-passant key in the low word;
// the side to move is not part of it (the tables and files keep it apart).
#pragma once

#include <cstdint>

namespace engine {

// Indexed [kind - 1][colour][square]; the pawn key uses the pawn rows.
extern const uint64_t kPieceSquareKeys[6][2][64];
// Indexed by square; only ranks 3 and 6 are used.
extern const uint32_t kEnPassantKeys[64];

// Constants of the castling rights (bit 0 White king-side, 1 White queen-side,
// 2 Black king-side, 3 Black queen-side) and the 16 exclusive-ors of every set of rights.
constexpr uint32_t kCastlingRightKeys[4] = {0xd75d204d, 0x47f9da0a, 0x5cf36b35, 0x2a510f92};

constexpr uint32_t CastlingSetKey(int rights)
{
    uint32_t key = 0;
    for (int i = 0; i < 4; ++i) {
        if (rights & (1 << i)) {
            key ^= kCastlingRightKeys[i];
        }
    }
    return key;
}

extern const uint32_t kCastlingSetKeys[16];

inline uint64_t PieceSquareKey(int kind, int colour, int square)
{
    return kPieceSquareKeys[kind - 1][colour][square];
}

} // namespace engine
