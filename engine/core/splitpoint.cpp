// Split points; see splitpoint.h.
#include "splitpoint.h"

#include "makemove.h"
#include "memoryhooks.h"
#include "search.h"
#include "searchstate.h"
#include "threads.h"
#include "timemanager.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <pthread.h>
#include <time.h>

namespace engine {

namespace {

// The part of a position block a child search reads from its parent plies: the position record
// and its undo stack. It has the block's layout, so it is copied as bytes and then rebased.
struct PositionImage
{
    SearchPosition pos;
    UndoRecord undoStack[kUndoStackSize];
};
static_assert(offsetof(PositionBlock, undoStack) == offsetof(PositionImage, undoStack),
    "the image must have the layout of the block's beginning");

struct alignas(64) SplitPoint
{
    PositionImage image;
    pthread_mutex_t lock;
    ScoredMove *cursor; // next entry to hand out
    ScoredMove *end;
    int alpha, beta, best, depth, carry, ply, flags, nodeType;
    int handedOut, searched, legal;
    int undoIndex; // the node's undo record within the image
    MoveCode bestMove;
    bool nonpv, inCheck;
    int owner;
    ThreadBlock *ownerBlock;
    SplitPoint *parent;
    std::atomic<uint32_t> helperMask;
    std::atomic<int> active;
    // Set by a fail-high here, or when the owner left with its stop flag set: every thread below
    // this split must stop too.
    std::atomic<int> stopped;
};

SplitPoint *g_records[kThreadSlots][kSplitsPerThread];
int g_splitCount[kThreadSlots];
SplitPoint *g_current[kThreadSlots]; // the split a thread works on (its parent for new splits)
SplitPoint *g_assigned[kThreadSlots]; // work given to an idle helper

bool IsQuiet(MoveCode m)
{
    return (m & (kMoveCapture | 0x2000)) == 0;
}

void PickBest(ScoredMove *cur, ScoredMove *end)
{
    ScoredMove *best = cur;
    for (ScoredMove *m = cur + 1; m < end; ++m)
        if (m->score > best->score)
            best = m;
    ScoredMove t = *cur;
    *cur = *best;
    *best = t;
}

bool AncestorStopped(const SplitPoint *sp)
{
    for (const SplitPoint *s = sp; s; s = s->parent)
        if (s->stopped.load())
            return true;
    return false;
}

// One move of the split, searched with a null window first (reduced when late and quiet) and again
// with the full window inside (alpha, beta). False when the move leaves the king attacked.
bool SearchMove(SearchPosition &pos, const SplitPoint &sp, ThreadBlock &t, MoveCode move, int n, int alpha,
    int best, int &v)
{
    const int ply = sp.ply, depth = sp.depth, beta = sp.beta;
    if (!MakeMove(pos, move)) {
        UnmakeMove(pos);
        return false;
    }
    UndoRecord &child = *pos.undoTop;
    child.depth = uint8_t(depth > 255 ? 255 : depth);
    child.parentMoveNumber = uint8_t(n > 255 ? 255 : n);
    if (IsRepetition(pos, g_rootPly)) {
        v = DrawScore(pos);
        t.pv[ply + 1][0] = 0;
        UnmakeMove(pos);
        return true;
    }
    const int childType = -(sp.nodeType | 1);
    int childCarry = sp.carry;
    const int ext = ClassifyMove(pos, alpha, childCarry, childType);
    const int w = depth - 1 + ext;
    child.depth = uint8_t(depth + ext > 255 ? 255 : depth + ext);
    const int childFlags = sp.flags & kChildFlagMask;
    if (w <= 0) {
        v = -QuiescenceSearch(pos, ply + 1, 0, -alpha - 1, -alpha, childFlags, childType);
        if (v > alpha && v < beta && !t.stopFlag)
            v = -QuiescenceSearch(pos, ply + 1, 0, -beta, -alpha, childFlags, 0);
        UnmakeMove(pos);
        return true;
    }
    bool reducedFailed = false;
    v = alpha + 1;
    int red = (w >= 2 && n >= 2 && best >= -7799) ? LateMoveReduction(depth, n) : 0;
    if (red && IsQuiet(move)) {
        if (!sp.nonpv)
            red -= 2;
        if (sp.nodeType == -1)
            red += 2;
        if (red < 2)
            red = 0;
    } else if (red) {
        red = sp.nonpv ? 2 : 0;
    }
    if (red >= 2) {
        const int x = childCarry + 2 * w - (red - 2);
        const int rd = x <= 0 ? 1 : ((x >> 1) > 2 ? (x >> 1) : 2) - 1;
        const int rc = x <= 0 ? childCarry : (x & 1);
        v = -SearchNode(pos, ply + 1, rd, rc, -alpha - 1, -alpha, childFlags, -1);
        reducedFailed = v <= alpha;
    }
    if (!reducedFailed && !t.stopFlag)
        v = -SearchNode(pos, ply + 1, w, childCarry, -alpha - 1, -alpha, childFlags, childType);
    if (sp.nodeType == 0 && v > alpha && v < beta && !t.stopFlag)
        v = -SearchNode(pos, ply + 1, w, childCarry, -beta, -alpha, childFlags, 0);
    UnmakeMove(pos);
    return true;
}

// Takes moves from the split until none is left, the split failed high or the thread is stopped.
void SearchSplitMoves(SplitPoint &sp, SearchPosition &pos, int self)
{
    ThreadBlock &t = *ThreadAt(self);
    for (;;) {
        if (t.stopFlag)
            return;
        pthread_mutex_lock(&sp.lock);
        if (sp.alpha >= sp.beta || sp.cursor >= sp.end) {
            pthread_mutex_unlock(&sp.lock);
            return;
        }
        PickBest(sp.cursor, sp.end);
        ScoredMove *entry = sp.cursor++;
        const MoveCode move = entry->move;
        const int n = sp.handedOut++;
        const int alpha = sp.alpha;
        const int best = sp.best;
        pthread_mutex_unlock(&sp.lock);

        int v = 0;
        const bool legal = SearchMove(pos, sp, t, move, n, alpha, best, v);

        pthread_mutex_lock(&sp.lock);
        if (!legal) {
            entry->score = int16_t(0x8000);
            --sp.legal;
        } else {
            ++sp.searched;
            // A result that arrives after this thread was stopped is not merged.
            if (!t.stopFlag && v > sp.best) {
                sp.best = v;
                if (v > sp.alpha) {
                    sp.alpha = v;
                    sp.bestMove = move;
                    uint16_t *dst = sp.ownerBlock->pv[sp.ply];
                    const uint16_t *src = t.pv[sp.ply + 1];
                    int k = 0;
                    dst[k++] = move;
                    while (k < PlyArraySize - 1 && *src)
                        dst[k++] = *src++;
                    dst[k] = 0;
                    if (v >= sp.beta) {
                        sp.stopped = 1;
                        const uint32_t mask = sp.helperMask.load();
                        for (int i = 0; i < kThreadSlots; ++i)
                            if (i != self && (i == sp.owner || (mask >> i) & 1))
                                ThreadAt(i)->stopFlag = 1;
                    }
                }
            }
        }
        pthread_mutex_unlock(&sp.lock);
    }
}

} // namespace

bool AllocateSplitRecords(int index)
{
    for (int k = 0; k < kSplitsPerThread; ++k) {
        if (g_records[index][k])
            continue;
        auto *sp = static_cast<SplitPoint *>(AllocateEngineBlock(sizeof(SplitPoint)));
        if (!sp) {
            FreeSplitRecords(index);
            return false;
        }
        pthread_mutex_init(&sp->lock, nullptr);
        g_records[index][k] = sp;
    }
    g_splitCount[index] = 0;
    g_current[index] = g_assigned[index] = nullptr;
    return true;
}

void FreeSplitRecords(int index)
{
    for (int k = 0; k < kSplitsPerThread; ++k)
        if (SplitPoint *sp = g_records[index][k]) {
            pthread_mutex_destroy(&sp->lock);
            FreeEngineBlock(sp);
            g_records[index][k] = nullptr;
        }
}

bool TrySplit(SearchPosition &pos, int ply, int depth, int carry, int &alpha, int beta, int &best,
    MoveCode &bestMove, int flags, int nodeType, bool nonpv, bool inCheck, int &movesSearched, int &legal,
    ScoredMove *next, ScoredMove *end)
{
    const int inUse = Threads.inUse.load(std::memory_order_relaxed);
    if (inUse < 2 || depth < kMinSplitDepth || end - next < 2)
        return false;
    const int self = CurrentThreadIndex();
    ThreadBlock &t = *ThreadAt(self);
    if (t.stopFlag || g_splitCount[self] >= kSplitsPerThread || !g_records[self][0])
        return false;
    // A cheap look first: most nodes find no idle helper and must not take the lock.
    bool anyIdle = false;
    for (int i = 1; i < inUse && !anyIdle; ++i)
        anyIdle = i != self && Threads.state[i].load(std::memory_order_relaxed) == kThreadRunning;
    if (!anyIdle)
        return false;

    SplitPoint &sp = *g_records[self][g_splitCount[self]];
    sp.cursor = next;
    sp.end = end;
    sp.alpha = alpha;
    sp.beta = beta;
    sp.best = best;
    sp.depth = depth;
    sp.carry = carry;
    sp.ply = ply;
    sp.flags = flags;
    sp.nodeType = nodeType;
    sp.handedOut = movesSearched;
    sp.searched = movesSearched;
    sp.legal = legal;
    sp.bestMove = bestMove;
    sp.nonpv = nonpv;
    sp.inCheck = inCheck;
    sp.owner = self;
    sp.ownerBlock = &t;
    sp.parent = g_current[self];
    sp.stopped = 0;
    std::memcpy(static_cast<void *>(&sp.image), BlockOf(&pos), sizeof(PositionImage));
    sp.undoIndex = int(pos.undoTop - BlockOf(&pos)->undoStack);

    LockSplits();
    if (t.stopFlag) {
        UnlockSplits();
        return false;
    }
    const int room = legal - movesSearched - 1 < 7 ? legal - movesSearched - 1 : 7;
    uint32_t mask = 0;
    int chosen = 0;
    for (int i = 1; i < inUse && chosen < room; ++i) {
        if (i == self || Threads.state[i].load() != kThreadRunning || !ThreadAt(i))
            continue;
        mask |= 1u << i;
        ++chosen;
    }
    if (mask == 0) {
        UnlockSplits();
        return false;
    }
    sp.helperMask = mask;
    sp.active = 1 + chosen;
    ++g_splitCount[self];
    SplitPoint *previous = g_current[self];
    g_current[self] = &sp;
    for (int i = 1; i < inUse; ++i)
        if ((mask >> i) & 1) {
            g_assigned[i] = &sp;
            ThreadAt(i)->stopFlag = 0;
            Threads.state[i].store(
                kThreadRunning | kThreadBusy | kThreadWorkGiven, std::memory_order_release);
        }
    UnlockSplits();

    SearchSplitMoves(sp, pos, self);

    // The owner leaves first; a stop it carries reaches the helpers still working.
    pthread_mutex_lock(&sp.lock);
    if (t.stopFlag) {
        sp.stopped = 1;
        const uint32_t left = sp.helperMask.load();
        for (int i = 1; i < kThreadSlots; ++i)
            if ((left >> i) & 1)
                ThreadAt(i)->stopFlag = 1;
    }
    sp.active.fetch_sub(1);
    pthread_mutex_unlock(&sp.lock);

    // Wait for the helpers. The main thread alone watches the clock and the input meanwhile.
    int32_t lastCheck = self == 0 ? timeman::ElapsedMs() : 0;
    while (sp.active.load(std::memory_order_acquire) > 0) {
        if (self == 0) {
            const int32_t now = timeman::ElapsedMs();
            if (now - lastCheck >= 5) {
                lastCheck = now;
                timeman::CheckTimeAndInput(0);
            }
        }
        IdleSpin();
    }

    LockSplits();
    pthread_mutex_lock(&sp.lock);
    alpha = sp.alpha;
    best = sp.best;
    bestMove = sp.bestMove;
    movesSearched = sp.searched;
    legal = sp.legal;
    pthread_mutex_unlock(&sp.lock);
    // A fail-high at this split does not stop the node; a stop from above or a global stop does.
    if (Search.stopReason.load() == 0 && !AncestorStopped(sp.parent))
        t.stopFlag = 0;
    --g_splitCount[self];
    g_current[self] = previous;
    UnlockSplits();
    return true;
}

void WorkOnAssignedSplit(int self)
{
    SplitPoint &sp = *g_assigned[self];
    ThreadBlock &t = *ThreadAt(self);
    PositionBlock *block = t.position;
    std::memcpy(static_cast<void *>(block), &sp.image, sizeof(PositionImage));
    block->pos.undoTop = block->undoStack + sp.undoIndex;
    block->pos.nodeCounter = &t.nodes;
    SplitPoint *previous = g_current[self];
    g_current[self] = &sp;
    Threads.state[self].fetch_and(~kThreadWorkGiven);

    SearchSplitMoves(sp, block->pos, self);

    g_current[self] = previous;
    pthread_mutex_lock(&sp.lock);
    sp.helperMask.fetch_and(~(1u << self));
    sp.active.fetch_sub(1, std::memory_order_release);
    pthread_mutex_unlock(&sp.lock);
    Threads.state[self].store(kThreadRunning, std::memory_order_release);
}

} // namespace engine
