// Node search and quiescence search: alpha-beta with principal-variation search, transposition
// table, null move, late-move reductions, check extension and a capture-and-promotion quiescence.
// Every node stays within MaxSearchPly so the per-ply arrays can never be overrun.
#include "search.h"

#include "eval.h"
#include "makemove.h"
#include "movegen.h"
#include "ordering.h"
#include "rootsearch.h"
#include "searchio.h"
#include "searchstate.h"
#include "splitpoint.h"
#include "state.h"
#include "threads.h"
#include "timemanager.h"
#include "tt.h"

namespace engine {

// Ply of the search root, which SearchNode hands to IsRepetition. It divides the search's own
// positions, whose keys stand in the undo stack, from the game's earlier ones, whose keys stand in
// the game record.
int g_rootPly = 1;

namespace {

// A side mated at ply p scores p - 8193, so nearer mates score further from zero. From ply 2 on
// this is at least -8191, which leaves -8192 free to mean "no move searched yet" in both searches.
constexpr int kMate = 8193;
constexpr int kMovesRoom = 256;

// Each search thread has its own move lists.
thread_local ScoredMove g_lists[PlyArraySize][kMovesRoom];

// Late-move reduction table: rows by depth, the move number at which each step begins.
uint8_t g_lmr[32][64];

// Rows hold rising move numbers and end at a zero. A cell is 0 below depth 3 or for move 0, 1 from
// move 1 on, and one more for each step reached. Depth 8, move 12: the steps 4 and 10 are reached
// and 23 is not, which gives 3.
void BuildReductionTable()
{
    static const uint8_t steps[32][6] = {
        {},
        {},
        {},
        {11, 54},
        {7, 26},
        {6, 17, 53},
        {5, 13, 36},
        {5, 11, 28},
        {4, 10, 23, 55},
        {4, 9, 20, 45},
        {4, 8, 17, 38},
        {4, 7, 16, 34},
        {3, 7, 14, 30, 63},
        {3, 7, 13, 27, 56},
        {3, 6, 12, 25, 50},
        {3, 6, 12, 23, 46},
        {3, 6, 11, 21, 42},
        {3, 6, 11, 20, 39},
        {3, 5, 10, 19, 36},
        {3, 5, 10, 18, 34},
        {3, 5, 9, 17, 32, 61},
        {3, 5, 9, 17, 31, 57},
        {3, 5, 9, 16, 29, 54},
        {3, 5, 9, 15, 28, 51},
        {3, 5, 8, 15, 27, 48},
        {3, 5, 8, 14, 26, 46},
        {3, 5, 8, 14, 25, 44},
        {3, 5, 8, 14, 24, 42},
        {3, 5, 8, 13, 23, 41},
        {3, 4, 8, 13, 22, 39},
        {3, 4, 7, 13, 22, 38},
        {3, 4, 7, 12, 21, 37},
    };
    for (int d = 0; d < 32; ++d)
        for (int n = 0; n < 64; ++n) {
            int v = 0;
            if (d >= 3 && n >= 1) {
                v = 1;
                for (int k = 0; k < 6 && steps[d][k]; ++k)
                    if (n >= steps[d][k])
                        v = 2 + k;
            }
            g_lmr[d][n] = uint8_t(v);
        }
}

// The single global instance fills g_lmr during static initialisation, so LateMoveReduction needs
// no setup call before a search.
struct ReductionTableInit
{
    ReductionTableInit() { BuildReductionTable(); }
} g_reductionTableInit;

// A null CurrentSearchThread means the main thread is running. Poll relies on the same rule to
// keep helper threads away from the clock and the input.
inline ThreadBlock &Thread()
{
    return CurrentSearchThread ? *CurrentSearchThread : *MainThread;
}

// Main-thread polling of the clock and the input.
void Poll()
{
    if (CurrentSearchThread)
        return;
    // Most calls end at this countdown, because reading the clock at every node would be slow. The
    // counter is refilled below after each check, with 8192 when no interval is set.
    if (--Search.pollCounter > 0)
        return;
    timeman::CheckTimeAndInput(0);
    StartProgressOutput();
    Search.pollCounter = timeman::Time.checkInterval > 0 ? timeman::Time.checkInterval : 8192;
}

// One step of a selection sort: the best remaining move is swapped to cur and the rest stays
// unsorted, so a node that cuts early never pays for a full sort. On equal scores the earlier move
// wins.
ScoredMove *PickBest(ScoredMove *cur, ScoredMove *end)
{
    ScoredMove *best = cur;
    for (ScoredMove *m = cur + 1; m < end; ++m)
        if (m->score > best->score)
            best = m;
    ScoredMove t = *cur;
    *cur = *best;
    *best = t;
    return cur;
}

// Builds this ply's line from the move and the line one ply deeper. The child must have left its
// line zero-terminated, which both searches ensure by clearing theirs on entry.
void CopyLine(int ply, MoveCode move)
{
    ThreadBlock &t = Thread();
    uint16_t *dst = t.pv[ply];
    const uint16_t *src = t.pv[ply + 1];
    int n = 0;
    dst[n++] = move;
    // Stops one entry short of the array so that the terminating zero always fits.
    while (n < PlyArraySize - 1 && *src)
        dst[n++] = *src++;
    dst[n] = 0;
}

bool IsQuiet(MoveCode m)
{
    return (m & (kMoveCapture | 0x2000)) == 0;
}

bool HasPieces(const SearchPosition &pos, int side)
{
    return (pos.signature[side] & 0xff) != 0;
}

// Rewards the quiet move that cut and lowers the quiet moves listed as tried. Call it after
// UnmakeMove: the history indices are taken from the position before the move, and undoTop must be
// the record of the move that led here.
void UpdateQuietHistories(
    SearchPosition &pos, int ply, int depth, MoveCode best, const ScoredMove *tried, int triedCount)
{
    ThreadBlock &t = Thread();
    const int bonus = HistoryAmount(depth, 0);
    const int bestIndex = HistoryIndexOf(pos, best);
    HistoryBonus(t.history[bestIndex], bonus);
    for (int i = 0; i < triedCount; ++i) {
        const MoveCode m = tried[i].move;
        if (!IsQuiet(m) || (m & kMoveSquaresMask) == (best & kMoveSquaresMask))
            continue;
        HistoryMalus(t.history[HistoryIndexOf(pos, m)], bonus);
    }
    // The first killer moves down only when the new one differs, so the two slots do not fill with
    // the same move. With killers A, B a cut by B gives B, A.
    if (ply < kKillerPlies && pos.firstKillers[ply] != bestIndex) {
        pos.secondKillers[ply] = pos.firstKillers[ply];
        pos.firstKillers[ply] = uint16_t(bestIndex);
    }
    // Replies are filed under the history index of the previous move. Index 0 counts as no
    // previous move, and nothing is filed then.
    const int last = pos.undoTop->historyIndex;
    if (last != 0 && t.counterMoves[last][0] != bestIndex) {
        t.counterMoves[last][1] = t.counterMoves[last][0];
        t.counterMoves[last][0] = uint16_t(bestIndex);
    }
}

tt::CachedEval CachedOf(const UndoRecord &rec)
{
    tt::CachedEval e {};
    e.present = (rec.flags & kEvalComputed) != 0;
    e.threatBits = uint8_t(rec.flags & 0xf);
    e.detail = rec.evalDetail;
    e.staticEval = rec.staticEval;
    return e;
}

// Probes the table and rejects a stored move that is not possible here (a key collision).
bool ProbeHash(SearchPosition &pos, int ply, tt::ProbeResult &r)
{
    if (!tt::Probe(pos.sideToMove, uint32_t(pos.key), uint32_t(pos.key >> 32), ply, r))
        return false;
    if (r.move) {
        MoveCode m = r.move;
        if (!IsPseudoLegalMove(pos, m)) {
            // Both searches read hash.move without looking at the return value, so a rejected move
            // has to be cleared here as well.
            r.move = 0;
            return false;
        }
        r.move = m;
    }
    return true;
}

void StoreHash(SearchPosition &pos, uint32_t flags, int score, int depth, int ply, MoveCode move)
{
    // The evaluation kept in the undo record is stored along with the score, so a later visit can
    // take it from the table instead of calling Evaluate.
    tt::Store(CachedOf(*pos.undoTop), pos.sideToMove, uint32_t(pos.key), uint32_t(pos.key >> 32), flags,
        score, depth, ply, move & kMoveSquaresMask);
}

// Moves of the side to move: evasions in check, else captures then quiet moves.
ScoredMove *GenerateAll(SearchPosition &pos, ScoredMove *list, bool inCheck, int ply)
{
    const int side = pos.sideToMove;
    ScoredMove *end;
    if (inCheck) {
        int out = 0;
        end = GenerateEvasions(pos, side, kOrderUnderpromotions, &out, list);
    } else {
        end = GenerateCaptures(pos, side, kOrderUnderpromotions, list);
        end = GenerateQuietMoves(pos, side, kOrderUnderpromotions, end);
    }
    ScoreQuietMoves(pos, side, 0, ply, list, end);
    return end;
}

} // namespace

// The result is in half plies, twice the table value: depth 10, move 5 reaches only the step 4, so
// the table holds 2 and the result is 4. Larger depths and move numbers use the last row and
// column, whose corner 7 gives the same 14 as the early return.
int LateMoveReduction(int depth, int n)
{
    if (depth > 30 && n > 62)
        return 14;
    return 2 * g_lmr[depth < 31 ? depth : 31][n < 63 ? n : 63];
}

int DrawScore(const SearchPosition &pos)
{
    return DrawScoreOf(pos, pos.sideToMove);
}

// One earlier occurrence at or after the root counts as a draw, while positions before the root
// must match twice.
bool IsRepetition(const SearchPosition &pos, int rootPly)
{
    const int reversible = pos.reversible;
    if (reversible < 4)
        return false;
    const PositionBlock *block = BlockOf(const_cast<SearchPosition *>(&pos));
    int beforeRoot = 0;
    // Only positions with the same side to move can match, hence steps of two, and four plies is
    // the soonest a position can return. Nothing before the last irreversible move can recur, so
    // reversible bounds the search.
    for (int back = 4; back <= reversible; back += 2) {
        const int ply = int(pos.ply) - back;
        uint64_t key;
        if (ply >= rootPly) {
            // The root and after: the record of the move made from that position holds its key.
            const UndoRecord *u = pos.undoTop - (back - 1);
            if (u < block->undoStack)
                break;
            if (u->key == pos.key)
                return true;
            continue;
        }
        {
            // Before the root: the game record's entry of the move made from that position.
            const int index = g_game.top - (rootPly - 1 - ply);
            // The top entry belongs to the move that led to the root, so with rootPly 21 a
            // position at ply 18 is found at top - 2. Further steps only lower the index, so the
            // loop can end here.
            if (index < 1)
                break;
            const GameHistoryEntry &e = g_game.entries[index];
            key = (uint64_t(e.keyHigh) << 32) | e.keyLow;
        }
        if (key == pos.key && ++beforeRoot >= 2)
            return true;
    }
    return false;
}

// Resets the calling thread's counters and the root position's killers. The stop flag must be
// cleared, or every node would return 0 at once.
void PrepareThreadForSearch(SearchPosition &root)
{
    ThreadBlock &t = Thread();
    t.nodes = 0;
    t.selDepth = 0;
    t.stopFlag = 0;
    t.nalimovHits = t.syzygyHits = 0;
    for (int i = 0; i < kKillerPlies; ++i)
        root.firstKillers[i] = root.secondKillers[i] = 0;
    Search.pollCounter = 1024;
}

// Resolves captures, promotions and check evasions until the position is quiet. q starts at 0 and
// falls by one per ply; it limits table use. nodeType is 0 for an open window, while 1 and -1
// alternate down the null-window nodes.
int QuiescenceSearch(SearchPosition &pos, int ply, int q, int alpha, int beta, int flags, int nodeType)
{
    ThreadBlock &t = Thread();
    t.pv[ply][0] = 0;
    Poll();
    if (t.stopFlag)
        return 0;
    const bool inCheck = (pos.undoTop->flags & kUndoGivesCheck) != 0;
    if (ply >= MaxSearchPly)
        return inCheck ? 0 : Evaluate(pos, ply, q, alpha, beta);
    if (uint32_t(ply) > t.selDepth)
        t.selDepth = uint32_t(ply);

    ScoredMove *list = g_lists[ply];
    ScoredMove *end = list;
    const int side = pos.sideToMove;
    if (inCheck) {
        int out = 0;
        end = GenerateEvasions(pos, side, 0, &out, list);
        if (end == list)
            return ply - kMate;
        ScoreCaptures(pos, side, 0, list, end);
    }
    // Tested after the evasions are generated, so a mate without any generated evasion takes
    // precedence over the 50-move draw. The counter is in half-moves: 100 make fifty moves for
    // each side.
    if (pos.reversible > 99)
        return DrawScore(pos);
    // Narrows the window to the scores possible here: mated now at worst, mating with the next
    // move at best. At ply 3 that is -8190 to 8189. If nothing remains between the bounds, a
    // shorter mate is already known and the node ends.
    if (ply - kMate > alpha) {
        if (ply - kMate >= beta)
            return ply - kMate;
        alpha = ply - kMate;
    }
    if (kMate - 1 - ply < beta) {
        if (kMate - 1 - ply <= alpha)
            return kMate - 1 - ply;
        beta = kMate - 1 - ply;
    }
    const int alpha0 = alpha;

    tt::ProbeResult hash {};
    bool hit = false;
    // The table is probed only in the first two plies of quiescence. No depth test is needed, as
    // any stored search is at least as deep as this one.
    if (q >= -1) {
        hit = ProbeHash(pos, ply, hash);
        if (hit && (hash.flags & (tt::LowerBound | tt::UpperBound))
            && ((hash.flags & tt::Learned) || nodeType != 0)) {
            // Learned entries are returned whatever the window, even in open-window nodes. Others
            // must prove a cut against alpha or beta.
            if ((hash.flags & tt::Learned) || ((hash.flags & tt::LowerBound) && hash.score >= beta)
                || ((hash.flags & tt::UpperBound) && hash.score <= alpha)) {
                t.pv[ply][0] = hash.move;
                t.pv[ply][1] = 0;
                return hash.score;
            }
        }
    }

    int best = -8192;
    if (!inCheck) {
        const int e = Evaluate(pos, ply, q, alpha, beta);
        // A verdict flag set by the evaluation makes its score final, so no capture is tried.
        if (pos.undoTop->flags & (kBeyondPlyLimit | kVerdictMask))
            if (pos.undoTop->flags & kVerdictMask)
                return e;
        int standPat = e;
        if (hit && (hash.flags & tt::LowerBound) && hash.score > e)
            standPat = hash.score;
        else if (hit && (hash.flags & tt::UpperBound) && hash.score <= e
            && (hash.flags & tt::LowerBound) == 0)
            standPat = hash.score;
        // The side to move may decline every capture, so the standing score is a floor for the
        // node. In check this does not hold, and best starts at -8192 instead.
        if (standPat >= beta)
            return standPat;
        if (standPat > alpha)
            alpha = standPat;
        best = standPat;
        end = GenerateCaptures(pos, side, 0, list);
        // Pawn pushes that promote are tactical too.
        ScoredMove *quiet = GenerateQuietMoves(pos, side, 0, end);
        // Compacts the list in place: promotions move up behind the captures and the other quiet
        // moves are dropped. end never runs ahead of m, so no unread move is overwritten.
        for (ScoredMove *m = end; m < quiet; ++m)
            if (IsPromotion(m->move))
                *end++ = *m;
        ScoreCaptures(pos, side, 0, list, end);
        if (end == list)
            return standPat;
    }
    if (hash.move)
        for (ScoredMove *m = list; m < end; ++m)
            if ((m->move & kMoveSquaresMask) == hash.move)
                m->score = 32600;

    MoveCode bestMove = 0;
    int searched = 0;
    for (ScoredMove *cur = list; cur < end; ++cur) {
        PickBest(cur, end);
        const MoveCode move = cur->move;
        // Captures the exchange estimate calls losing are left out unless evading check.
        if (!inCheck && cur->score < -32 && cur->score != 32600)
            continue;
        // A move refused by MakeMove must still be unmade. It does not count as searched, so the
        // next move still gets the full window.
        if (!MakeMove(pos, move)) {
            UnmakeMove(pos);
            continue;
        }
        int v;
        // The first move gets the full window. Later ones only have to be shown no better than
        // alpha, and are searched again with the open window if they land strictly between alpha
        // and beta.
        if (searched == 0) {
            v = -QuiescenceSearch(pos, ply + 1, q - 1, -beta, -alpha, flags & kChildFlagMask, -nodeType);
        } else {
            v = -QuiescenceSearch(pos, ply + 1, q - 1, -alpha - 1, -alpha, flags & kChildFlagMask, -nodeType);
            if (v > alpha && v < beta && !t.stopFlag)
                v = -QuiescenceSearch(pos, ply + 1, q - 1, -beta, -alpha, flags & kChildFlagMask, 0);
        }
        ++searched;
        UnmakeMove(pos);
        // After a stop v means nothing, so it is dropped before it can reach best or the table.
        // The move is already unmade, which leaves the position intact for the caller.
        if (t.stopFlag)
            return 0;
        if (v > best) {
            best = v;
            if (v > alpha) {
                alpha = v;
                bestMove = move;
                CopyLine(ply, move);
            }
        }
        if (best >= beta)
            break;
        nodeType |= 1;
    }
    if (best == -8192)
        return inCheck ? ply - kMate : DrawScore(pos);
    // Only the entry ply of quiescence is stored, at depth 0, and only if a move raised alpha; a
    // standing score alone is not.
    if (best > alpha0 && q == 0 && bestMove)
        StoreHash(pos, best < beta ? tt::ExactBound : tt::LowerBound, best, 0, ply, bestMove);
    if (best <= alpha0)
        t.pv[ply][0] = 0;
    return best;
}

// Searches to the given depth and returns a score for the side to move, which may lie outside the
// window. Cheap exits come first (mate, draw, table, evaluation, null move), then the move loop. A
// return of 0 with stopFlag set is not a score, so every caller tests the flag before using it.
int SearchNode(SearchPosition &pos, int ply, int depth, int alpha, int beta, int flags, int nodeType)
{
    ThreadBlock &t = Thread();
    t.pv[ply][0] = 0;
    Poll();
    if (t.stopFlag)
        return 0;
    UndoRecord &own = *pos.undoTop;
    const bool inCheck = (own.flags & kUndoGivesCheck) != 0;
    if (ply >= MaxSearchPly)
        return inCheck ? 0 : Evaluate(pos, ply, depth, alpha, beta);
    if (depth <= 0)
        return QuiescenceSearch(pos, ply, 0, alpha, beta, flags, nodeType);
    const int side = pos.sideToMove;
    ScoredMove *list = g_lists[ply];
    ScoredMove *end = list;
    // In check the evasions are generated at once, so that mate is found before the 50-move test.
    // The move loop below uses the same list.
    if (inCheck) {
        end = GenerateAll(pos, list, true, ply);
        if (end == list)
            return ply - kMate;
    }
    if (pos.reversible > 99)
        return DrawScore(pos);
    if (ply - kMate > alpha) {
        if (ply - kMate >= beta)
            return ply - kMate;
        alpha = ply - kMate;
    }
    if (kMate - 1 - ply < beta) {
        if (kMate - 1 - ply <= alpha)
            return kMate - 1 - ply;
        beta = kMate - 1 - ply;
    }
    // Kept after the mate clipping because alpha rises in the loop; the stored bound type and the
    // history update are judged against the original window.
    const int alpha0 = alpha, beta0 = beta;

    tt::ProbeResult hash {};
    const bool hit = ProbeHash(pos, ply, hash);
    // A null-window node the table marks as PvNode is treated as a principal one: no static null
    // move and smaller reductions. The mark is written back at the end, so it survives later
    // visits.
    const bool nonpv = nodeType != 0 && !(hit && (hash.flags & tt::PvNode));
    if (hit && (hash.flags & (tt::LowerBound | tt::UpperBound)) && hash.depth >= depth
        && ((hash.flags & tt::Learned) || nodeType != 0)) {
        const bool lower = (hash.flags & tt::LowerBound) && hash.score >= beta;
        const bool upper = (hash.flags & tt::UpperBound) && hash.score <= alpha;
        if ((hash.flags & tt::Learned) || lower || upper) {
            // A cut from the table runs no move loop, so the quiet move earns its history bonus
            // here.
            if (lower && hash.move && IsQuiet(hash.move)) {
                const int index = HistoryIndexOf(pos, hash.move);
                HistoryBonus(t.history[index], HistoryAmount(depth, 0));
            }
            t.pv[ply][0] = hash.move;
            t.pv[ply][1] = 0;
            return hash.score;
        }
    }

    int e = 0;
    if (!inCheck) {
        // Reusing the stored evaluation saves the call to Evaluate. It is copied into the undo
        // record so that the record holds a value for this position.
        if (hit && hash.eval.present && ply < g_eval.evalPlyLimit) {
            e = hash.eval.staticEval;
            own.staticEval = int16_t(e);
        } else {
            e = Evaluate(pos, ply, depth, alpha, beta);
            if (own.flags & (kBeyondPlyLimit | kVerdictMask))
                if (own.flags & kVerdictMask)
                    return e;
        }
    }
    // The child ply's killers start empty at each node, so they are shared among this node's
    // children but not inherited from unrelated branches.
    if (ply + 1 < kKillerPlies)
        pos.firstKillers[ply + 1] = pos.secondKillers[ply + 1] = 0;

    if (!inCheck && nodeType != 0) {
        // A table bound is better evidence than the static value: with e at 50 and a lower bound
        // of 120, refined is 120. The static cut below then asks for 96 per ply of depth, so at
        // depth 3 it must stand 288 above beta.
        int refined = e;
        if (hit && (hash.flags & tt::LowerBound) && hash.score > refined)
            refined = hash.score;
        if (hit && (hash.flags & tt::UpperBound) && hash.score < refined)
            refined = hash.score;
        // Static null move: far above beta with little depth left.
        if (depth < 7 && nonpv && refined - 96 * depth >= beta && refined <= 7799 && refined >= -7799)
            return refined;
        // Null move: give the move away; still above beta means a cut here.
        if (!(flags & (kAfterNullMove | kNoNullMove)) && refined >= beta && HasPieces(pos, side)
            && beta < 7800 && beta > -7800) {
            // The reduction grows with depth and with the margin over beta. At depth 12 with
            // refined 256 above beta, r is 3 + 3 + 2 = 8 and the reply is searched to depth 4.
            int r = (depth >= 5 ? depth / 4 : 0) + 3;
            if (refined - 256 >= beta)
                r += 2;
            else if (refined - 128 >= beta)
                r += 1;
            MakeNullMove(pos);
            int v;
            if (depth - r > 0)
                v = -SearchNode(pos, ply + 1, depth - r, -beta, 1 - beta,
                    (flags & kChildFlagMask) | kAfterNullMove, -nodeType);
            else
                v = -QuiescenceSearch(
                    pos, ply + 1, 0, -beta, 1 - beta, (flags & kChildFlagMask) | kAfterNullMove, -nodeType);
            UnmakeNullMove(pos);
            if (t.stopFlag)
                return 0;
            if (v >= beta) {
                // A mate found after passing is not proven for real play, so only beta is claimed.
                const int s = v >= 7800 ? beta : v;
                if (depth <= 10)
                    return s;
                // Above depth 10 the cut must be confirmed by a reduced search of this same node,
                // with kAfterNullMove set so that it cannot pass again. It uses the same ply's
                // move list, so it has to run before the moves are generated below. If it fails,
                // the normal search goes on.
                const int w = SearchNode(
                    pos, ply, depth - r, alpha, beta, (flags & kChildFlagMask) | kAfterNullMove, 1);
                if (t.stopFlag)
                    return 0;
                if (w >= beta)
                    return s;
            }
        }
    }

    // Generated only now, so that a cut by table, evaluation or null move costs no move
    // generation.
    if (!inCheck) {
        end = GenerateAll(pos, list, false, ply);
        if (end == list)
            return DrawScore(pos);
    }
    if (hash.move)
        for (ScoredMove *m = list; m < end; ++m)
            if ((m->move & kMoveSquaresMask) == hash.move) {
                m->score = 32600;
                break;
            }

    int best = -8192;
    MoveCode bestMove = 0;
    // n counts the moves searched, while legal starts at the list length and drops with each move
    // that proves illegal.
    int n = 0;
    int legal = int(end - list);
    for (ScoredMove *cur = list; cur < end; ++cur) {
        PickBest(cur, end);
        const MoveCode move = cur->move;
        if (!MakeMove(pos, move)) {
            UnmakeMove(pos);
            --legal;
            cur->score = int16_t(0x8000);
            continue;
        }
        UndoRecord &child = *pos.undoTop;
        // Both fields are single bytes; without the cap a value of 256 would wrap to 0.
        child.depth = uint8_t(depth > 255 ? 255 : depth);
        child.parentMoveNumber = uint8_t(n > 255 ? 255 : n);
        const bool givesCheck = (child.flags & kUndoGivesCheck) != 0;
        int v;
        if (IsRepetition(pos, g_rootPly)) {
            v = DrawScore(pos);
            // The child node is not entered and cannot clear its own line, so CopyLine would
            // otherwise append a stale one.
            t.pv[ply + 1][0] = 0;
        } else {
            // A checking move costs no depth. Long series of checks are ended by the MaxSearchPly
            // test.
            const int ext = givesCheck ? 1 : 0;
            const int w = depth - 1 + ext;
            const int childFlags = flags & kChildFlagMask;
            // The first child of an open node stays open (0). A later one gets -1, and below it
            // the sign flips at each ply.
            const int childType = n == 0 ? -nodeType : -(nodeType | 1);
            if (n == 0) {
                v = -SearchNode(pos, ply + 1, w, -beta, -alpha, childFlags, childType);
            } else {
                bool reducedFailed = false;
                v = alpha + 1;
                // The first two moves are never reduced. Nor is anything while the best score so
                // far is below -7799, so that a defence against mate is not missed through a
                // shallow search.
                int red = (w >= 2 && n >= 2 && best >= -7799) ? LateMoveReduction(depth, n) : 0;
                // Captures and other non-quiet moves lose one ply at most, and none in principal
                // nodes.
                if (red && !IsQuiet(move))
                    red = nonpv ? 2 : 0;
                else if (red) {
                    // Two units are one ply: principal nodes reduce one ply less, nodes of type -1
                    // one ply more.
                    if (!nonpv)
                        red -= 2;
                    if (nodeType == -1)
                        red += 2;
                }
                if (red >= 2 && !inCheck && !givesCheck) {
                    // Works out as w - red / 2, but at least 1. With w = 9 and red = 4, x is 16
                    // and rd is 7, two plies less.
                    const int x = 2 * w - (red - 2);
                    const int rd = x <= 0 ? 1 : ((x >> 1) > 2 ? (x >> 1) : 2) - 1;
                    if (rd < w) {
                        v = -SearchNode(pos, ply + 1, rd, -alpha - 1, -alpha, childFlags, -1);
                        reducedFailed = v <= alpha;
                    }
                }
                // A reduced search that stays at or below alpha is accepted. Otherwise the move is
                // searched again at full depth, and in an open node once more with the full window
                // if it still falls inside.
                if (!reducedFailed && !t.stopFlag)
                    v = -SearchNode(pos, ply + 1, w, -alpha - 1, -alpha, childFlags, childType);
                if (nodeType == 0 && v > alpha && v < beta && !t.stopFlag)
                    v = -SearchNode(pos, ply + 1, w, -beta, -alpha, childFlags, 0);
            }
        }
        // The move is taken back before the stop test, so the position is restored on that path
        // too.
        UnmakeMove(pos);
        if (t.stopFlag)
            return 0;
        if (v > best) {
            best = v;
            if (v > alpha) {
                alpha = v;
                bestMove = move;
                CopyLine(ply, move);
            }
        }
        ++n;
        if (best >= beta)
            break;
        // Idle helper threads may take the remaining moves.
        if (TrySplit(pos, ply, depth, alpha, beta, best, bestMove, flags, nodeType, nonpv, inCheck, n, legal, cur + 1,
                end)) {
            // Once a split has taken place this loop ends; it must not go on to the moves after
            // cur.
            if (t.stopFlag)
                return 0;
            break;
        }
    }
    if (best == -8192) {
        // Every pseudo-legal move was illegal.
        return inCheck ? ply - kMate : DrawScore(pos);
    }
    if (best >= beta0 && bestMove && IsQuiet(bestMove))
        UpdateQuietHistories(pos, ply, depth, bestMove, list, n - 1);
    // With an original window of 10 to 50, a best of 50 is a lower bound, 30 is exact and 10 an
    // upper bound.
    uint32_t bound = best >= beta0 ? tt::LowerBound : best > alpha0 ? tt::ExactBound : tt::UpperBound;
    if (!nonpv)
        bound |= tt::PvNode;
    // Marks a check that has only one legal answer, after the illegal evasions have been
    // subtracted.
    if (inCheck && bestMove && legal == 1)
        bound |= tt::SingleReply;
    // When no move raised alpha, none has proved itself best, so the entry is stored without a
    // move.
    StoreHash(pos, bound, best, depth, ply, best > alpha0 ? bestMove : 0);
    return best;
}

} // namespace engine
