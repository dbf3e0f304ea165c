// Split points: a node that has searched its first move shares its remaining moves with idle helper
// threads. Owner and helpers take the moves one at a time from the node's list, search them in their
// own copies of the position and merge the results under the split's lock; a fail-high stops the
// others. The owner returns to its node once every helper has left.
#pragma once

#include "position.h"

namespace engine {

constexpr int kSplitsPerThread = 8;
constexpr int kMinSplitDepth = 6;

// Gives the thread its split records (start-up); false when memory is refused.
bool AllocateSplitRecords(int threadIndex);
void FreeSplitRecords(int threadIndex);

// Called by the node search after a searched move. When idle helpers exist and the node qualifies,
// searches the moves from next to end together with them, updates the node's variables and returns
// true; otherwise returns false and the node goes on alone.
bool TrySplit(SearchPosition &pos, int ply, int depth, int carry, int &alpha, int beta, int &best,
    MoveCode &bestMove, int flags, int nodeType, bool nonpv, bool inCheck, int &movesSearched, int &legal,
    ScoredMove *next, ScoredMove *end);

// A helper given work: copies the split's position into its own block and searches moves of it.
void WorkOnAssignedSplit(int threadIndex);

} // namespace engine
