// Setting up the root position from a board and position flags, and playing the moves of
// the game itself on it while keeping the game record.
#pragma once

#include <cstdint>

#include "position.h"

namespace engine {

// Set-up flags.
constexpr uint32_t kSetupEnPassantMask = 0xff;
constexpr uint32_t kSetupWhiteKingSide = 0x200;
constexpr uint32_t kSetupWhiteQueenSide = 0x400;
constexpr uint32_t kSetupEnPassantGiven = 0x800;
constexpr uint32_t kSetupBlackKingSide = 0x1000;
constexpr uint32_t kSetupBlackQueenSide = 0x2000;
// Zerez960 rook files: value file | valid bit, shifted to its place.
constexpr int kSetupBlackKingRookShift = 16;
constexpr int kSetupBlackQueenRookShift = 20;
constexpr int kSetupWhiteKingRookShift = 24;
constexpr int kSetupWhiteQueenRookShift = 28;
constexpr uint32_t kSetupRookFileValid = 8;
// Any flags from here up set up a Zerez960 position. This value names no rook file only while no
// rook file is given (it shares its bit with the Black king-side file): add it to flags below it.
constexpr uint32_t kSetupZerez960 = 0x10000;

// Builds the root position from the kinds and colours already written into its board.
// side 0 or 1 is the side to move; a larger value sets up the start position with White to
// move (a Zerez960 one with the a- and h-rooks when flags has kSetupZerez960). Returns 1 when
// accepted, 0 when the side to move could capture the enemy king.
int SetupPosition(int side, uint32_t flags);

// Builds a position block's record from its board (the work of SetupPosition without the
// game record). Used for the root and by tools that need a position of their own.
int BuildPosition(SearchPosition &pos, int side, uint32_t flags);

// Plays a move of the game on the root position and records it. Returns 1 when legal,
// 0 when it left the mover's king attacked (then nothing changes). A move of 0 replays the
// move stored in the next game entry. The caller has checked it with IsPseudoLegalMove.
int ApplyGameMove(int side, MoveCode move);

// Writes the standard start position into a board.
void WriteStartPosition(SearchPosition &pos);

} // namespace engine
