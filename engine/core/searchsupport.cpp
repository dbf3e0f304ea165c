// Search support: the reduction table, polling, principal variations, history rewards and
// penalties, repetition tests, the threat-connection test and hash access of the searches.
#include "searchsupport.h"

#include "eval.h"
#include "keys.h"
#include "makemove.h"
#include "matethreat.h"
#include "movegen.h"
#include "ordering.h"
#include "rootsearch.h"
#include "nodesearch.h"
#include "searchio.h"
#include "searchpause.h"
#include "searchstate.h"
#include "state.h"
#include "tables.h"
#include "timemanager.h"
#include "tt.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE4_1__)
#include <immintrin.h>
#endif

namespace engine {

int g_rootPly = 1;

namespace detail {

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

// Main-thread polling of the clock and the input; a helper only holds here during a pause.
void Poll()
{
    if (CurrentSearchThread) {
        HoldIfPaused(CurrentSearchThread->index);
        return;
    }
    if (--Search.pollCounter > 0)
        return;
    timeman::CheckTimeAndInput(0);
    StartProgressOutput();
    Search.pollCounter = timeman::Time.checkInterval > 0 ? timeman::Time.checkInterval : 8192;
}

ScoredMove *PickBest(ScoredMove *cur, ScoredMove *end)
{
    // Read as one 32-bit word, a move's score is the signed high half. With the move code in the
    // low half replaced by 65535 less the move's place in the list, the largest word carries the
    // best score and, of the moves with that score, the first: the pick of a plain scan, found in
    // one pass of vector maxima.
    static_assert(std::endian::native == std::endian::little && sizeof(ScoredMove) == 4
        && offsetof(ScoredMove, move) == 0 && offsetof(ScoredMove, score) == 2);
    static_assert(kMovesPerPly <= 65536);
    const int n = int(end - cur);
    int32_t top = INT32_MIN;
    int i = 0;
#if defined(__SSE4_1__)
    if (n >= 4) {
        // Each word's low half taken from a place vector by a 16-bit blend; eight words a step in
        // two vectors that share one place vector, so that the keys of the second stand four
        // places too high until they are lowered once at the end. The last few words are taken as
        // the last four of the list, which may repeat words already seen (a repeated key does not
        // change the maximum).
        __m128i place = _mm_setr_epi32(0xffff, 0xfffe, 0xfffd, 0xfffc);
        // Below every key (a key's low half is at least 65535 less the list's length).
        const __m128i none = _mm_set1_epi32(INT32_MIN + 4);
        __m128i best0 = none, best1 = none;
        const auto words = [cur](int at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(cur + at));
        };
        for (; i + 8 <= n; i += 8) {
            best0 = _mm_max_epi32(best0, _mm_blend_epi16(place, words(i), 0xaa));
            best1 = _mm_max_epi32(best1, _mm_blend_epi16(place, words(i + 4), 0xaa));
            place = _mm_sub_epi32(place, _mm_set1_epi32(8));
        }
        if (i + 4 <= n) {
            best0 = _mm_max_epi32(best0, _mm_blend_epi16(place, words(i), 0xaa));
            i += 4;
        }
        if (i < n) {
            const int last = n - 4;
            const __m128i lastPlace = _mm_sub_epi32(_mm_set1_epi32(0xffff - last), _mm_setr_epi32(0, 1, 2, 3));
            best0 = _mm_max_epi32(best0, _mm_blend_epi16(lastPlace, words(last), 0xaa));
            i = n;
        }
        __m128i best = _mm_max_epi32(best0, _mm_sub_epi32(best1, _mm_set1_epi32(4)));
        best = _mm_max_epi32(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(1, 0, 3, 2)));
        best = _mm_max_epi32(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(2, 3, 0, 1)));
        top = _mm_cvtsi128_si32(best);
    }
#endif
    for (; i < n; ++i) {
        int32_t word;
        std::memcpy(&word, cur + i, sizeof word);
        const int32_t key = int32_t(uint32_t(word) & 0xffff0000u) | (0xffff - i);
        top = key > top ? key : top;
    }
    ScoredMove *best = cur + (0xffff - (top & 0xffff));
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

HistoryRows ContinuationRows(const SearchPosition &pos)
{
    const ThreadBlock &t = Thread();
    const PositionBlock *block = BlockOf(const_cast<SearchPosition *>(&pos));
    const int back[3] = {0, 1, 3};
    HistoryRows rows;
    rows.history = t.history;
    for (int i = 0; i < 3; ++i) {
        const UndoRecord *u = pos.undoTop - back[i];
        rows.continuation[i] = t.continuation[u >= block->undoStack ? u->historyIndex : 0];
    }
    return rows;
}

int HistoryClass(const SearchPosition &pos, MoveCode move)
{
    return HistoryClass(pos, move, ContinuationRows(pos));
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
            rows[n++] = Thread().continuation[u->historyIndex];
    }
    return n;
}

void UpdateQuietHistories(SearchPosition &pos, int ply, int depth, MoveCode best, int searched,
    const ScoredMove *tried, const ScoredMove *triedEnd)
{
    ThreadBlock &t = Thread();
    RewardQuietMove(pos, *pos.undoTop, ply, depth, Log2Class(searched), best);
    if (searched < 2)
        return;
    uint16_t *rows[4];
    const int n = ContinuationRows(pos, pos.undoTop, rows);
    const int malus = HistoryAmount(depth, 0);
    // Pruned entries score 0x8002 and illegal ones 0x8000, both below -32765.
    for (const ScoredMove *m = tried; m < triedEnd; ++m) {
        if (m->score < -32765 || m->score > depth + 32599 || !IsQuiet(m->move))
            continue;
        HistoryMalus(t.history[HistoryIndexOf(pos, m->move)], malus);
        const int target = PieceTarget(pos, m->move);
        for (int r = 0; r < n; ++r)
            HistoryMalus(rows[r][target], malus);
    }
}

tt::CachedEval CachedOf(const UndoRecord &rec)
{
    tt::CachedEval e {};
    e.present = (rec.flags & kEvalComputed) != 0;
    e.threatBits = uint8_t(rec.flags & kUndoThreatBits);
    e.detail = rec.evalDetail;
    e.staticEval = rec.staticEval;
    return e;
}

// Probes the table and rejects a stored move that is not possible here (a key collision). A hit
// hands the entry's cached evaluation to the node's record, so that the node neither evaluates
// again nor repeats the threat tests whose bits the evaluation left.
bool ProbeHash(SearchPosition &pos, int ply, tt::ProbeResult &r)
{
    if (!tt::Probe(pos.sideToMove, uint32_t(pos.key), uint32_t(pos.key >> 32), ply, r))
        return false;
    if (r.move) {
        MoveCode m = r.move;
        if (!IsPseudoLegalMove(pos, m)) {
            r.move = 0;
            r.flags = 0;
            return false;
        }
        r.move = m;
    }
    if (r.eval.present) {
        UndoRecord &own = *pos.undoTop;
        own.evalDetail = r.eval.detail;
        own.flags |= uint32_t(r.eval.threatBits & kUndoThreatBits) | kEvalComputed;
        own.staticEval = r.eval.staticEval;
    }
    return true;
}

void UpdateMaximumGain(const SearchPosition &pos, ThreadBlock &t, int eval)
{
    const UndoRecord &own = *pos.undoTop;
    const UndoRecord &previous = *(pos.undoTop - 1);
    // Captures, promotions, castling and the null move (castling's kind) gain by other means.
    if (!(own.flags & kEvalComputed) || !(previous.flags & kEvalComputed) || own.historyIndex == 0
        || (own.move & (kMoveCapture | 0x2000)) || (own.move & kMoveKindMask) == kMoveCastle)
        return;
    const int g = -(previous.staticEval + eval);
    int16_t &gain = t.maxGain[own.historyIndex];
    gain = g >= gain ? int16_t(g) : int16_t(gain - 1);
}

MoveCode StoredThreatMove(SearchPosition &pos)
{
    UndoRecord &own = *pos.undoTop;
    if (!(own.flags & kUndoThreatMoveStored) || own.storedMove == 0)
        return 0;
    MoveCode m = own.storedMove;
    if (IsPseudoLegalMove(pos, m))
        return m;
    own.storedMove = 0;
    return 0;
}

void StoreHash(SearchPosition &pos, uint32_t flags, int score, int depth, int ply, MoveCode move)
{
    tt::Store(CachedOf(*pos.undoTop), pos.sideToMove, uint32_t(pos.key), uint32_t(pos.key >> 32), flags,
        score, depth, ply, move & kMoveSquaresMask);
}

} // namespace detail

using namespace detail;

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
    // The root is a position of the game: like the positions before it, it needs a second
    // occurrence; a position reached after it repeats at the first.
    int beforeRoot = 0;
    for (int back = 4; back <= reversible; back += 2) {
        const int ply = int(pos.ply) - back;
        uint64_t key;
        if (ply >= rootPly) {
            // The root and after: the record of the move made from that position holds its key.
            const UndoRecord *u = pos.undoTop - (back - 1);
            if (u < block->undoStack)
                break;
            if (u->key != pos.key)
                continue;
            if (ply > rootPly || ++beforeRoot >= 2)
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

int ThreatConnects(const SearchPosition &pos, const UndoRecord &last, MoveCode threat)
{
    static const uint32_t kLowestCountBit[8]
        = {0, 1u << 26, 1u << 24, 1u << 22, 1u << 20, 1u << 17, 1u << 16, 0};
    const int s = pos.sideToMove, o = s ^ 1;
    const int lf = MoveFrom(last.move), lt = MoveTo(last.move);
    const int tf = MoveFrom(threat), tt = MoveTo(threat);
    const bool lastQuiet = (last.move & kMoveKindMask) == 0;
    const int lastClass = MoveClassOf(last.flags);
    const int mover = pos.board[lt];
    if (lastQuiet && tf == lt && tt == lf)
        return 0;
    if (tt == lf && pos.threatValue[tf] == 0)
        return 1;
    if (tf == lt) {
        if (lastClass == 0 || pos.threatValue[tf] != 0 || pos.board[tt] == mover
            || (pos.attacks[s][lt].direct & kLowestCountBit[mover]))
            return 0;
        const bool slider = mover == kBishop || mover == kRook || mover == kQueen;
        if (!slider || !lastQuiet)
            return 1;
        const int dir = g_direction[lf][tf];
        const int dirThreat = g_direction[tt][tf];
        if (dir != kNoDirection && dirThreat != kNoDirection && dir < 8 && dirThreat < 8
            && (dirThreat == dir || dirThreat == kOppositeDirection[dir]))
            return 0;
        return 1;
    }
    if ((pos.attacks[o][tt].direct & pos.squareSlot[lt]) && pos.threatValue[tf] == 0) {
        if (pos.attacks[s][tt].direct == 0)
            return 1;
        if (lastClass != 0 && pos.threatValue[lt] == 0
            && !(pos.attacks[s][lt].direct & kLowestCountBit[mover]))
            return 1;
        return 0;
    }
    const int kind = pos.board[tf];
    if ((kind == kBishop || kind == kRook || kind == kQueen) && pos.threatValue[tf] == 0
        && (pos.attacks[o][lf].direct & pos.squareSlot[tf])) {
        const int dir = g_direction[lf][tf];
        if (dir != kNoDirection && dir < 8 && g_direction[tt][tf] == dir) {
            const int dl = std::max(std::abs(FileOf(lf) - FileOf(tf)), std::abs(RankOf(lf) - RankOf(tf)));
            const int dt = std::max(std::abs(FileOf(tt) - FileOf(tf)), std::abs(RankOf(tt) - RankOf(tf)));
            if (dt > dl)
                return 1;
        }
    }
    return 0;
}

int CheckMoveRepetition(const SearchPosition &pos, MoveCode move)
{
    const int from = MoveFrom(move), to = MoveTo(move);
    const int kind = pos.board[from], colour = pos.colour[from];
    const uint64_t key = pos.key ^ PieceSquareKey(kind, colour, from) ^ PieceSquareKey(kind, colour, to);
    const int reversible = pos.reversible + 1;
    const PositionBlock *block = BlockOf(const_cast<SearchPosition *>(&pos));
    const int plyAfter = int(pos.ply) + 1;
    // The root counts with the game's positions, as in IsRepetition.
    int history = 0;
    for (int back = 4; back <= reversible; back += 2) {
        const int ply = plyAfter - back;
        if (ply >= g_rootPly) {
            const UndoRecord *u = pos.undoTop - (back - 2);
            if (u < block->undoStack)
                break;
            if (u->key != key)
                continue;
            if (ply > g_rootPly || ++history >= 2)
                return 2;
            continue;
        }
        const int index = g_game.top - (g_rootPly - 1 - ply);
        if (index < 1)
            break;
        const GameHistoryEntry &e = g_game.entries[index];
        if (((uint64_t(e.keyHigh) << 32) | e.keyLow) == key && ++history >= 2)
            return 2;
    }
    return history;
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

} // namespace engine
