// Process-wide state of the engine core: option bits, castling geometry, the root
// position and the game record; and the one entry point that resets all of it.
#pragma once

#include <cstdint>

#include "position.h"

namespace engine {

// The engine's two option bit words; the core reads the Zerez960 bit.
constexpr uint32_t kOptionZerez960 = 0x4000000;
extern uint32_t g_optionBits[2];
inline bool Zerez960Mode()
{
    return (g_optionBits[0] & kOptionZerez960) != 0;
}

// Castling rights by index: 0 White king-side, 1 White queen-side, 2 Black king-side,
// 3 Black queen-side (the right's bit is 1 << index).
struct CastlingGeometry
{
    uint8_t rookSquare[4]; // the castling rook's square of each right
    uint8_t kingSquare[2]; // king squares of the set-up position
    uint8_t mask[64]; // rights that a move from or to the square removes
};
extern CastlingGeometry g_castling;

// One entry per game position: entry 0 the set-up position, entry k the k-th move since.
struct GameHistoryEntry
{
    uint32_t keyLow;
    uint32_t keyHigh;
    MoveCode move; // bit 15 set when the move gives check
    uint16_t capturedSlot;
    uint16_t flags; // undo flags without the move class; entry 0: kUndoGivesCheck when in check
    uint8_t kinds;
    uint8_t mover;
    uint8_t prevEnPassant;
    uint8_t prevReversible;
    uint8_t prevCastling;
    uint8_t movedKind; // + 8: another piece of the kind on another file reaches the to-square, + 16: on the
                       // same file
    // Written by time management after the move.
    int16_t score;
    int32_t time;
    uint16_t gameFlags;
};

constexpr int kGameRecordSize = 1024; // compacted at ply 542, plus room for one search
constexpr uint32_t kGameCompactPly = 542;

struct GameRecord
{
    GameHistoryEntry entries[kGameRecordSize];
    int top; // index of the entry of the current position
    uint32_t plyCount; // ply of the position to move (1 after set-up)
    uint8_t enPassant;
    uint8_t sideToMove;
    int moveNumber; // 2 * (FEN move number - 1), plus 1 when Black is to move
};
extern GameRecord g_game;

// The root position: block 0 of the main thread once threads exist, else a block of its own.
extern PositionBlock *g_rootBlock;
inline SearchPosition &RootPosition()
{
    return g_rootBlock->pos;
}

// Builds the constant tables and, when none is set, the root block; sets up the start
// position. Idempotent.
void InitEngineCore();

// Returns every process-wide state of the engine to its state at start-up: runs the
// registered reset hooks (other parts drop their blocks there), frees every block of the
// memory registry, and initialises the core again. Tests call it between cases.
using ResetHook = void (*)();
void RegisterResetHook(ResetHook hook);
void ResetEngineState();

} // namespace engine
