// Node search and quiescence search: alpha-beta with principal-variation search, transposition
// table, null move, late-move reductions, check extension and a capture-and-promotion quiescence.
// Every node stays within MaxSearchPly so the per-ply arrays can never be overrun.
#include "search.h"

#include "eval.h"
#include "makemove.h"
#include "matethreat.h"
#include "movegen.h"
#include "ordering.h"
#include "rootsearch.h"
#include "searchio.h"
#include "searchstate.h"
#include "state.h"
#include "threats.h"
#include "timemanager.h"
#include "tt.h"

namespace engine {

int g_rootPly = 1;

namespace {

constexpr int kMate = 8193;
constexpr int kMovesRoom = 256;
constexpr uint32_t kUndoHashMove = 0x20000;
constexpr uint32_t kUndoReduced = 0x80000;
constexpr uint32_t kUndoForcedMove = 0x40000000;
constexpr int kStaticNullMargin[7] = {0, 96, 192, 288, 384, 480, 576};
constexpr int kRazorMargin[4] = {0, 272, 288, 320};
constexpr int kLateMoveCount[2][8] = {{1, 2, 3, 6, 9, 14, 19, 26}, {2, 4, 7, 12, 19, 28, 39, 52}};
constexpr int kFutilityMargin[7] = {0, 32, 64, 96, 160, 256, 416};
constexpr int kFutilityKindBonus[8] = {0, 32, 1120, 0, 0, 128, 0, 0};
// Evasions beyond this many (by quiescence depth) let the side stop generating checks deeper down.
constexpr int kCheckEvasionLimit[6] = {15, 15, 4, 3, 2, 1};

ScoredMove g_lists[PlyArraySize][kMovesRoom];

// Late-move reduction table: rows by depth, the move number at which each step begins.
uint8_t g_lmr[32][64];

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

struct ReductionTableInit
{
    ReductionTableInit() { BuildReductionTable(); }
} g_reductionTableInit;

inline ThreadBlock &Thread()
{
    return *MainThread;
}

// Main-thread polling of the clock and the input.
void Poll()
{
    if (--Search.pollCounter > 0)
        return;
    timeman::CheckTimeAndInput(0);
    StartProgressOutput();
    Search.pollCounter = timeman::Time.checkInterval > 0 ? timeman::Time.checkInterval : 8192;
}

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

void CopyLine(int ply, MoveCode move)
{
    ThreadBlock &t = Thread();
    uint16_t *dst = t.pv[ply];
    const uint16_t *src = t.pv[ply + 1];
    int n = 0;
    dst[n++] = move;
    while (n < PlyArraySize - 1 && *src)
        dst[n++] = *src++;
    dst[n] = 0;
}

// History class of a move (128 is neutral): its history and continuation values under the moves
// made 1, 2 and 4 plies before, over 500.
int HistoryClass(const SearchPosition &pos, MoveCode move)
{
    const ThreadBlock &t = *MainThread;
    const int from = MoveFrom(move);
    const int kind = pos.board[from];
    const int target = MoveTo(move) + 64 * (kind - 1) + 384 * pos.colour[from];
    int sum = t.history[(6 * pos.colour[from] + kind - 1) * 4096 + (move & kMoveSquaresMask)];
    const PositionBlock *block = BlockOf(const_cast<SearchPosition *>(&pos));
    const int back[3] = {0, 1, 3};
    for (int b : back) {
        const UndoRecord *u = pos.undoTop - b;
        const int row = u >= block->undoStack ? u->historyIndex : 0;
        sum += t.continuation[row][target];
    }
    return sum / 500;
}

bool IsQuiet(MoveCode m)
{
    return (m & (kMoveCapture | 0x2000)) == 0;
}

bool HasPieces(const SearchPosition &pos, int side)
{
    return (pos.signature[side] & 0xff) != 0;
}

int PieceTarget(const SearchPosition &pos, MoveCode move)
{
    const int from = MoveFrom(move);
    return MoveTo(move) + 64 * (pos.board[from] - 1) + 384 * pos.colour[from];
}

// Log2 class of the number of moves searched: 0 for 1, 1 for 2 or 3, 2 for 4 to 7, ...
int Log2Class(int n)
{
    int c = 0;
    while (n >= 2) {
        n >>= 1;
        ++c;
    }
    return c;
}

// Continuation rows of the moves 1, 2, 4 and 6 plies before a move made after `record`.
int ContinuationRows(const SearchPosition &pos, const UndoRecord *record, uint16_t *rows[4])
{
    const PositionBlock *block = BlockOf(const_cast<SearchPosition *>(&pos));
    const int back[4] = {0, 1, 3, 5};
    int n = 0;
    for (int b : back) {
        const UndoRecord *u = record - b;
        if (u >= block->undoStack && u->historyIndex != 0)
            rows[n++] = MainThread->continuation[u->historyIndex];
    }
    return n;
}

} // namespace

void RewardQuietMove(
    SearchPosition &pos, const UndoRecord &record, int ply, int depth, int extra, MoveCode move)
{
    ThreadBlock &t = Thread();
    const int bonus = HistoryAmount(depth, extra);
    const int index = HistoryIndexOf(pos, move);
    if (ply != 0 && ply < kKillerPlies && pos.firstKillers[ply] != index) {
        pos.secondKillers[ply] = pos.firstKillers[ply];
        pos.firstKillers[ply] = uint16_t(index);
    }
    const int last = record.historyIndex;
    if (last != 0 && t.counterMoves[last][0] != index) {
        t.counterMoves[last][1] = t.counterMoves[last][0];
        t.counterMoves[last][0] = uint16_t(index);
    }
    const int from = MoveFrom(move), to = MoveTo(move);
    const int reverse = (index & ~0xfff) | (to << 6) | from;
    HistoryMalus(t.history[reverse], bonus);
    HistoryBonus(t.history[index], bonus);
    uint16_t *rows[4];
    const int n = ContinuationRows(pos, &record, rows);
    const int target = PieceTarget(pos, move);
    for (int i = 0; i < n; ++i)
        HistoryBonus(rows[i][target], bonus);
}

void PenalizeRefutedMove(SearchPosition &pos, int depth, const UndoRecord &record)
{
    // The record's move is already made: its piece stands on its to-square.
    ThreadBlock &t = Thread();
    const MoveCode move = record.move;
    const int to = MoveTo(move), from = MoveFrom(move);
    const int kind = pos.board[to];
    const int side = record.mover;
    const int b = HistoryAmount(depth, 0);
    HistoryMalus(t.history[(6 * side + kind - 1) * 4096 + (from << 6) + to], b);
    uint16_t *rows[4];
    const int n = ContinuationRows(pos, &record - 1, rows);
    const int target = to + 64 * (kind - 1) + 384 * side;
    for (int i = 0; i < n; ++i)
        HistoryMalus(rows[i][target], b);
}

namespace {

// A quiet cut-off: the move is rewarded and the quiet moves tried before it punished.
void UpdateQuietHistories(SearchPosition &pos, int ply, int depth, MoveCode best, const ScoredMove *tried,
    int triedCount, int searched)
{
    ThreadBlock &t = Thread();
    RewardQuietMove(pos, *pos.undoTop, ply, depth, Log2Class(searched), best);
    uint16_t *rows[4];
    const int n = ContinuationRows(pos, pos.undoTop, rows);
    const int malus = HistoryAmount(depth, 0);
    for (int i = 0; i < triedCount; ++i) {
        const MoveCode m = tried[i].move;
        if (!IsQuiet(m) || (m & kMoveSquaresMask) == (best & kMoveSquaresMask)
            || tried[i].score == int16_t(0x8000) || tried[i].score == int16_t(0x8002))
            continue;
        HistoryMalus(t.history[HistoryIndexOf(pos, m)], malus);
        const int target = PieceTarget(pos, m);
        for (int r = 0; r < n; ++r)
            HistoryMalus(rows[r][target], malus);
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
            r.move = 0;
            return false;
        }
        r.move = m;
    }
    return true;
}

void StoreHash(SearchPosition &pos, uint32_t flags, int score, int depth, int ply, MoveCode move)
{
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

int g_moveGain = 0;

int ClassifyMove(SearchPosition &pos, int alpha, int &carry, int nodeType)
{
    UndoRecord &rec = *pos.undoTop;
    const UndoRecord &parent = *(pos.undoTop - 1);
    // Half plies by move class: passed pushes and mating-check follow-ups, checks, forced moves,
    // recaptures.
    static const int kHalfPlies[4][4] = {{0, 0, 1, 1}, {0, 1, 2, 2}, {1, 1, 2, 2}, {0, 0, 2, 2}};
    const int to = MoveTo(rec.move);
    const int mover = rec.mover;
    const int kind = rec.kinds >> 4;
    const bool givesCheck = (rec.flags & kUndoGivesCheck) != 0;
    int h;
    bool safe;
    if (rec.flags & kUndoHashMove) {
        h = nodeType == 0 ? 3 : 2;
        safe = true;
    } else if (givesCheck
        && (pos.attacks[mover][KingSquare(pos, mover ^ 1)].direct & kAttackSlotMask
            & ~uint32_t(pos.squareSlot[to]))) {
        h = 1; // discovered check
        safe = true;
        rec.flags |= 0x4000000;
    } else {
        safe = 8 * pos.threatValue[to] <= pos.lastGain;
        h = safe ? 1 : 0;
    }
    rec.flags = (rec.flags & ~0x30u) | uint32_t(h << 4);
    const int changeToMove = pos.threatChange[0], changeMover = pos.threatChange[1];
    int g = changeToMove - changeMover + pos.lastGain;
    int o = 0, threat = 0;
    if (pos.lastGain == 0 && safe && g > 0) {
        if (h == 3) {
            if (changeToMove > 0)
                rec.flags |= 0x1000000;
            if (changeMover < 0)
                rec.flags |= 0x2000000;
            if ((rec.flags & 0x2000000) && (parent.flags & 0x1000000))
                threat = 1;
        } else if ((rec.flags & kUndoHashMove) && g + parent.staticEval > alpha) {
            if (changeToMove > 0 && pos.threatTotal[pos.sideToMove] + parent.staticEval > alpha
                && changeToMove + parent.staticEval > alpha)
                rec.flags |= 0x1000000;
            if (changeMover < 0 && parent.staticEval - changeMover > alpha) {
                rec.flags |= 0x2000000;
                if (parent.flags & 0x1000000)
                    threat = kHalfPlies[0][h];
            }
        }
    }
    if (kind == kPawn) {
        const int steps = mover == kWhite ? 7 - RankOf(to) : RankOf(to);
        if (steps >= 1 && steps <= 4 && (safe || pos.threatValue[to] == 0)) {
            const uint64_t file = uint64_t(0x0101010101010101ULL) << FileOf(to);
            const uint64_t adjacent
                = file | ((file << 1) & ~0x0101010101010101ULL) | ((file >> 1) & ~0x8080808080808080ULL);
            const uint64_t ahead = mover == kWhite ? ~((uint64_t(2) << to) - 1) : ((uint64_t(1) << to) - 1);
            if (!(pos.bitboards[mover ^ 1][kPawn] & adjacent & ahead)
                && !(pos.bitboards[mover][kPawn] & file & ahead)) {
                static const int kPushGain[5] = {0, 1120, 560, 280, 140};
                g += kPushGain[steps];
                if (steps <= 2) {
                    rec.flags |= 0x10000;
                    o = kHalfPlies[0][h];
                    if (steps == 1)
                        rec.flags |= 0x400000;
                }
            }
        }
    }
    if (givesCheck)
        o += kHalfPlies[1][h];
    if (parent.flags & 0x20000000)
        o += 1;
    else if (parent.flags & 0x10000000)
        o += kHalfPlies[0][h];
    const bool capture = (rec.move & kMoveCapture) != 0;
    const bool parentTactical = (parent.move & (kMoveCapture | 0x2000)) != 0 && parent.move != kNullMove;
    if ((rec.flags & kUndoHashMove) && capture && parentTactical) {
        const int parentClass = (parent.flags >> 4) & 3;
        if (nodeType == 0 || (h >= 2 && parentClass >= 2)
            || (h >= 1 && parentClass != 0 && to == MoveTo(parent.move) && parent.staticEval < alpha
                && pos.lastGain + parent.staticEval > alpha))
            o += kHalfPlies[3][h];
    }
    o += threat;
    if (rec.flags & kUndoForcedMove)
        o += kHalfPlies[2][h];
    g_moveGain = g;
    const int sum = carry + (o < 2 ? o : 2);
    if (sum >= 2) {
        carry = sum - 2;
        return 1;
    }
    carry = sum;
    return 0;
}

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

bool IsRepetition(const SearchPosition &pos, int rootPly)
{
    const int reversible = pos.reversible;
    if (reversible < 4)
        return false;
    const PositionBlock *block = BlockOf(const_cast<SearchPosition *>(&pos));
    int beforeRoot = 0;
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

// Moves of the main thread's stack from the root to the current node, for the currline report.
int CurrentLine(uint16_t *line, int room)
{
    if (!MainThread || !MainThread->position)
        return 0;
    const SearchPosition &pos = MainThread->position->pos;
    const int depth = int(pos.ply) - g_rootPly;
    int n = 0;
    for (int i = depth - 1; i >= 0 && n < room; --i) {
        const UndoRecord *u = pos.undoTop - i;
        if (u < BlockOf(const_cast<SearchPosition *>(&pos))->undoStack)
            continue;
        line[n++] = u->move;
    }
    return n;
}

void PrepareThreadForSearch(SearchPosition &root)
{
    CurrentLineHook = CurrentLine;
    ThreadBlock &t = Thread();
    t.nodes = 0;
    t.selDepth = 0;
    t.stopFlag = 0;
    t.nalimovHits = t.syzygyHits = 0;
    for (int i = 0; i < kKillerPlies; ++i)
        root.firstKillers[i] = root.secondKillers[i] = 0;
    Search.pollCounter = 1024;
}

int QuiescenceSearch(SearchPosition &pos, int ply, int q, int alpha, int beta, int flags, int nodeType)
{
    ThreadBlock &t = Thread();
    t.pv[ply][0] = 0;
    Poll();
    if (t.stopFlag)
        return 0;
    UndoRecord &own = *pos.undoTop;
    const bool inCheck = (own.flags & kUndoGivesCheck) != 0;
    if (ply >= MaxSearchPly)
        return inCheck ? 0 : Evaluate(pos, ply, q, alpha, beta);

    // The block's quiescence lists chain from ply to ply; nodes that keep their moves in this
    // thread's own lists pass their start on unchanged.
    PositionBlock *block = BlockOf(&pos);
    if (q == 0)
        block->listStart[ply] = block->moves;
    block->listStart[ply + 1] = block->listStart[ply];

    const int side = pos.sideToMove;
    const int sideBit = side == kWhite ? 1 : 2;
    const int otherBit = sideBit ^ 3;
    ScoredMove *list = g_lists[ply];
    ScoredMove *end = list;
    int evasionDetail = 0;
    if (inCheck) {
        end = GenerateEvasions(pos, side, 0, &evasionDetail, list);
        if (end == list)
            return ply - kMate;
        ScoreCaptures(pos, side, 0, list, end);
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
    if (uint32_t(ply) > t.selDepth)
        t.selDepth = uint32_t(ply);

    tt::ProbeResult hash {};
    bool hit = false;
    if (q >= -1) {
        hit = ProbeHash(pos, ply, hash);
        if (hit && (hash.flags & (tt::LowerBound | tt::UpperBound))
            && ((hash.flags & tt::Learned) || nodeType != 0)) {
            if ((hash.flags & tt::Learned) || ((hash.flags & tt::LowerBound) && hash.score >= beta)
                || ((hash.flags & tt::UpperBound) && hash.score <= alpha)) {
                t.pv[ply][0] = hash.move;
                t.pv[ply][1] = 0;
                return hash.score;
            }
        }
    }

    // Static evaluation: the cached one when the record has it.
    const bool hadCached = (own.flags & kEvalComputed) != 0 && ply < g_eval.evalPlyLimit;
    int e;
    if (hadCached) {
        e = own.staticEval;
    } else {
        e = Evaluate(pos, ply, q, alpha, beta);
        if (own.flags & (kBeyondPlyLimit | kVerdictMask))
            if (own.flags & kVerdictMask)
                return e;
    }

    // Threat analysis: hanging pieces, promotion threats and mate threats lower the stand pat or
    // make the node search every move.
    bool fullWidth = false;
    if (!inCheck && e > alpha && nodeType == 0) {
        int f = own.evalDetail * 128;
        const int other = side ^ 1;
        if (!hadCached) {
            if ((pos.signature[other] & 0xff) >= 5)
                DetectMateThreat(pos, side);
            const uint64_t seventh = other == kWhite ? 0x00ff000000000000ULL : 0x000000000000ff00ULL;
            if (e - 1120 < beta && (pos.bitboards[other][kPawn] & seventh)) {
                const int p = PromotionThreat(pos, side, e - beta);
                f = p > f ? p : f;
            }
            if ((pos.threatenedSlots[side] & pos.slotsInUse[side]) && e - pos.threatTotal[side] < beta
                && ThreatExceedsMargin(pos, side, e - beta))
                f = f > 1 ? f : 1;
        }
        const UndoRecord &prev = *(pos.undoTop - 1);
        const bool newMatingCheck
            = (own.flags & MatingCheckBit(side)) && !(prev.flags & MatingCheckBit(side));
        if (newMatingCheck || (f > 0 && e - f < beta)) {
            if ((flags & sideBit) || (flags & 0xc)) {
                const int lowered = e - f / 4 - ((own.flags & MatingCheckBit(side)) ? 416 : 0);
                e = lowered > alpha ? lowered : alpha;
            } else {
                fullWidth = true;
            }
        }
    }

    int best;
    int deltaBase;
    int searchAll;
    if (inCheck) {
        best = -8192;
        deltaBase = -7700;
        searchAll = 1;
        const int limit = -q < 6 ? kCheckEvasionLimit[-q] : 0;
        if (!(flags & sideBit) && int(end - list) > limit && evasionDetail == 0
            && !(own.flags & MatingCheckBit(side)))
            flags |= sideBit;
    } else {
        int cls = 16;
        if (!(flags & otherBit)) {
            const bool danger = (own.flags & (MatingCheckBit(side) | KingDangerBit(side))) != 0;
            const bool mating = (own.flags & MatingCheckBit(side)) != 0;
            const bool checks = q >= -1 || (q >= -3 && danger) || (q >= -5 && mating);
            if (checks)
                cls = (flags & 0xc) ? 32 : 96;
        }
        if (fullWidth) {
            end = GenerateCaptures(pos, side, 0, list);
            end = GenerateQuietMoves(pos, side, 0, end);
            if (end == list)
                return DrawScore(pos);
            ScoreCaptures(pos, side, cls & kOrderChecks, list, end);
            best = -8192;
            deltaBase = -7700;
            searchAll = 1;
            flags |= 0x4;
        } else {
            int standPat = e;
            if (hit && (hash.flags & tt::LowerBound) && hash.score > e)
                standPat = hash.score;
            else if (hit && (hash.flags & tt::UpperBound) && !(hash.flags & tt::LowerBound)
                && hash.score <= e)
                standPat = hash.score;
            if (standPat >= beta)
                return standPat;
            const int count = GenerateQuiescenceList(pos, ply, cls == 16 ? 0 : cls);
            const ScoredMove *generated = block->listStart[ply];
            for (int i = 0; i < count && i < kMovesRoom; ++i)
                list[i] = generated[i];
            end = list + (count < kMovesRoom ? count : kMovesRoom);
            ScoreCaptures(pos, side, cls & kOrderChecks, list, end);
            if (end == list)
                return standPat;
            if (nodeType == 0 && standPat > alpha) {
                alpha = standPat;
                flags |= sideBit;
            }
            best = standPat;
            deltaBase = e;
            searchAll = 0;
        }
    }
    if (hash.move)
        for (ScoredMove *m = list; m < end; ++m)
            if ((m->move & kMoveSquaresMask) == hash.move)
                m->score = 32600;

    const int alpha0 = alpha;
    MoveCode bestMove = 0;
    int searched = 0;
    for (ScoredMove *cur = list; cur < end; ++cur) {
        PickBest(cur, end);
        const MoveCode move = cur->move;
        const int score = cur->score;
        const int o = score + 32;
        const bool search = searchAll != 0 || (score >= -32 && e + o > alpha) || (inCheck && e + o > alpha)
            || (score >= -32 && (move & kMoveCheckFlag));
        if (!search) {
            if (deltaBase >= -7699 && deltaBase + o > best)
                best = deltaBase + o < alpha ? deltaBase + o : alpha;
            continue;
        }
        if (!MakeMove(pos, move)) {
            UnmakeMove(pos);
            continue;
        }
        const int childFlags = flags & kChildFlagMask;
        int v;
        if (IsRepetition(pos, g_rootPly)) {
            v = DrawScore(pos);
            t.pv[ply + 1][0] = 0;
        } else if (searched == 0) {
            v = -QuiescenceSearch(pos, ply + 1, q - 1, -beta, -alpha, childFlags, -nodeType);
        } else {
            v = -QuiescenceSearch(pos, ply + 1, q - 1, -alpha - 1, -alpha, childFlags, -nodeType);
            if (v > alpha && v < beta && !t.stopFlag)
                v = -QuiescenceSearch(pos, ply + 1, q - 1, -beta, -alpha, childFlags, 0);
        }
        ++searched;
        UnmakeMove(pos);
        if (t.stopFlag)
            return 0;
        if (v > best) {
            if (v > alpha) {
                if (v >= -7699) {
                    searchAll = 0;
                    flags |= sideBit;
                }
                alpha = v;
                bestMove = move;
                CopyLine(ply, move);
            } else if (searchAll != 0 && v >= -7699) {
                --searchAll;
            }
            best = v;
        }
        nodeType |= 1;
        if (best >= beta)
            break;
    }
    if (best == -8192)
        return inCheck ? ply - kMate : DrawScore(pos);
    if (best > alpha0 && q == 0 && bestMove) {
        uint32_t bound = best < beta ? tt::ExactBound : tt::LowerBound;
        if (hit)
            bound |= hash.flags & (tt::Learned | tt::SingleReply);
        StoreHash(pos, bound, best, 0, ply, bestMove);
    }
    if (best <= alpha0)
        t.pv[ply][0] = 0;
    return best;
}

int SearchNode(
    SearchPosition &pos, int ply, int depth, int carry, int alpha, int beta, int flags, int nodeType)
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
    const int alpha0 = alpha, beta0 = beta;

    tt::ProbeResult hash {};
    const bool hit = ProbeHash(pos, ply, hash);
    const bool nonpv = nodeType != 0 && !(hit && (hash.flags & tt::PvNode));
    if (hit && (hash.flags & (tt::LowerBound | tt::UpperBound)) && hash.depth >= depth
        && ((hash.flags & tt::Learned) || nodeType != 0)) {
        const bool lower = (hash.flags & tt::LowerBound) && hash.score >= beta;
        const bool upper = (hash.flags & tt::UpperBound) && hash.score <= alpha;
        if ((hash.flags & tt::Learned) || lower || upper) {
            if (lower && hash.move && IsQuiet(hash.move))
                RewardQuietMove(pos, own, ply, depth, 0, hash.move);
            if (lower && own.parentMoveNumber == 0 && ply >= 3 && IsQuiet(own.move) && own.move != kNullMove)
                PenalizeRefutedMove(pos, depth, own);
            t.pv[ply][0] = hash.move;
            t.pv[ply][1] = 0;
            return hash.score;
        }
    }

    int e = 0;
    if (!inCheck) {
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
    if (ply + 1 < kKillerPlies)
        pos.firstKillers[ply + 1] = pos.secondKillers[ply + 1] = 0;

    const UndoRecord &previous = *(pos.undoTop - 1);
    const bool improving = !inCheck && e >= (pos.undoTop - 2)->staticEval;
    // Maximum gain of the last quiet move: how much a move of that piece to that square gained.
    if (!inCheck && (own.flags & kEvalComputed) && (previous.flags & kEvalComputed) && own.historyIndex != 0
        && !(own.move & (kMoveCapture | 0x2000)) && (own.move & kMoveKindMask) != kMoveCastle) {
        const int g = -(previous.staticEval + e);
        int16_t &gain = t.maxGain[own.historyIndex];
        gain = g >= gain ? int16_t(g) : int16_t(gain - 1);
    }
    int refined = e;
    if (!inCheck) {
        if (hit && (hash.flags & tt::LowerBound) && hash.score > refined)
            refined = hash.score;
        if (hit && (hash.flags & tt::UpperBound) && hash.score < refined)
            refined = hash.score;
        if (!hit)
            refined = e - (pos.threatChange[0] > 0 ? pos.threatChange[0] : 0);
    }
    bool nullTried = false;
    if (!inCheck && nodeType != 0) {
        const uint32_t q = own.flags & 0x30408000;
        const bool kingDanger = (own.flags & KingDangerBit(side)) != 0;
        // Static null move: far above beta with little depth left.
        if (depth < 7 && nonpv && refined - kStaticNullMargin[depth - (improving ? 1 : 0)] >= beta
            && refined <= 7799 && refined >= -7799 && q == 0 && !kingDanger)
            return refined;
        // Null move: give the move away; still above beta means a cut here.
        if (q == 0 && refined >= beta && (!hit || refined >= e) && !(flags & (kAfterNullMove | kNoNullMove))
            && own.historyByte <= 153 && HasPieces(pos, side)) {
            nullTried = true;
            int r;
            if (depth <= 14 && kingDanger) {
                r = 3;
            } else {
                r = (depth >= 5 ? depth / 4 : 0) + 3;
                if (refined - 256 >= beta)
                    r += 2;
                else if (refined - 128 >= beta)
                    r += 1;
            }
            if (depth <= 6 && depth < r && !kingDanger && !(own.flags & 0x30400000)
                && refined - (8 << depth) >= beta)
                return refined;
            MakeNullMove(pos);
            const int nullFlags = (flags & kChildFlagMask) | kAfterNullMove;
            int v;
            if (depth - r > 0) {
                pos.undoTop->depth = uint8_t(depth);
                pos.undoTop->historyByte = 128;
                pos.undoTop->parentMoveNumber = 0;
                v = -SearchNode(pos, ply + 1, depth - r, carry, -beta, 1 - beta, nullFlags, -nodeType);
            } else if (e - 24 < beta) {
                v = e - 24;
                t.pv[ply + 1][0] = 0;
            } else {
                v = -QuiescenceSearch(pos, ply + 1, 0, -beta, 1 - beta, nullFlags, -nodeType);
            }
            UnmakeNullMove(pos);
            if (t.stopFlag)
                return 0;
            if (v >= beta) {
                const int s = v >= 7800 ? beta : v;
                if (depth <= 10 && beta < 7800 && beta > -7800)
                    return s;
                const int w = depth - r > 0
                    ? SearchNode(pos, ply, depth - r, carry, alpha, beta, nullFlags, 1)
                    : QuiescenceSearch(pos, ply, 0, alpha, beta, nullFlags, 1);
                if (t.stopFlag)
                    return 0;
                if (w >= beta)
                    return s;
            } else if (v <= -7800) {
                own.flags |= KingDangerBit(side);
            }
        }
        // Razoring: hopeless at low depth unless the quiescence search finds something.
        if (!nullTried && depth <= 3 && !hash.move) {
            const int margin = kRazorMargin[depth];
            const int other = side ^ 1;
            const uint64_t seventh = side == kWhite ? 0x00ff000000000000ULL : 0x000000000000ff00ULL;
            if (margin + pos.threatTotal[other] + e <= alpha && !(own.flags & KingDangerBit(other))
                && !(previous.flags & 0x30000000) && !(pos.bitboards[side][kPawn] & seventh)) {
                const int v
                    = QuiescenceSearch(pos, ply, 0, alpha - margin - 1, alpha - margin, flags, nodeType);
                if (t.stopFlag)
                    return 0;
                if (v < alpha - margin)
                    return v;
            }
        }
    }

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
    int n = 0;
    int legal = int(end - list);
    // Loop depth: without a hash move a principal-variation node searches shallower.
    int D = depth;
    if (nodeType == 0 && !hash.move && depth >= 4)
        D = depth - 2;
    else if (nodeType == -1 && !hash.move && D >= 8)
        D -= 1;
    const bool mayPrune = D <= 7 && (pos.signature[side] & 0xff) != 0;
    bool tacticalHashMove = false;
    // Singular test: is the hash move clearly better than every alternative?
    bool singularCandidate = hash.move && depth >= (nonpv ? 4 : 6) && legal >= 2 && hit
        && (hash.flags & tt::LowerBound) && hash.depth >= depth - 3 && hash.score >= -7799
        && hash.score < 7800;
    bool singularMode = false, singularDone = false;
    int savedD = 0, savedLegal = 0, sb = 0;
moveLoop:
    for (ScoredMove *cur = list; cur < end; ++cur) {
        PickBest(cur, end);
        const MoveCode move = cur->move;
        const int hb = HistoryClass(pos, move);
        if (mayPrune && best >= -7799 && n > 0 && (move & kMoveSquaresMask) != hash.move) {
            const int from = MoveFrom(move), to = MoveTo(move);
            const int kind = pos.board[from];
            const bool capture = (move & kMoveCapture) || (move & kMoveKindMask) == kMovePromoteQueen;
            const int forward = side == kWhite ? 8 : -8;
            const int relRank = side == kWhite ? RankOf(to) : 7 - RankOf(to);
            const bool advancedPush = kind == kPawn && !capture && relRank >= 5 && to + forward >= 0
                && to + forward < 64 && pos.board[to + forward] != kPawn;
            const bool tactical = capture || advancedPush || GivesCheck(pos, move) != 0;
            bool prune = false;
            if (tactical) {
                prune = D <= 5 && cur->score <= -30001 && cur->score + 30000 < -16 * D * D;
            } else {
                prune = n >= kLateMoveCount[improving ? 1 : 0][D];
                const int moveIndex = to + 64 * (kind - 1) + 384 * side;
                if (!prune && hb <= 143)
                    prune = t.maxGain[moveIndex] + e + kFutilityKindBonus[(move >> 12) & 7]
                            + kFutilityMargin[D - 1]
                        <= alpha;
                if (!prune && D <= 5)
                    prune = hb < 136 - 8 * D || (cur->score <= -30001 && cur->score + 30000 < -16 * D * D);
            }
            if (prune) {
                cur->score = int16_t(0x8002);
                continue;
            }
        }
        if (!MakeMove(pos, move)) {
            UnmakeMove(pos);
            --legal;
            cur->score = int16_t(0x8000);
            continue;
        }
        UndoRecord &child = *pos.undoTop;
        child.depth = uint8_t(D > 255 ? 255 : D);
        child.historyByte = uint8_t(n == 0 ? 255 : (hb > 254 ? 254 : hb));
        child.parentMoveNumber = uint8_t(n > 255 ? 255 : n);
        if (cur->score >= 32600)
            child.flags |= kUndoHashMove;
        if (cur->score == 0x7fff) {
            child.flags |= kUndoForcedMove | kUndoHashMove;
            singularCandidate = false;
        }
        if (n == 0 && inCheck && !singularMode && (legal == 1 || (hit && (hash.flags & tt::SingleReply)))) {
            child.flags |= kUndoForcedMove;
            singularCandidate = false;
        }
        int v;
        bool rewardLate = false;
        if (IsRepetition(pos, g_rootPly)) {
            v = DrawScore(pos);
            t.pv[ply + 1][0] = 0;
        } else {
            const int childType = n == 0 ? -nodeType : -(nodeType | 1);
            int childCarry = carry;
            const int ext = ClassifyMove(pos, alpha, childCarry, childType);
            if (n == 0 && ext == 0 && singularCandidate && !singularDone && (child.flags & kUndoHashMove)) {
                // Search the alternatives at half depth against a bound below the hash score.
                singularMode = singularDone = true;
                savedD = D;
                savedLegal = legal;
                --legal;
                sb = hash.score - (3 * D) / 2;
                alpha = sb - 1;
                beta = sb;
                D /= 2;
                UnmakeMove(pos);
                continue;
            }
            const int w = D - 1 + ext;
            child.depth = uint8_t(D + ext > 255 ? 255 : D + ext);
            const int childFlags = flags & kChildFlagMask;
            if (w <= 0) {
                if (n == 0) {
                    v = -QuiescenceSearch(pos, ply + 1, 0, -beta, -alpha, childFlags, childType);
                } else {
                    v = -QuiescenceSearch(pos, ply + 1, 0, -alpha - 1, -alpha, childFlags, childType);
                    if (v > alpha && v < beta && !t.stopFlag)
                        v = -QuiescenceSearch(pos, ply + 1, 0, -beta, -alpha, childFlags, 0);
                }
            } else if (n == 0) {
                tacticalHashMove = !IsQuiet(move) && (move & kMoveSquaresMask) == hash.move;
                v = -SearchNode(pos, ply + 1, w, childCarry, -beta, -alpha, childFlags, childType);
            } else {
                bool reducedFailed = false;
                v = alpha + 1;
                int red = (w >= 2 && n >= 2 && best >= -7799) ? LateMoveReduction(D, n) : 0;
                const bool quietForReduction
                    = (move & kMoveCapture) == 0 && (move & kMoveKindMask) != kMovePromoteQueen;
                if (red && quietForReduction) {
                    if (!nonpv)
                        red -= 2;
                    if (nodeType == -1)
                        red += 2;
                    else if (hb < 128 && g_moveGain <= 0)
                        red += 2;
                    if (g_moveGain > 0 && g_moveGain + e > alpha)
                        red -= 2;
                    if (hb >= 129 && own.historyByte < 128)
                        red -= 2;
                    if (tacticalHashMove)
                        red += 2;
                    red = red - ((((hb & 0xf0) + 16) >> 5) & ~1) + 4;
                    if (red < 2)
                        red = 0;
                } else if (red) {
                    red = nonpv || ((child.flags & 0x30) == 0 && g_moveGain < 0) ? 2 : 0;
                }
                if (red >= 2) {
                    const int x = childCarry + 2 * w - (red - 2);
                    const int rd = x <= 0 ? 1 : ((x >> 1) > 2 ? (x >> 1) : 2) - 1;
                    const int rc = x <= 0 ? childCarry : (x & 1);
                    child.flags |= kUndoReduced;
                    v = -SearchNode(pos, ply + 1, rd, rc, -alpha - 1, -alpha, childFlags, -1);
                    child.flags &= ~kUndoReduced;
                    if (v > alpha)
                        child.flags |= kUndoHashMove;
                    reducedFailed = v <= alpha;
                }
                if (!reducedFailed && !t.stopFlag) {
                    v = -SearchNode(pos, ply + 1, w, childCarry, -alpha - 1, -alpha, childFlags, childType);
                    // A late move that held up against its reduced search and again at full depth.
                    rewardLate = red >= 2 && v > alpha && IsQuiet(move);
                }
                if (nodeType == 0 && v > alpha && v < beta && !t.stopFlag) {
                    child.flags = (child.flags & ~0x20030u) | 0x20020u;
                    v = -SearchNode(pos, ply + 1, w, childCarry, -beta, -alpha, childFlags, 0);
                }
            }
        }
        UnmakeMove(pos);
        if (t.stopFlag)
            return 0;
        if (rewardLate)
            RewardQuietMove(pos, own, 0, D - 1, 0, move);
        if (v > best) {
            best = v;
            if (v > alpha && !singularMode) {
                alpha = v;
                bestMove = move;
                CopyLine(ply, move);
            }
        }
        ++n;
        if (best >= beta)
            break;
    }
    if (singularMode) {
        singularMode = false;
        if (best < sb) {
            list[0].score = 0x7fff; // the hash move, searched first again as singular
        } else if (sb >= beta0) {
            return sb; // several moves refute
        } else {
            D = hash.score >= beta0 ? savedD - 1 : savedD;
        }
        legal = savedLegal;
        alpha = alpha0;
        beta = beta0;
        best = -8192;
        bestMove = 0;
        n = 0;
        t.pv[ply][0] = 0;
        goto moveLoop;
    }
    if (best == -8192) {
        // Every pseudo-legal move was illegal.
        return inCheck ? ply - kMate : DrawScore(pos);
    }
    if (best >= beta0 && bestMove) {
        if (own.parentMoveNumber == 0 && ply >= 3 && IsQuiet(own.move) && own.move != kNullMove)
            PenalizeRefutedMove(pos, D, own);
        if (IsQuiet(bestMove))
            UpdateQuietHistories(pos, ply, D, bestMove, list, n - 1, n);
    } else if (best > alpha0 && bestMove && IsQuiet(bestMove)) {
        RewardQuietMove(pos, own, ply, D, 0, bestMove);
    }
    uint32_t bound = best >= beta0 ? tt::LowerBound : best > alpha0 ? tt::ExactBound : tt::UpperBound;
    if (!nonpv)
        bound |= tt::PvNode;
    if (inCheck && bestMove && legal == 1)
        bound |= tt::SingleReply;
    StoreHash(pos, bound, best, D, ply, best > alpha0 ? bestMove : 0);
    return best;
}

} // namespace engine
