// Split points: a node that has searched its first move shares its remaining moves with idle
// threads. Owner and helpers take the moves one at a time from the node's list in ordering-score
// order, search them in their own copies of the position and merge the results under the split's
// lock; a fail-high stops the others. The owner waits until every helper has left, and meanwhile
// helps the threads that help it. Idle helpers may also join an open split on their own.
#pragma once

#include <cstdint>

#include "position.h"

namespace engine {

constexpr int kSplitsPerThread = 8;
constexpr int kPositionsPerThread = 8;
// Defaults of the search settings: below these a node is not worth sharing.
constexpr int kMinSplitDepth = 3;
constexpr uint32_t kMinSplitNodes = 75;

struct SplitPoint;

// What the node search hands over about its node (besides its position and running variables).
struct SplitNode
{
    int ply;
    int depth;
    int carry;
    int beta;
    int flags;
    int nodeType; // the node's type OR 1: the type its later moves are searched under
    int eval; // the node's static evaluation (0 in check)
    uint64_t loopNodes; // the thread's node count when the node's move loop began
};

// Gives a thread its split records and the position blocks 1 to 7 in which it helps others while it
// waits at splits of its own; block 0 is the thread's main position. False when memory is refused.
bool AllocateSplitData(int threadIndex, PositionBlock *mainPosition);
void FreeSplitData(int threadIndex);

// Called by the node search after each searched move. When the node qualifies and idle threads can
// help, searches the moves from next to end together with them, updates the node's variables and
// returns true; otherwise returns false and the node goes on alone.
bool TrySplit(SearchPosition &pos, const SplitNode &node, int &best, int &alpha, MoveCode &bestMove,
    int &movesSearched, int &legal, ScoredMove *next, ScoredMove *end);

// Work shared at a split that is not a node's move list. Every thread taking part calls it with its
// own copy of the sharing thread's position and the context; it takes its pieces of work from the
// context under a lock of its own until none is left or the thread's stop flag is set.
using SharedWork = void (*)(SearchPosition &pos, void *context);

// Shares work at the position (ply, depth as a node's) among the calling thread and idle helpers, and
// returns once every thread has left it. False, with nothing done, when no helper can be had.
bool ShareWork(SearchPosition &pos, int ply, int depth, SharedWork work, void *context);

// The most helpers a node with this many legal moves takes.
int MostHelpers(int legalMoves);

// Searches moves of the thread's current split (its state has the work-given bit).
void WorkOnSplit(int threadIndex);
// An idle helper at its top level joins the open split with the lowest score, if any.
bool JoinOpenSplit(int threadIndex);
// A thread waiting at its own split joins an open split nested below it, set up by the threads
// that help it or by their helpers, if any; it takes the work like any helper chosen there.
bool JoinNestedSplit(int threadIndex, const SplitPoint *waitFor);
// A thread back at its own split after a piece of work: a stop that came from a cutoff at a split
// nested below its own concerned that split only, and a stopped waiting owner is neither chosen as
// a helper nor joins one. The flag stays set for a global stop or a cutoff at its own split or above.
void ResumeWaiting(int threadIndex, const SplitPoint *waitFor);
// True once no thread works on the split any more.
bool SplitFinished(const SplitPoint *split);
// The root search clears the split-setup flag at the start of every search.
void ClearSplitSetup();

} // namespace engine
