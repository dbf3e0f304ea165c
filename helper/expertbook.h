// The expert book: a small opening repertoire carried in the program as a compact move tree, turned
// at start-up into two tables (by side to move) of the positions of the tree and the moves the
// repertoire gives there, each with a class. The game printers ask them whether a move is a
// repertoire move.
#pragma once

#include <cstddef>
#include <cstdint>

#include "types.h"

namespace helper {

// The tree: from the start position, a byte with bit 7 set returns to depth (byte & 0x7f); two bytes
// b1 (bit 7 clear), b2 play the move ((b1 & 15) << 8 | b2, from and to squares) of class b1 >> 4.
extern const uint8_t kExpertTree[];
extern const size_t kExpertTreeSize;

constexpr int kExpertSlots = 0x80000; // per side: 65536 buckets of 8 positions
constexpr int kExpertRowMoves = 32; // moves of one position at most
constexpr int kExpertRows = 1 << 20;

struct ExpertTableState
{
    uint32_t *positions[2]; // per slot: key word A, then key word B's high 12 bits | offset of the moves
    uint16_t *moves; // move in bits 0-11, class in 12-14, bit 15: another move of the position follows
    int moveCount;
    bool ready;
    int skippedPositions; // positions that did not fit in their bucket (their moves left out)
    int skippedMoves; // moves beyond a position's row
};
extern ExpertTableState ExpertTables;

// Builds and checks the tables from a tree (the built-in one at start-up). A tree that cannot be
// read, or memory refused, leaves them unavailable; the process goes on either way.
void BuildExpertTables(const uint8_t *tree, size_t size);
void FreeExpertTables();

// Position not in the tables: -1 without a move, else 0. Found without a move: the offset of its
// first move; with a move (low 12 bits): its class + 1 (1 to 8), or 0 when the repertoire has not
// that move there.
int ProbeExpertBook(int side, uint32_t keyA, uint32_t keyB, engine::MoveCode move);

// The bucket of a position: bits 3-18 of key word B.
inline int ExpertBucket(uint32_t keyB)
{
    return int((keyB >> 3) & 0xffff);
}

} // namespace helper
