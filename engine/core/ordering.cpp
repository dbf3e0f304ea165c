// Move ordering; see ordering.h.
#include "ordering.h"

#include "exchange.h"
#include "movegen.h"
#include "searchstate.h"
#include "tables.h"

namespace engine {

namespace {

int PieceIndex(const SearchPosition &pos, int square)
{
    return 6 * pos.colour[square] + pos.board[square] - 1;
}

// Adds the slider standing behind `from` on the line from `to` through `from` (it reaches `to` once
// the pawn has gone) to the word of its side.
void AddSliderBehind(const SearchPosition &pos, int from, int to, uint32_t &own, uint32_t &enemy, int side)
{
    const int dir = g_direction[from][to];
    if (dir == kNoDirection || dir >= 8)
        return;
    const bool diagonal = dir >= 4;
    for (int sq = g_step[dir][from]; sq != kNoSquare; sq = g_step[dir][sq]) {
        const int kind = pos.board[sq];
        if (kind == kEmpty)
            continue;
        const bool fits = kind == kQueen || (diagonal ? kind == kBishop : kind == kRook);
        if (fits) {
            if (pos.colour[sq] == side)
                own += kCountIncrement[kind];
            else
                enemy += kCountIncrement[kind];
        }
        return;
    }
}

// ExpectedLoss of a move by a piece other than a pawn (no push, no promotion, no slider behind).
inline int PieceMoveLoss(AttackEntry ownEntry, uint32_t enemy, uint32_t fromSlot, int kind)
{
    const uint32_t own = ownEntry.xray - ((ownEntry.direct & fromSlot) ? kCountIncrement[kind] : 0);
    const int value = g_pieceValue[kind];
    const int e = g_exchangeTable[ExchangeClass(enemy)][ExchangeClass(own)];
    return 8 * e < value ? 8 * e - value : 0;
}

int16_t Clamp16(int v)
{
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

} // namespace

int HistoryIndexOf(const SearchPosition &pos, MoveCode move)
{
    return PieceIndex(pos, MoveFrom(move)) * 4096 + (move & kMoveSquaresMask);
}

int ExpectedLoss(SearchPosition &pos, int side, MoveCode move, bool promotionAsQueen)
{
    const int from = MoveFrom(move), to = MoveTo(move);
    const int kind = pos.board[from];
    uint32_t enemy = pos.attacks[side ^ 1][to].xray;
    uint32_t own = pos.attacks[side][to].xray;
    const bool pawnPush = kind == kPawn && FileOf(from) == FileOf(to);
    if (!pawnPush && (pos.attacks[side][to].direct & pos.squareSlot[from]))
        own -= kCountIncrement[kind];
    int value = g_pieceValue[kind];
    const bool queenPromotion
        = IsPromotion(move) && (promotionAsQueen ? true : MoveKind(move) == kMovePromoteQueen);
    if (kind == kPawn) {
        if (IsPromotion(move) && queenPromotion)
            value = g_pieceValue[kQueen];
        if (!IsPromotion(move) || queenPromotion)
            AddSliderBehind(pos, from, to, own, enemy, side);
    }
    const int e = g_exchangeTable[ExchangeClass(enemy)][ExchangeClass(own)];
    return 8 * e < value ? 8 * e - value : 0;
}

int ExchangeLoss(SearchPosition &pos, int side, MoveCode move)
{
    if (pos.attacks[side ^ 1][MoveTo(move)].xray == 0)
        return 0;
    return ExpectedLoss(pos, side, move, false);
}

void ScoreCaptures(SearchPosition &pos, int side, int flags, ScoredMove *first, ScoredMove *end)
{
    const int enemyKing = KingSquare(pos, side ^ 1);
    for (ScoredMove *m = first; m != end; ++m) {
        int c = m->score;
        const int from = MoveFrom(m->move), to = MoveTo(m->move);
        if (pos.attacks[side ^ 1][to].direct != 0)
            c += ExpectedLoss(pos, side, m->move, true);
        if (flags & kOrderChecks) {
            int df = FileOf(to) - FileOf(enemyKing), dr = RankOf(to) - RankOf(enemyKing);
            const int g = (df < 0 ? -df : df) + (dr < 0 ? -dr : dr);
            if (m->move & kMoveCheckFlag) {
                const int kind = IsPromotion(m->move) ? 5 : pos.board[from];
                c += 4 * (kind - g) + 44;
            } else if (const int k = GivesCheck(pos, m->move)) {
                m->move |= kMoveCheckFlag;
                c += 4 * (k - g) + 44;
            }
        }
        c += pos.threatValue[from] / 8;
        m->score = Clamp16(c);
    }
}

namespace {

struct NeutralRow
{
    uint16_t value[PieceTargetCount];
    NeutralRow()
    {
        for (auto &v : value)
            v = NeutralHistory;
    }
};
const NeutralRow kNeutralRow;

} // namespace

void ScoreQuietMoves(SearchPosition &pos, int side, int flags, int ply, ScoredMove *first, ScoredMove *end)
{
    ThreadBlock *thread = static_cast<ThreadBlock *>(BlockOf(&pos)->thread);
    static uint16_t neutral[HistorySize];
    uint16_t *history = thread ? thread->history : neutral;
    if (!thread)
        for (auto &h : neutral)
            h = NeutralHistory;

    // Special moves get special history values for this pass; later writes win.
    const UndoRecord &own = *pos.undoTop;
    const int lastIndex = own.historyIndex;
    int special[4] = {-1, -1, -1, -1};
    uint16_t saved[4] = {0, 0, 0, 0};
    if (thread && lastIndex != 0) {
        special[0] = thread->counterMoves[lastIndex][1];
        special[1] = thread->counterMoves[lastIndex][0];
    }
    if (ply >= 0 && ply < kKillerPlies) {
        special[2] = pos.secondKillers[ply];
        special[3] = pos.firstKillers[ply];
    }
    static const uint16_t values[4] = {0x7e00, 0x7f00, 0x7e80, 0x7f80};
    for (int i = 0; i < 4; ++i) {
        if (special[i] <= 0) {
            special[i] = -1;
            continue;
        }
        saved[i] = history[special[i]];
        history[special[i]] = values[i];
    }

    // Continuation rows of the moves 1, 2 and 4 plies back; a missing one reads a neutral row.
    const uint16_t *rows[3] = {kNeutralRow.value, kNeutralRow.value, kNeutralRow.value};
    if (thread) {
        const UndoRecord *r = pos.undoTop;
        const int back[3] = {0, 1, 3};
        for (int i = 0; i < 3; ++i) {
            const UndoRecord *u = r - back[i];
            const PositionBlock *block = BlockOf(&pos);
            if (u < block->undoStack)
                continue;
            if (u->historyIndex != 0)
                rows[i] = thread->continuation[u->historyIndex];
        }
    }

    // Every move in the list is one of the side's own: its piece index is 6 * side + kind - 1.
    for (ScoredMove *m = first; m != end; ++m) {
        const MoveCode move = m->move;
        const int from = MoveFrom(move), to = MoveTo(move);
        const int kind = pos.board[from];
        int h = history[(6 * side + kind - 1) * 4096 + (move & kMoveSquaresMask)];
        if (h <= 32255) {
            const int target = to + 64 * (kind - 1) + 384 * side;
            // Four 16-bit values: the sum is never negative.
            const unsigned sum = unsigned(h) + rows[0][target] + rows[1][target] + rows[2][target];
            h = sum > 129023 ? 32128 : int(sum / 4);
        }
        int c = m->score;
        const bool tactical = (move & (kMoveCapture | 0x2000)) != 0;
        const uint32_t enemy = pos.attacks[side ^ 1][to].xray;
        if (enemy != 0 && (tactical || h <= 16000)) {
            // A piece other than a pawn moves plainly: its expected loss straight from the words.
            const int loss = kind == kPawn ? ExpectedLoss(pos, side, move, true)
                                           : PieceMoveLoss(pos.attacks[side][to], enemy, pos.squareSlot[from], kind);
            if (loss < 0) {
                h /= 128;
                c += loss;
            }
        }
        const int threat = (flags & kOrderThreatValue) ? pos.threatValue[from] : 0;
        if (tactical) {
            const int s = c + threat;
            m->score = Clamp16(s >= 0 ? s + 30003 : s - 30000);
        } else {
            m->score = Clamp16(h + c + threat - 30000);
        }
    }

    for (int i = 3; i >= 0; --i)
        if (special[i] >= 0)
            history[special[i]] = saved[i];
}

} // namespace engine
