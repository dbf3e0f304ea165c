// Split points; see splitpoint.h.
#include "splitpoint.h"

#include "eval.h"
#include "makemove.h"
#include "memoryhooks.h"
#include "nodesearch.h"
#include "searchstate.h"
#include "searchsupport.h"
#include "threads.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <new>

namespace engine {

using namespace detail;

struct alignas(64) SplitPoint
{
    // Position image: the owner's position at the node with its undo stack up to the node's record;
    // each helper copies it into a position block of its own.
    SearchPosition position;
    UndoRecord undoStack[kUndoStackSize];
    int undoIndex;

    // Fixed from the set-up until the owner takes the result back.
    int ply, depth, carry, beta, flags, nodeType, eval;
    int owner;
    int level; // nesting level: the parent's + 1
    // The split the owner worked on when it set this one up; read without a lock by waiting owners
    // looking for splits nested below their own.
    std::atomic<SplitPoint *> parent;
    ScoredMove *end;
    // Shared work other than a node's moves (the root's later moves); null at a node's split.
    SharedWork work;
    void *context;

    // Guarded by the lock.
    SpinLock lock;
    ScoredMove *next; // next entry of the owner's list to hand out
    int searched;
    int handed;
    int legal;
    MoveCode bestMove;
    // The node's best line; it becomes the owner's line of the node's ply when the split ends, so the
    // owner's own buffers are never written by other threads.
    uint16_t line[PlyArraySize];

    // Written under the lock, read without it.
    std::atomic<int> alpha;
    std::atomic<int> best;
    std::atomic<int> active; // threads working on it or owning it and not yet done with it
    std::atomic<int> open; // from the set-up until the first thread leaves
    std::atomic<int> joinBase; // late-join score without the active count: level - depth + 256
    std::atomic<int> cutOff; // failed high, or its owner left stopped: the threads below it must stop
    std::atomic<uint32_t> helperMask;
};

namespace {

// A thread's share of the split machinery. Its current split is written only under the global split
// mutex; other threads write it and the assigned position only while the thread is idle, before they
// give it work.
struct alignas(64) SplitThread
{
    SplitPoint *records[kSplitsPerThread];
    PositionBlock *blocks[kPositionsPerThread]; // 0: the thread's main position
    PositionBlock *assigned; // where the thread searches the work it was given
    SplitPoint *current; // the split it works on, or the one enclosing its own innermost split
    std::atomic<int> splitCount;
};

SplitThread g_threads[kThreadSlots];

// Only one split is set up at a time; while one is, no other node splits and no helper joins late.
SpinLock g_setupMutex;
std::atomic<int> g_splitSetup {0};

void CopyImage(const SplitPoint &sp, PositionBlock &block, ThreadBlock &t)
{
    std::memcpy(static_cast<void *>(&block.pos), &sp.position, sizeof(SearchPosition));
    std::memcpy(
        static_cast<void *>(block.undoStack), sp.undoStack, size_t(sp.undoIndex + 1) * sizeof(UndoRecord));
    block.pos.undoTop = block.undoStack + sp.undoIndex;
    block.pos.nodeCounter = &t.nodes;
}

// Has a split this thread works within been cut off (or left by a stopped owner)?
bool CutOffAbove(const SplitPoint *sp)
{
    for (; sp; sp = sp->parent.load(std::memory_order_relaxed))
        if (sp->cutOff.load())
            return true;
    return false;
}

// Does thread self work within split sp: on it, or on a split nested below it? The splits self works
// within stay set up while it does, so the chain of parents holds still under it.
bool WorksWithin(int self, const SplitPoint *sp)
{
    for (const SplitPoint *s = g_threads[self].current; s; s = s->parent.load(std::memory_order_relaxed))
        if (s == sp)
            return true;
    return false;
}

// Is split sp nested below split w? Also asked without a lock, as a first look, while other threads
// set up and close splits: the walk is bounded, and the answer holds only under the global split mutex.
bool NestedBelow(const SplitPoint *sp, const SplitPoint *w)
{
    int steps = kThreadSlots * kSplitsPerThread;
    for (const SplitPoint *s = sp->parent.load(std::memory_order_relaxed); s && steps > 0;
         s = s->parent.load(std::memory_order_relaxed), --steps)
        if (s == w)
            return true;
    return false;
}

// Can thread i help thread self's new split? An idle thread that owns no split can; so can an idle
// thread waiting at its own split when self works within that split, directly or at a split nested
// below it: the owner cannot leave before self's work is done, so the help never keeps it from its
// own node (with two threads that is always so). A waiting owner that was stopped is left alone.
// Under the global split mutex the answer holds; without it, it is a cheap first look.
bool Qualifies(int i, int self, int inUse)
{
    if (i == self || !ThreadAt(i) || !g_threads[i].records[0])
        return false;
    if (Threads.state[i].load(std::memory_order_acquire) > kThreadRunning)
        return false;
    const int count = g_threads[i].splitCount.load(std::memory_order_relaxed);
    if (count == 0)
        return true;
    if (ThreadAt(i)->stopFlag.load(std::memory_order_relaxed))
        return false;
    const SplitPoint *waiting = g_threads[i].records[count - 1];
    return inUse == 2 || (waiting->helperMask.load(std::memory_order_relaxed) & (1u << self)) != 0
        || WorksWithin(self, waiting);
}

// The position block a chosen thread searches in: block 0 when it owns no split, else the highest
// free block among 1 .. min(split count, 7). Null when none is free. Global split mutex held.
PositionBlock *BlockFor(int i)
{
    SplitThread &h = g_threads[i];
    const int count = h.splitCount.load(std::memory_order_relaxed);
    if (count == 0)
        return h.blocks[0];
    for (int k = count < kPositionsPerThread - 1 ? count : kPositionsPerThread - 1; k >= 1; --k)
        if (!h.blocks[k]->inUse)
            return h.blocks[k];
    return nullptr;
}

bool AnyHelper(int self, int inUse)
{
    for (int i = 0; i < inUse; ++i)
        if (Qualifies(i, self, inUse))
            return true;
    return false;
}

// Step 6 of the set-up: chooses the helpers, gives each its block and this split. Returns how many.
int ChooseHelpers(SplitPoint &sp, int self, int inUse, int most)
{
    uint32_t mask = 0;
    int chosen = 0;
    for (int i = 0; i < inUse && chosen < most; ++i) {
        if (!Qualifies(i, self, inUse))
            continue;
        PositionBlock *block = BlockFor(i);
        if (!block)
            continue;
        g_threads[i].assigned = block;
        g_threads[i].current = &sp;
        mask |= 1u << i;
        ++chosen;
    }
    sp.helperMask.store(mask);
    sp.active.store(1 + chosen);
    return chosen;
}

// Under the split's lock: the thread's result for one move. A result that arrives after the thread
// was stopped is not merged.
void MergeResult(
    SplitPoint &sp, ThreadBlock &t, int self, ScoredMove *entry, MoveCode move, bool givesCheck, int v)
{
    ++sp.searched;
    if (v <= sp.best.load(std::memory_order_relaxed) || t.stopFlag.load())
        return;
    sp.best.store(v);
    if (v <= sp.alpha.load(std::memory_order_relaxed))
        return;
    sp.alpha.store(v);
    sp.bestMove = move;
    const uint16_t *src = t.pv[sp.ply + 1];
    int k = 0;
    sp.line[k++] = uint16_t(move | (givesCheck ? kMoveCheckFlag : 0));
    while (k < PlyArraySize - 1 && *src)
        sp.line[k++] = *src++;
    sp.line[k] = 0;
    if (v < sp.beta)
        return;
    entry->score = int16_t(32600 + sp.depth);
    sp.cutOff.store(1);
    const uint32_t mask = sp.helperMask.load(std::memory_order_relaxed);
    const int inUse = Threads.inUse.load(std::memory_order_relaxed);
    for (int i = 0; i < inUse; ++i)
        if (i != self && (i == sp.owner || (mask >> i) & 1))
            ThreadAt(i)->stopFlag.store(1);
}

// One move of the split, searched as the node search searches its later moves: late-move reduction,
// then a null window against the split's current alpha (again when another thread raised alpha
// meanwhile), then the full window. The move is made on pos; returns the score from the node's side.
int SearchSplitMove(
    SplitPoint &sp, SearchPosition &pos, ThreadBlock &t, MoveCode move, int n, int hb, int nodeSide)
{
    UndoRecord &child = *pos.undoTop;
    const int ply = sp.ply, depth = sp.depth, beta = sp.beta;
    if (IsRepetition(pos, g_rootPly)) {
        t.pv[ply + 1][0] = 0;
        return DrawScoreOf(pos, nodeSide);
    }
    child.parentMoveNumber = uint8_t(n > 255 ? 255 : n);
    int carry = sp.carry;
    const int ext = ClassifyMove(pos, sp.alpha.load(std::memory_order_relaxed), carry, 1);
    const int w = depth - 1 + ext; // at least 1: splits need depth 3 or more
    child.depth = uint8_t(depth + ext > 255 ? 255 : depth + ext);
    child.historyByte = ChildHistoryByte(n, hb);
    const int childFlags = sp.flags & kChildFlagMask;
    const int childType = -sp.nodeType;

    int alpha = sp.alpha.load(std::memory_order_relaxed);
    int red = 0;
    if (sp.best.load(std::memory_order_relaxed) >= -7799 && w >= 2 && n >= 2)
        red = LateMoveReduction(depth, n);
    if (red) {
        const UndoRecord &own = *(pos.undoTop - 1);
        red = IsQuietForReduction(move)
            ? QuietReduction(red, sp.nodeType, hb, g_moveGain, sp.eval, alpha, own.historyByte)
            : TacticalReduction(child.flags, g_moveGain);
    }
    int v = alpha + 1;
    if (red >= 2) {
        int rd, rc;
        ReducedDepth(carry, w, red, rd, rc);
        child.flags |= kUndoReduced;
        v = -SearchNode(pos, ply + 1, rd, rc, -alpha - 1, -alpha, childFlags, childType);
        child.flags &= ~kUndoReduced;
        if (v <= alpha)
            return v;
        child.flags |= kUndoHashMove;
    }
    while (!t.stopFlag.load(std::memory_order_relaxed)) {
        alpha = sp.alpha.load(std::memory_order_relaxed);
        v = -SearchNode(pos, ply + 1, w, carry, -alpha - 1, -alpha, childFlags, childType);
        if (v <= alpha || v >= beta || t.stopFlag.load(std::memory_order_relaxed))
            break;
        if (sp.alpha.load(std::memory_order_relaxed) == alpha) {
            child.flags = (child.flags & ~kUndoResearchBits) | kUndoResearch;
            v = -SearchNode(pos, ply + 1, w, carry, -beta, -alpha, childFlags, 0);
            break;
        }
    }
    return v;
}

// Takes moves from the split until none is left, the split failed high or the thread is stopped.
// Returns the number of moves found illegal (or mated evasions) for the legal-move count. A move's
// result is merged and the next move taken in one hold of the split's lock.
int SearchSplitMoves(SplitPoint &sp, SearchPosition &pos, ThreadBlock &t, int self)
{
    const int nodeSide = pos.sideToMove;
    const bool inCheck = (pos.undoTop->flags & kUndoGivesCheck) != 0;
    int illegal = 0;
    bool locked = false;
    for (;;) {
        if (sp.alpha.load(std::memory_order_relaxed) >= sp.beta
            || t.stopFlag.load(std::memory_order_relaxed)) {
            if (locked)
                sp.lock.unlock();
            break;
        }
        if (!locked)
            sp.lock.lock();
        locked = false;
        if (sp.next >= sp.end) {
            sp.lock.unlock();
            break;
        }
        ScoredMove *entry = PickBest(sp.next, sp.end);
        // With its last move handed out the split has nothing left for a thread joining late, and
        // the threads searching its moves may split below it.
        if (++sp.next >= sp.end)
            sp.open.store(0, std::memory_order_relaxed);
        const MoveCode move = entry->move;
        // The move's number is its place in the list, as in the node search, so that it is reduced
        // alike; the count of completed moves lags behind while several threads search.
        const int n = sp.handed++;
        sp.lock.unlock();

        // The history class needs the position before the move.
        const int hb = HistoryClass(pos, move);
        if (!MakeMove(pos, move)) {
            UnmakeMove(pos);
            entry->score = int16_t(0x8000);
            ++illegal;
            continue;
        }
        const bool givesCheck = (pos.undoTop->flags & kUndoGivesCheck) != 0;
        const int v = SearchSplitMove(sp, pos, t, move, n, hb, nodeSide);
        // An evasion that gets mated counts like an illegal move.
        if (v <= -7800 && inCheck)
            ++illegal;
        UnmakeMove(pos);
        sp.lock.lock();
        MergeResult(sp, t, self, entry, move, givesCheck, v);
        locked = true;
    }
    return illegal;
}

// A thread takes the work it was given by clearing the work-given bit; false when the work was
// taken back before that (see ReleaseUntakenHelpers).
bool TakeWork(int self)
{
    int state = Threads.state[self].load(std::memory_order_acquire);
    while (state & kThreadWorkGiven)
        if (Threads.state[self].compare_exchange_weak(
                state, state & ~kThreadWorkGiven, std::memory_order_acquire))
            return true;
    return false;
}

// When the owner leaves its split there is nothing left to hand out. A helper that was chosen but has
// not yet taken its work (its system thread was not running) would only find that out later, and
// the owner would wait for it: such helpers are released at once instead.
void ReleaseUntakenHelpers(SplitPoint &sp)
{
    if (sp.helperMask.load() == 0)
        return;
    LockSplits();
    sp.lock.lock();
    const uint32_t mask = sp.helperMask.load(std::memory_order_relaxed);
    for (int i = 0; i < kThreadSlots; ++i) {
        // A thread in the mask may also be working here and own a split further down, or wait at such
        // a split with work from elsewhere: only work given for this split is taken back.
        int given = kThreadRunning | kThreadBusy | kThreadWorkGiven;
        if ((mask >> i) & 1 && g_threads[i].current == &sp
            && Threads.state[i].compare_exchange_strong(given, kThreadRunning)) {
            sp.helperMask.fetch_and(~(1u << i));
            sp.active.fetch_sub(1, std::memory_order_release);
        }
    }
    sp.lock.unlock();
    UnlockSplits();
}

// Steps 5 to 10 of the set-up, from the position image on, once the split's own fields are set: the
// split is opened with the owner and its helpers marked busy. False, with everything taken back, when
// no helper could be had after all or a stop came meanwhile.
bool OpenSplit(SplitPoint &sp, SearchPosition &pos, ThreadBlock &t, int self, int inUse, int most, int count)
{
    SplitThread &st = g_threads[self];
    sp.open.store(0, std::memory_order_relaxed);
    sp.cutOff.store(0, std::memory_order_relaxed);
    PositionBlock *block = BlockOf(&pos);
    sp.undoIndex = int(pos.undoTop - block->undoStack);
    std::memcpy(static_cast<void *>(&sp.position), &pos, sizeof(SearchPosition));
    std::memcpy(
        static_cast<void *>(sp.undoStack), block->undoStack, size_t(sp.undoIndex + 1) * sizeof(UndoRecord));

    sp.owner = self;
    sp.parent.store(st.current, std::memory_order_relaxed);
    sp.level = st.current ? st.current->level + 1 : 0;
    sp.joinBase.store(sp.level - sp.depth + 256, std::memory_order_relaxed);

    LockSplits();
    sp.lock.lock();
    // A stop that came meanwhile must not be lost by clearing the helpers' flags below.
    if (t.stopFlag.load() || Search.stopReason.load()) {
        sp.lock.unlock();
        ClearSplitSetup();
        UnlockSplits();
        return false;
    }
    st.splitCount.store(count + 1);
    st.assigned = block;
    st.current = &sp;
    if (ChooseHelpers(sp, self, inUse, most) == 0) {
        st.splitCount.store(count);
        st.current = sp.parent.load(std::memory_order_relaxed);
        sp.lock.unlock();
        ClearSplitSetup();
        UnlockSplits();
        return false;
    }
    sp.open.store(1);
    const uint32_t mask = sp.helperMask.load(std::memory_order_relaxed);
    for (int i = 0; i < inUse; ++i)
        if ((mask >> i) & 1) {
            ThreadAt(i)->stopFlag.store(0);
            Threads.state[i].fetch_or(kThreadBusy | kThreadWorkGiven, std::memory_order_release);
        }
    Threads.state[self].fetch_or(kThreadBusy | kThreadWorkGiven, std::memory_order_release);
    ClearSplitSetup();
    sp.lock.unlock();
    UnlockSplits();
    return true;
}

// The owner's last step once every helper has left, under the global split mutex. A cutoff at this
// split does not stop the owner; a global stop, or a cutoff at a split this thread works within,
// does. The flag is cleared before that test so that a cutoff above arriving at this moment is not
// lost.
void CloseSplit(SplitPoint &sp, ThreadBlock &t, int self, int count)
{
    SplitThread &st = g_threads[self];
    if (Search.stopReason.load() == 0 && !Threads.quit.load()) {
        t.stopFlag.store(0);
        if (CutOffAbove(sp.parent.load(std::memory_order_relaxed)))
            t.stopFlag.store(1);
    }
    st.splitCount.store(count);
    st.current = sp.parent.load(std::memory_order_relaxed);
}

// The set-up of a node's split and the wait; false when no helper could be had after all.
bool SplitSearch(SearchPosition &pos, const SplitNode &node, ThreadBlock &t, int self, int inUse, int &best,
    int &alpha, MoveCode &bestMove, int &movesSearched, int &legal, ScoredMove *next, ScoredMove *end)
{
    SplitThread &st = g_threads[self];
    const int count = st.splitCount.load(std::memory_order_relaxed);
    SplitPoint &sp = *st.records[count];
    sp.ply = node.ply;
    sp.depth = node.depth;
    sp.carry = node.carry;
    sp.beta = node.beta;
    sp.flags = node.flags;
    sp.nodeType = node.nodeType;
    sp.eval = node.eval;
    sp.next = next;
    sp.end = end;
    sp.work = nullptr;
    sp.context = nullptr;
    sp.searched = movesSearched;
    sp.handed = movesSearched;
    sp.legal = legal;
    sp.bestMove = bestMove;
    sp.alpha.store(alpha, std::memory_order_relaxed);
    sp.best.store(best, std::memory_order_relaxed);
    std::memcpy(sp.line, t.pv[node.ply], sizeof sp.line);
    if (!OpenSplit(sp, pos, t, self, inUse, MostHelpers(legal), count))
        return false;

    HelperThreadLoop(&sp, self);

    LockSplits();
    sp.lock.lock();
    alpha = sp.alpha.load(std::memory_order_relaxed);
    best = sp.best.load(std::memory_order_relaxed);
    bestMove = sp.bestMove;
    movesSearched = sp.searched;
    legal = sp.legal;
    std::memcpy(t.pv[node.ply], sp.line, sizeof sp.line);
    sp.lock.unlock();
    CloseSplit(sp, t, self, count);
    UnlockSplits();
    return true;
}

// The checks of a split before its set-up, besides those of the node; on success the caller holds
// the split-setup flag and must open a split (which clears it).
bool MaySplit(ThreadBlock &t, int self, int inUse)
{
    SplitThread &st = g_threads[self];
    if (!st.records[0] || st.splitCount.load(std::memory_order_relaxed) >= kSplitsPerThread
        || (st.current && st.current->open.load(std::memory_order_relaxed))
        || g_splitSetup.load(std::memory_order_relaxed) || t.stopFlag.load(std::memory_order_relaxed)
        || !AnyHelper(self, inUse))
        return false;
    g_setupMutex.lock();
    const bool taken = g_splitSetup.load(std::memory_order_relaxed) != 0;
    if (!taken)
        g_splitSetup.store(1);
    g_setupMutex.unlock();
    return !taken;
}

} // namespace

bool AllocateSplitData(int index, PositionBlock *mainPosition)
{
    SplitThread &st = g_threads[index];
    ThreadBlock *thread = static_cast<ThreadBlock *>(mainPosition->thread);
    st.blocks[0] = mainPosition;
    for (int k = 0; k < kSplitsPerThread; ++k) {
        void *memory = AllocateHelperBlock(index, sizeof(SplitPoint));
        if (!memory) {
            FreeSplitData(index);
            return false;
        }
        st.records[k] = new (memory) SplitPoint();
    }
    for (int k = 1; k < kPositionsPerThread; ++k) {
        auto *block = static_cast<PositionBlock *>(AllocateHelperBlock(index, sizeof(PositionBlock)));
        if (!block) {
            FreeSplitData(index);
            return false;
        }
        InitPositionBlock(block);
        block->thread = thread;
        block->threadIndex = uint32_t(index);
        block->pos.nodeCounter = &thread->nodes;
        st.blocks[k] = block;
    }
    st.splitCount.store(0);
    st.current = nullptr;
    st.assigned = mainPosition;
    return true;
}

void FreeSplitData(int index)
{
    SplitThread &st = g_threads[index];
    for (int k = 0; k < kSplitsPerThread; ++k)
        if (SplitPoint *sp = st.records[k]) {
            sp->~SplitPoint();
            FreeEngineBlock(sp);
            st.records[k] = nullptr;
        }
    for (int k = 1; k < kPositionsPerThread; ++k)
        if (st.blocks[k]) {
            FreeEngineBlock(st.blocks[k]);
            st.blocks[k] = nullptr;
        }
    st.blocks[0] = nullptr;
    st.splitCount.store(0);
    st.current = nullptr;
    st.assigned = nullptr;
}

int MostHelpers(int legalMoves)
{
    const int most = legalMoves - 2;
    return most < 0 ? 0 : most > kPositionsPerThread - 1 ? kPositionsPerThread - 1 : most;
}

bool TrySplit(SearchPosition &pos, const SplitNode &node, int &best, int &alpha, MoveCode &bestMove,
    int &movesSearched, int &legal, ScoredMove *next, ScoredMove *end)
{
    const int inUse = Threads.inUse.load(std::memory_order_relaxed);
    if (inUse < 2 || legal < 3 || next >= end)
        return false;
    ThreadBlock &t = Thread();
    const int self = t.index;
    if (node.depth < t.settings.minSplitDepth || *pos.nodeCounter - node.loopNodes < t.settings.minSplitNodes
        || !MaySplit(t, self, inUse))
        return false;
    return SplitSearch(pos, node, t, self, inUse, best, alpha, bestMove, movesSearched, legal, next, end);
}

bool ShareWork(SearchPosition &pos, int ply, int depth, SharedWork work, void *context)
{
    const int inUse = Threads.inUse.load(std::memory_order_relaxed);
    if (inUse < 2)
        return false;
    ThreadBlock &t = Thread();
    const int self = t.index;
    if (!MaySplit(t, self, inUse))
        return false;
    SplitThread &st = g_threads[self];
    const int count = st.splitCount.load(std::memory_order_relaxed);
    SplitPoint &sp = *st.records[count];
    sp.ply = ply;
    sp.depth = depth;
    sp.carry = sp.flags = sp.nodeType = sp.eval = 0;
    sp.beta = INT_MAX;
    sp.next = sp.end = nullptr;
    sp.work = work;
    sp.context = context;
    sp.searched = sp.handed = sp.legal = 0;
    sp.bestMove = kNoMove;
    sp.alpha.store(INT_MIN, std::memory_order_relaxed);
    sp.best.store(INT_MIN, std::memory_order_relaxed);
    sp.line[0] = 0;
    if (!OpenSplit(sp, pos, t, self, inUse, kPositionsPerThread - 1, count))
        return false;
    HelperThreadLoop(&sp, self);
    LockSplits();
    CloseSplit(sp, t, self, count);
    UnlockSplits();
    return true;
}

void WorkOnSplit(int self)
{
    if (!TakeWork(self))
        return;
    SplitThread &st = g_threads[self];
    SplitPoint &sp = *st.current;
    PositionBlock &block = *st.assigned;
    ThreadBlock &t = *ThreadAt(self);
    const bool owner = sp.owner == self;
    if (!owner) {
        CopyImage(sp, block, t);
        block.inUse = 1;
    }

    int illegal = 0;
    if (sp.work)
        sp.work(block.pos, sp.context);
    else
        illegal = SearchSplitMoves(sp, block.pos, t, self);

    sp.lock.lock();
    sp.helperMask.fetch_and(~(1u << self));
    sp.legal -= illegal;
    if (owner) {
        // A stopped owner passes the stop on, so that splits nested below its helpers end too.
        if (t.stopFlag.load()) {
            sp.cutOff.store(1);
            const uint32_t mask = sp.helperMask.load(std::memory_order_relaxed);
            for (int i = 0; i < kThreadSlots; ++i)
                if ((mask >> i) & 1)
                    ThreadAt(i)->stopFlag.store(1);
        }
    } else {
        block.inUse = 0;
    }
    sp.open.store(0);
    sp.active.fetch_sub(1, std::memory_order_release);
    sp.lock.unlock();
    Threads.state[self].fetch_and(~kThreadBusy, std::memory_order_release);
    if (owner)
        ReleaseUntakenHelpers(sp);
}

namespace {

// The open split with the lowest score a thread could join: any, or with `below` set, only those
// nested below that split and not cut off. A first look without locks; the caller checks again
// under them. The split's owner goes to *owner.
SplitPoint *LowestOpenSplit(int self, const SplitPoint *below, int *owner)
{
    const int inUse = Threads.inUse.load(std::memory_order_relaxed);
    SplitPoint *chosen = nullptr;
    int lowest = INT_MAX;
    for (int k = 0; k < inUse; ++k) {
        if (k == self || !g_threads[k].records[0])
            continue;
        const int count = g_threads[k].splitCount.load(std::memory_order_relaxed);
        if (count <= 0)
            continue;
        SplitPoint *sp = g_threads[k].records[count - 1];
        if (!sp->open.load(std::memory_order_relaxed))
            continue;
        if (below && (sp->cutOff.load(std::memory_order_relaxed) || !NestedBelow(sp, below)))
            continue;
        const int score
            = sp->active.load(std::memory_order_relaxed) + sp->joinBase.load(std::memory_order_relaxed);
        if (score < lowest) {
            lowest = score;
            chosen = sp;
            *owner = k;
        }
    }
    return chosen;
}

// Under both locks: split sp still takes a helper, and thread self, free of its own splits' setup
// and of a stop, may become one.
bool StillJoinable(const SplitPoint *sp, int self)
{
    return sp->open.load() && !sp->cutOff.load() && Threads.state[self].load() <= kThreadRunning
        && !g_splitSetup.load() && Search.stopReason.load() == 0 && (sp->work || sp->next < sp->end);
}

// Under both locks, after the checks: thread self takes work at split sp, searching in block.
void TakeWorkAt(SplitPoint *sp, int self, PositionBlock *block)
{
    SplitThread &st = g_threads[self];
    sp->helperMask.fetch_or(1u << self);
    sp->active.fetch_add(1);
    st.current = sp;
    st.assigned = block;
    Threads.state[self].fetch_or(kThreadBusy | kThreadWorkGiven, std::memory_order_release);
}

} // namespace

bool JoinOpenSplit(int self)
{
    int owner = 0;
    SplitPoint *chosen = LowestOpenSplit(self, nullptr, &owner);
    if (!chosen)
        return false;
    SplitThread &st = g_threads[self];
    ThreadBlock &t = *ThreadAt(self);
    bool joined = false;
    LockSplits();
    chosen->lock.lock();
    if (StillJoinable(chosen, self) && st.splitCount.load() == 0) {
        t.stopFlag.store(0);
        TakeWorkAt(chosen, self, st.blocks[0]);
        joined = true;
    }
    chosen->lock.unlock();
    UnlockSplits();
    return joined;
}

bool JoinNestedSplit(int self, const SplitPoint *waitFor)
{
    ThreadBlock &t = *ThreadAt(self);
    if (t.stopFlag.load(std::memory_order_relaxed) || g_splitSetup.load(std::memory_order_relaxed))
        return false;
    int chosenOwner = 0;
    SplitPoint *chosen = LowestOpenSplit(self, waitFor, &chosenOwner);
    if (!chosen)
        return false;
    bool joined = false;
    LockSplits();
    chosen->lock.lock();
    // Still its owner's innermost split: then it is not being set up afresh, and its fields hold.
    const SplitThread &owner = g_threads[chosenOwner];
    const int ownerCount = owner.splitCount.load();
    if (ownerCount > 0 && owner.records[ownerCount - 1] == chosen && StillJoinable(chosen, self)
        && !t.stopFlag.load() && NestedBelow(chosen, waitFor)) {
        if (PositionBlock *block = BlockFor(self)) {
            TakeWorkAt(chosen, self, block);
            joined = true;
        }
    }
    chosen->lock.unlock();
    UnlockSplits();
    return joined;
}

void ResumeWaiting(int self, const SplitPoint *waitFor)
{
    ThreadBlock &t = *ThreadAt(self);
    if (!t.stopFlag.load(std::memory_order_relaxed))
        return;
    LockSplits();
    if (Search.stopReason.load() == 0 && !Threads.quit.load()) {
        t.stopFlag.store(0);
        if (CutOffAbove(waitFor))
            t.stopFlag.store(1);
    }
    UnlockSplits();
}

bool SplitFinished(const SplitPoint *split)
{
    return split->active.load(std::memory_order_acquire) <= 0;
}

void ClearSplitSetup()
{
    g_splitSetup.store(0);
}

} // namespace engine
