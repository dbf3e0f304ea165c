// The engine's position record: one search thread's board with piece slots, the
// incremental attack words of both sides, bitboards, material codes, threat bookkeeping,
// keys and the undo stack through which moves are made and taken back. Also the
// position block that holds a record with its undo stack and move lists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "types.h"

namespace engine {

// Attack entry of one side on one square. `direct` counts the pieces that attack the
// square; `xray` counts the same plus the sliders that reach it through other sliders on
// the same line. Layout of both words: bits 0-15 slot bits, 16 king, 17-19 queens (in
// `xray` also every x-ray attacker), 20-21 rooks, 22-23 bishops, 24-25 knights,
// 26-27 pawns, 28-31 number of attackers.
struct AttackEntry
{
    uint32_t direct;
    uint32_t xray;
};

constexpr uint32_t kAttackSlotMask = 0xffff;
constexpr uint32_t kAttackCountMask = 0x0fff0000;
constexpr uint32_t kAttackKingBit = 0x10000;
constexpr uint32_t kAttackQueenMask = 0xe0000;
constexpr uint32_t kAttackRookMask = 0x300000;
constexpr uint32_t kAttackBishopMask = 0xc00000;
constexpr uint32_t kAttackKnightMask = 0x3000000;
constexpr uint32_t kAttackPawnMask = 0xc000000;
constexpr uint32_t kAttackSliderMask = 0xfe0000; // queen, rook or bishop counts
constexpr uint32_t kXrayIncrement = 0x10020000;

// Flags of an undo record; the evaluation (eval.h), the mate-threat test (matethreat.h) and the
// search (searchsupport.h) keep further bits.
// Bits 0-3: the mating-check bits (bit side) and king-danger bits (bit 2 + side) of matethreat.h.
constexpr uint32_t kUndoThreatBits = 0xf;
constexpr uint32_t kUndoPushed = 16;
// Bits 4-5: the move class the search gives the move (0 unsafe to 3 hash move at a principal node).
constexpr uint32_t kUndoMoveClassMask = 0x30;
constexpr int kUndoMoveClassShift = 4;
constexpr uint32_t kUndoGivesCheck = 0x8000;

inline int MoveClassOf(uint32_t flags)
{
    return int((flags & kUndoMoveClassMask) >> kUndoMoveClassShift);
}
inline uint32_t WithMoveClass(uint32_t flags, int moveClass)
{
    return (flags & ~kUndoMoveClassMask) | (uint32_t(moveClass) << kUndoMoveClassShift);
}

struct UndoRecord
{
    uint64_t key; // position key before the move
    uint32_t flags;
    MoveCode move;
    uint16_t capturedSlot; // slot bit of the captured piece
    uint8_t kinds; // moving kind * 16 + captured kind
    uint8_t mover;
    uint8_t prevEnPassant;
    uint16_t historyIndex; // to + 64 * (kind - 1) + 384 * mover
    uint8_t prevReversible;
    uint8_t prevCastling;
    int16_t staticEval;
    uint8_t historyByte;
    uint8_t depth;
    uint16_t storedMove;
    uint8_t evalDetail;
    uint8_t parentMoveNumber;
};

// Castling rights bits.
constexpr int kWhiteKingSide = 1;
constexpr int kWhiteQueenSide = 2;
constexpr int kBlackKingSide = 4;
constexpr int kBlackQueenSide = 8;

constexpr int kKillerPlies = 128;

struct BoardState;

struct SearchPosition
{
    uint8_t sideToMove;
    uint8_t enPassant; // 0 when none
    uint8_t reversible;
    uint8_t castling;
    uint32_t ply;
    uint64_t key;
    UndoRecord *undoTop;
    uint64_t *nodeCounter; // the owning thread's node counter, counted by every move made
    // The kept board state that equals the board now, and its block's count of states kept at the
    // time (set when a move is taken back, cleared by every move made): the next move made into
    // the same undo record need not keep the state again. Valid only while both still match.
    const BoardState *sameAsKept;
    uint64_t keptCountThen;

    // What the last move made changed: set by make, left as they are by unmake.
    int16_t lastGain;
    uint16_t prevThreatTotal[2]; // threat totals before the last move
    int16_t threatChange[2]; // after a move: side now to move, then the side that moved
    uint64_t gained[2]; // squares whose entries of that side gained attackers in this move
    uint64_t lost[2]; // squares whose entries of that side lost attackers in this move

    // Evaluation fields, kept by the evaluation.
    int16_t positionalMax[2];
    int16_t positionalMin[2];
    uint16_t largestThreat[2];
    uint16_t secondThreat[2];
    uint16_t kingAttackSlots[2];
    uint8_t kingAttackCount[2];
    uint16_t threatenedWithoutEscape[2];
    uint8_t pawnFileMasks[4];
    uint8_t endgameScale;

    // The board state, from valueSum to pawnKey: everything a move changes that taking it back
    // restores exactly. Make keeps a copy of it beside the move's undo record (PositionBlock),
    // and unmake copies it back instead of reversing each change.
    alignas(16) int32_t valueSum[2];
    uint16_t materialCode[2];
    uint32_t signature[2];

    uint8_t board[64]; // kind on each square
    uint8_t colour[64]; // colour of each square's piece, kNoColour when empty
    uint8_t pieceSquare[2][16]; // square of each slot, kNoSquare when free
    uint32_t slotsInUse[2];
    uint16_t pawnSlots[2], knightSlots[2], bishopSlots[2];
    uint16_t diagonalSlots[2], orthogonalSlots[2], sliderSlots[2];
    uint16_t threatTotal[2]; // eight times the sum of the threat values of the side's pieces
    uint16_t threatenedSlots[2]; // pieces with a threat value above zero
    uint16_t attackedSlots[2]; // pieces (king excluded) attacked by the other side
    uint16_t rookSlots[2], queenSlots[2];

    uint64_t threatenedSquares;
    uint64_t attackedSquares;
    uint8_t threatValue[64];
    uint16_t squareSlot[64]; // slot bit of the piece on each square

    AttackEntry attacks[2][64];
    uint64_t bitboards[2][7]; // index 0 all pieces of the side, 1-6 by kind
    uint64_t slotAttacks[2][16];
    uint64_t slotXrays[2][16];

    // Pawn file bytes: a zero byte, eight file bytes, a zero byte, for each side;
    // bit r of a file byte is set when the side has a pawn on rank r of that file.
    uint8_t pawnFileBytes[2][10];
    uint64_t pawnKey;

    uint16_t firstKillers[kKillerPlies];
    uint16_t secondKillers[kKillerPlies];
};

// Attack table of the side to move and of the other side.
inline AttackEntry *OwnAttacks(SearchPosition &pos)
{
    return pos.attacks[pos.sideToMove];
}
inline AttackEntry *EnemyAttacks(SearchPosition &pos)
{
    return pos.attacks[pos.sideToMove ^ 1];
}
// Slot set of a side's pieces of one kind; pawns for any kind without a set of its own.
inline uint16_t &KindSlots(SearchPosition &pos, int side, int kind)
{
    switch (kind) {
    case kKnight:
        return pos.knightSlots[side];
    case kBishop:
        return pos.bishopSlots[side];
    case kRook:
        return pos.rookSlots[side];
    case kQueen:
        return pos.queenSlots[side];
    default:
        return pos.pawnSlots[side];
    }
}
// Pawn file bytes of a side indexed by file 0-7 (index -1 and 8 read zero).
inline uint8_t *PawnFiles(SearchPosition &pos, int side)
{
    return &pos.pawnFileBytes[side][1];
}
// Every occupied square, both sides.
inline uint64_t Occupied(const SearchPosition &pos)
{
    return pos.bitboards[0][0] | pos.bitboards[1][0];
}
inline int KingSquare(const SearchPosition &pos, int side)
{
    return pos.pieceSquare[side][kKingSlot];
}
inline bool InCheck(const SearchPosition &pos)
{
    return pos.attacks[pos.sideToMove ^ 1][KingSquare(pos, pos.sideToMove)].direct != 0;
}

// Limits of one position block.
constexpr int kUndoStackSize = 128; // plies 0 .. 122 with margin
constexpr int kMaxPly = 128; // per-ply move-list starts
constexpr int kMovesPerPly = 256; // room per ply; more than any position has pseudo-legal moves
constexpr int kMoveBufferSize = kMaxPly * kMovesPerPly;

// The board state of a position (valueSum to pawnKey), as kept for each move made.
constexpr size_t kBoardStateBegin = offsetof(SearchPosition, valueSum);
constexpr size_t kBoardStateBytes = offsetof(SearchPosition, pawnKey) + sizeof(uint64_t) - kBoardStateBegin;
struct alignas(64) BoardState
{
    unsigned char bytes[kBoardStateBytes];
};

// A search position with everything it refers to: its undo stack and its move lists.
// Blocks are copied whole between threads and then rebased (RebasePositionBlock).
struct alignas(64) PositionBlock
{
    SearchPosition pos;
    UndoRecord undoStack[kUndoStackSize];
    uint8_t inUse;
    uint32_t threadIndex;
    void *thread; // the owning ThreadBlock
    uint64_t ownNodes; // node counter used while no thread block owns the position
    ScoredMove *listStart[kMaxPly + 2]; // start of each ply's move list
    ScoredMove moves[kMoveBufferSize];
    // The board state before the move of each undo record, put back when the move is taken back.
    BoardState boardBefore[kUndoStackSize];
    uint64_t keptCount; // board states kept into boardBefore so far
};

// The position record always lives at the start of its block.
inline PositionBlock *BlockOf(SearchPosition *pos)
{
    return reinterpret_cast<PositionBlock *>(pos);
}

// Prepares a zero-filled block: undo top at the record of ply 1, list starts at the buffer,
// node counter at the block's own counter.
void InitPositionBlock(PositionBlock *block);
// After a byte copy from `original`, points the copy's internal references into the copy.
void RebasePositionBlock(PositionBlock *copy, const PositionBlock *original);

// Debug-build check that a move list written from `start` to `end` fits its room.
void CheckMoveListBounds(const PositionBlock *block, const ScoredMove *start, const ScoredMove *end);

} // namespace engine
