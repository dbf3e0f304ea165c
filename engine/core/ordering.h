// Move ordering: exchange estimates from the attack words, capture scores with check bonuses, and
// the full ordering of the main search (killers and counter moves, histories, losing captures last).
#pragma once

#include "exchange.h"
#include "position.h"
#include "tables.h"

namespace engine {

// Ordering flags (generator flags).
constexpr int kOrderUnderpromotions = 1;
constexpr int kOrderThreatValue = 2;
constexpr int kOrderChecks = 0x20;

// Expected loss (<= 0) of moving to the move's square, from the exchange table.
int ExpectedLoss(SearchPosition &pos, int side, MoveCode move, bool promotionAsQueen);
int ExchangeLoss(SearchPosition &pos, int side, MoveCode move);

void ScoreCaptures(SearchPosition &pos, int side, int flags, ScoredMove *first, ScoredMove *end);
// Uses the history tables of the thread that owns the position's block.
void ScoreQuietMoves(SearchPosition &pos, int side, int flags, int ply, ScoredMove *first, ScoredMove *end);

// The ordering of one node's moves as ScoreQuietMoves gives it, in steps: between Begin and End the
// node's killers and counter moves hold their special values in the history table.
struct MoveScorer
{
    SearchPosition *pos;
    int side;
    int flags;
    uint16_t *history;
    const uint16_t *rows[3]; // continuation rows of the moves 1, 2 and 4 plies back
    int special[4];
    uint16_t saved[4];
};
void BeginMoveScoring(SearchPosition &pos, int side, int flags, int ply, MoveScorer &scorer);
void ScoreMoves(const MoveScorer &scorer, ScoredMove *first, ScoredMove *end);
void EndMoveScoring(MoveScorer &scorer);
// Moves of the side to move scored for the main search: evasions in check (as ScoreQuietMoves with
// flags 0 scores them), else captures then quiet moves (as with kOrderThreatValue), the quiet moves
// scored as they are generated.
ScoredMove *GenerateOrderedMoves(SearchPosition &pos, int ply, bool inCheck, ScoredMove *list);
// The two parts of GenerateOrderedMoves out of check: the captures and promotions that capture, then
// the quiet moves after them. Apart, they order as one only while no history changes in between.
ScoredMove *GenerateOrderedCaptures(SearchPosition &pos, ScoredMove *list);
ScoredMove *GenerateOrderedQuietMoves(SearchPosition &pos, int ply, ScoredMove *end);

// ExpectedLoss of a move by a piece other than a pawn (no push, no promotion, no slider behind).
inline int PieceMoveLoss(AttackEntry ownEntry, uint32_t enemy, uint32_t fromSlot, int kind)
{
    const uint32_t own = ownEntry.xray - ((ownEntry.direct & fromSlot) ? kCountIncrement[kind] : 0);
    const int value = g_pieceValue[kind];
    const int e = g_exchangeTable[ExchangeClass(enemy)][ExchangeClass(own)];
    return 8 * e < value ? 8 * e - value : 0;
}

// History blended with the three continuation values; the special values above 32255 stand alone.
inline int BlendedHistory(int h, int c0, int c1, int c2)
{
    if (h > 32255)
        return h;
    // Four 16-bit values: the sum is never negative.
    const unsigned sum = unsigned(h) + c0 + c1 + c2;
    return sum > 129023 ? 32128 : int(sum / 4);
}

inline int16_t ClampToScore(int v)
{
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// Expected loss of a move of the side to move by its piece of `kind` onto a square the enemy
// attacks (`enemy`, its attack word there). A piece other than a pawn moves plainly: its loss comes
// straight from the words.
inline int MoveLoss(SearchPosition &pos, int side, MoveCode move, int kind, uint32_t enemy)
{
    const int to = MoveTo(move);
    return kind == kPawn ? ExpectedLoss(pos, side, move, true)
                         : PieceMoveLoss(pos.attacks[side][to], enemy, pos.squareSlot[MoveFrom(move)], kind);
}

// Ordering score of a tactical move (capture or promotion) of the side to move whose generator gave
// it `score`: its gain, lowered when the move loses material. It reads no history.
inline int16_t TacticalOrderingScore(SearchPosition &pos, int side, int flags, MoveCode move, int score)
{
    const int from = MoveFrom(move), to = MoveTo(move);
    const int kind = pos.board[from];
    int c = score;
    const uint32_t enemy = pos.attacks[side ^ 1][to].xray;
    if (enemy != 0) {
        const int loss = MoveLoss(pos, side, move, kind, enemy);
        if (loss < 0)
            c += loss;
    }
    const int s = c + ((flags & kOrderThreatValue) ? pos.threatValue[from] : 0);
    return ClampToScore(s >= 0 ? s + 30003 : s - 30000);
}

// Ordering score of a move of the side to move whose generator gave it `score`: tactical moves by
// their gain, quiet moves by their history; either lowered when the move loses material.
inline int16_t MoveOrderingScore(const MoveScorer &scorer, MoveCode move, int score)
{
    SearchPosition &pos = *scorer.pos;
    const int side = scorer.side;
    if (move & (kMoveCapture | 0x2000))
        return TacticalOrderingScore(pos, side, scorer.flags, move, score);
    const int from = MoveFrom(move), to = MoveTo(move);
    const int kind = pos.board[from];
    // The move is one of the side's own: its piece index is 6 * side + kind - 1.
    const int target = to + 64 * (kind - 1) + 384 * side;
    int h = BlendedHistory(scorer.history[(6 * side + kind - 1) * 4096 + (move & kMoveSquaresMask)],
        scorer.rows[0][target], scorer.rows[1][target], scorer.rows[2][target]);
    int c = score;
    const uint32_t enemy = pos.attacks[side ^ 1][to].xray;
    if (enemy != 0 && h <= 16000) {
        const int loss = MoveLoss(pos, side, move, kind, enemy);
        if (loss < 0) {
            h /= 128;
            c += loss;
        }
    }
    const int threat = (scorer.flags & kOrderThreatValue) ? pos.threatValue[from] : 0;
    return ClampToScore(h + c + threat - 30000);
}

// Appends the plain moves of the piece of `kind` on `from` (not a pawn) to `targets`, scored as
// ScoreMoves scores them: the piece's history and continuation entries are found once for all.
inline ScoredMove *PushScoredPieceMoves(
    const MoveScorer &scorer, int from, int kind, uint64_t targets, ScoredMove *end)
{
    const SearchPosition &pos = *scorer.pos;
    const int side = scorer.side;
    const uint16_t *history = scorer.history + (6 * side + kind - 1) * 4096 + (from << 6);
    const int target = 64 * (kind - 1) + 384 * side;
    const uint16_t *row0 = scorer.rows[0] + target, *row1 = scorer.rows[1] + target, *row2 = scorer.rows[2] + target;
    const AttackEntry *own = pos.attacks[side], *enemy = pos.attacks[side ^ 1];
    const uint32_t fromSlot = pos.squareSlot[from];
    const int threat = (scorer.flags & kOrderThreatValue) ? pos.threatValue[from] : 0;
    for (; targets; targets &= targets - 1) {
        const int to = LowestSquare(targets);
        int h = BlendedHistory(history[to], row0[to], row1[to], row2[to]);
        int c = 0;
        const uint32_t attackers = enemy[to].xray;
        if (attackers != 0 && h <= 16000) {
            const int loss = PieceMoveLoss(own[to], attackers, fromSlot, kind);
            if (loss < 0) {
                h /= 128;
                c = loss;
            }
        }
        end->move = MakeMoveCode(from, to, kMoveQuiet);
        end->score = ClampToScore(h + c + threat - 30000);
        ++end;
    }
    return end;
}

// History-table index of a move of the piece on its from-square (piece index x 4096 + from-to).
int HistoryIndexOf(const SearchPosition &pos, MoveCode move);

} // namespace engine
