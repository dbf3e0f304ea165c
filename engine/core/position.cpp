// Position blocks: preparing one, and pointing a copied block's references into itself.
#include "position.h"

#include <cassert>

namespace engine {

// Sets up a block's internal pointers and, after a byte copy, moves them by offset into the copy.
// The undo top starts at record 1, so the record below it can be read.
void InitPositionBlock(PositionBlock *block)
{
    block->pos.undoTop = &block->undoStack[1];
    block->pos.nodeCounter = &block->ownNodes;
    block->pos.sameAsKept = nullptr;
    for (int ply = 0; ply < kMaxPly + 2; ++ply) {
        block->listStart[ply] = block->moves;
    }
    block->inUse = 0;
}

void RebasePositionBlock(PositionBlock *copy, const PositionBlock *original)
{
    // The byte copy left this pointing into the original's stack; its index there carries over.
    copy->pos.undoTop = copy->undoStack + (original->pos.undoTop - original->undoStack);
    // A counter outside the original block is left shared, as copied.
    if (original->pos.nodeCounter == &original->ownNodes) {
        copy->pos.nodeCounter = &copy->ownNodes;
    }
    for (int ply = 0; ply < kMaxPly + 2; ++ply) {
        copy->listStart[ply] = copy->moves + (original->listStart[ply] - original->moves);
    }
}

void CheckMoveListBounds([[maybe_unused]] const PositionBlock *block,
    [[maybe_unused]] const ScoredMove *start, [[maybe_unused]] const ScoredMove *end)
{
    assert(end >= start && end - start <= kMovesPerPly);
    assert(end <= block->moves + kMoveBufferSize);
}

} // namespace engine
