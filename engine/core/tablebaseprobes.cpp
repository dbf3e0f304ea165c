// See tablebaseprobes.h.
#include "tablebaseprobes.h"

#include "eval.h"
#include "searchsupport.h"
#include "threads.h"
#include "tt.h"

#include <bit>

namespace engine {

using namespace detail;

TablebaseProbes Tablebases = {};

int PiecesBesideKings(const SearchPosition &pos)
{
    // Each side's king holds a slot, hence the 2: rook and pawn against rook gives 3 + 2 - 2 = 3.
    return std::popcount(pos.slotsInUse[0]) + std::popcount(pos.slotsInUse[1]) - 2;
}

int TablebaseMaterialTerm(const SearchPosition &pos)
{
    const int side = pos.sideToMove;
    // The shift rounds down, not toward zero: 118 ahead gives 0, 118 behind gives -1, and 1152
    // ahead gives 9.
    return (pos.valueSum[side] - pos.valueSum[side ^ 1]) >> 7;
}

namespace {

bool CaptureOrPromotion(MoveCode move)
{
    return move != kNullMove && (move & (kMoveCapture | 0x2000)) != 0;
}

int StoreDepth(int depth)
{
    // The cap applies before the 5 is added: depth 10 is stored as 15, and the result cannot
    // exceed MaxSearchPly + 5.
    return (depth < MaxSearchPly ? depth : MaxSearchPly) + 5;
}

// The caller must have checked that nalimovInSearch is set. A failed probe leaves the hit counter
// and the node's flags as they were; a successful one replaces the node's old verdict bits with
// the flags the probe returned.
bool NalimovInNode(SearchPosition &pos, ThreadBlock &t, int ply, int *score)
{
    uint32_t flags = 0;
    const bool swindle = t.settings.swindleMode != 0;
    if (!Tablebases.nalimovInSearch(
            pos, ply, swindle, DrawScoreOf(pos, pos.sideToMove), TablebaseMaterialTerm(pos), score, &flags))
        return false;
    ++t.nalimovHits;
    UndoRecord &own = *pos.undoTop;
    own.flags = (own.flags & ~kTablebaseVerdictBits) | flags;
    return true;
}

} // namespace

bool ProbeTablebasesInNode(SearchPosition &pos, ThreadBlock &t, int ply, int depth, int alpha, int beta,
    int *score, TablebaseBounds *bounds)
{
    const SearchSettings &s = t.settings;
    if (s.syzygyPieceLimit == 0 && s.nalimovPieceLimit == 0)
        return false;
    const int m = PiecesBesideKings(pos);
    const UndoRecord &own = *pos.undoTop;
    const bool captureOrPromotion = CaptureOrPromotion(own.move);
    const bool nalimovDepth = depth >= s.nalimovProbeDepth;
    // Below the piece limit any depth will do; at the limit the node also needs syzygyProbeDepth.
    // With a limit of 6, five pieces pass at depth 1, six may not. Syzygy tables hold no castling
    // rights and their win/draw/loss values assume a fresh fifty-move count, hence the tests of
    // castling and reversible.
    const bool syzygyApplies = Tablebases.syzygyInSearch && m > 0 && m <= s.syzygyPieceLimit
        && (m < s.syzygyPieceLimit || depth >= s.syzygyProbeDepth) && pos.reversible == 0
        && ply <= MaxSearchPly && pos.castling == 0;
    if (syzygyApplies) {
        int value = 0;
        uint32_t bound = 0;
        if (!Tablebases.syzygyInSearch(pos, ply, s.syzygy50MoveRule, DrawScoreOf(pos, pos.sideToMove),
                TablebaseMaterialTerm(pos), &value, &bound))
            return false;
        // Counted before the verdict check, so a result discarded there still shows as a hit.
        ++t.syzygyHits;
        // A probe result counts only where the evaluation has already given the node a verdict.
        if (!(own.flags & kVerdictMask))
            return false;
        // Nalimov may replace a far-out score with an exact one; if its probe fails, the Syzygy
        // value and bound stand.
        if (captureOrPromotion && (value >= 7800 || value <= -7800) && s.nalimovPieceLimit != 0
            && nalimovDepth && m <= s.nalimovPieceLimit && Tablebases.nalimovInSearch) {
            int exact = 0;
            if (NalimovInNode(pos, t, ply, &exact)) {
                value = exact;
                bound = tt::ExactBound;
            }
        }
        // With beta 50, a lower bound of 60 decides the node, while one of 40 merely goes into
        // bounds->atLeast.
        const bool decided = bound == tt::ExactBound || (bound == tt::LowerBound && value >= beta)
            || (bound == tt::UpperBound && value <= alpha);
        if (!decided) {
            if (bound == tt::LowerBound)
                bounds->atLeast = value;
            else if (bound == tt::UpperBound)
                bounds->atMost = value;
            return false;
        }
        StoreHash(pos, bound, value, StoreDepth(depth), ply, 0);
        *score = value;
        return true;
    }
    // Piece counts within the Syzygy limit are left to the branch above, even when it did not
    // probe.
    if (Tablebases.nalimovInSearch && m <= s.nalimovPieceLimit && m > s.syzygyPieceLimit && captureOrPromotion
        && nalimovDepth && NalimovInNode(pos, t, ply, score)) {
        StoreHash(pos, tt::ExactBound, *score, StoreDepth(depth), ply, 0);
        return true;
    }
    return false;
}

void SumTablebaseHits()
{
    // The main thread is counted here and skipped in the loop, so it is not added twice. The
    // totals are overwritten at the end, so repeated calls do not accumulate.
    uint32_t nalimov = MainThread ? MainThread->nalimovHits : 0;
    uint32_t syzygy = MainThread ? MainThread->syzygyHits : 0;
    const int inUse = Threads.inUse.load();
    for (int i = 1; i < inUse && i < Threads.created; ++i)
        if (Threads.blocks[i] && Threads.blocks[i] != MainThread) {
            nalimov += Threads.blocks[i]->nalimovHits;
            syzygy += Threads.blocks[i]->syzygyHits;
        }
    Search.nalimovHits = nalimov;
    Search.syzygyHits = syzygy;
}

} // namespace engine
