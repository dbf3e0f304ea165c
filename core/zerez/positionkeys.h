// The position key table shared by every program of the system: the application, the engine and
// the helper all hash positions with these values, and stored files hold the resulting keys.
// Plain C++ on purpose, so programs without Qt compile the same source file.
#pragma once

#include <cstdint>

// [piece code][square]; row 0 holds the en-passant keys by square and the castling keys at
// h1 (White king side), h8 (Black king side), a1 (White queen side) and a8 (Black queen side).
extern const uint64_t g_positionKeys[13][64];

// Indexed by a set of castling rights (1 White king side, 2 Black king side, 4 White queen side,
// 8 Black queen side): the exclusive-or of the keys of the rights in the set.
extern const uint64_t g_castlingKeys[16];
