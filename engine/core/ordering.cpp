// Move ordering; see ordering.h.
#include "ordering.h"

#include "exchange.h"
#include "movegen.h"
#include "searchstate.h"
#include "tables.h"

namespace engine {

namespace {

// Gives 0 to 11 for an occupied square: colour 1 with kind 2 gives 6 + 2 - 1 = 7. An empty square
// has no valid index.
int PieceIndex(const SearchPosition &pos, int square)
{
    return 6 * pos.colour[square] + pos.board[square] - 1;
}

// Adds the slider standing behind `from` on the line from `to` through `from` (it reaches `to` once
// the pawn has gone) to the word of its side.
void AddSliderBehind(const SearchPosition &pos, int from, int to, uint32_t &own, uint32_t &enemy, int side)
{
    const int dir = g_direction[from][to];
    // Directions 0 to 3 are straight and 4 to 7 diagonal. Squares that share no such line have no
    // slider to add.
    if (dir == kNoDirection || dir >= 8)
        return;
    const bool diagonal = dir >= 4;
    // Only the nearest piece on the line can count: whatever it is, it blocks those behind it, so
    // the walk ends there.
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

} // namespace

int HistoryIndexOf(const SearchPosition &pos, MoveCode move)
{
    // Reads the piece from the board, so the move must not have been made yet.
    return PieceIndex(pos, MoveFrom(move)) * 4096 + (move & kMoveSquaresMask);
}

// Looks up both sides' attack words on the target in the exchange table and sets 8 times the entry
// against the value of the piece that moves. With a value of 500, an entry of 40 gives 320 - 500 =
// -180, while an entry of 70 gives 560 and so no loss.
int ExpectedLoss(SearchPosition &pos, int side, MoveCode move, bool promotionAsQueen)
{
    const int from = MoveFrom(move), to = MoveTo(move);
    const int kind = pos.board[from];
    uint32_t enemy = pos.attacks[side ^ 1][to].xray;
    uint32_t own = pos.attacks[side][to].xray;
    const bool pawnPush = kind == kPawn && FileOf(from) == FileOf(to);
    // The mover leaves its own attack behind when it lands on the square, so it must not count as
    // its own defender. A pawn push never attacked its target, so there is nothing to take off.
    if (!pawnPush && (pos.attacks[side][to].direct & pos.squareSlot[from]))
        own -= kCountIncrement[kind];
    int value = g_pieceValue[kind];
    const bool queenPromotion
        = IsPromotion(move) && (promotionAsQueen ? true : MoveKind(move) == kMovePromoteQueen);
    // A pawn that becomes a queen puts a queen at risk, not a pawn.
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
    // With no enemy attacker, not even one through another piece, the table lookup can be skipped.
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
            // The check bonus grows with the kind of piece and shrinks with its file plus rank
            // distance to the king: kind 5 at distance 1 gets 4 * 4 + 44 = 60, kind 2 at distance
            // 3 gets 40.
            int df = FileOf(to) - FileOf(enemyKing), dr = RankOf(to) - RankOf(enemyKing);
            const int g = (df < 0 ? -df : df) + (dr < 0 ? -dr : dr);
            if (m->move & kMoveCheckFlag) {
                const int kind = IsPromotion(m->move) ? 5 : pos.board[from];
                c += 4 * (kind - g) + 44;
            } else if (const int k = GivesCheck(pos, m->move)) {
                // The flag stays in the move, so later users of the list know that it checks.
                m->move |= kMoveCheckFlag;
                c += 4 * (k - g) + 44;
            }
        }
        c += pos.threatValue[from] / 8;
        m->score = ClampToScore(c);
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

// Writes into the shared history table, so each call needs its EndMoveScoring before anything else
// reads or updates those entries.
void BeginMoveScoring(SearchPosition &pos, int side, int flags, int ply, MoveScorer &scorer)
{
    ThreadBlock *thread = static_cast<ThreadBlock *>(BlockOf(&pos)->thread);
    static uint16_t neutral[HistorySize];
    uint16_t *history = thread ? thread->history : neutral;
    if (!thread)
        for (auto &h : neutral)
            h = NeutralHistory;
    scorer.pos = &pos;
    scorer.side = side;
    scorer.flags = flags;
    scorer.history = history;

    // Special moves get special history values for this pass; later writes win.
    const UndoRecord &own = *pos.undoTop;
    const int lastIndex = own.historyIndex;
    int *special = scorer.special;
    uint16_t *saved = scorer.saved;
    for (int i = 0; i < 4; ++i) {
        special[i] = -1;
        saved[i] = 0;
    }
    if (thread && lastIndex != 0) {
        special[0] = thread->counterMoves[lastIndex][1];
        special[1] = thread->counterMoves[lastIndex][0];
    }
    if (ply >= 0 && ply < kKillerPlies) {
        special[2] = pos.secondKillers[ply];
        special[3] = pos.firstKillers[ply];
    }
    // All four exceed 32255, so BlendedHistory returns them unblended, above its cap of 32128. The
    // order is first killer, counter move 0, second killer, counter move 1.
    static const uint16_t values[4] = {0x7e00, 0x7f00, 0x7e80, 0x7f80};
    for (int i = 0; i < 4; ++i) {
        // Index 0 counts as no move, like -1.
        if (special[i] <= 0) {
            special[i] = -1;
            continue;
        }
        // If two slots hold the same move, the later one saves the earlier one's special value,
        // not the real history.
        saved[i] = history[special[i]];
        history[special[i]] = values[i];
    }

    // Continuation rows of the moves 1, 2 and 4 plies back; a missing one reads a neutral row.
    for (auto &row : scorer.rows)
        row = kNeutralRow.value;
    if (thread) {
        const UndoRecord *r = pos.undoTop;
        // The top record is the last move made, so offsets 0, 1 and 3 are 1, 2 and 4 plies back.
        const int back[3] = {0, 1, 3};
        for (int i = 0; i < 3; ++i) {
            const UndoRecord *u = r - back[i];
            const PositionBlock *block = BlockOf(&pos);
            // Near the start of the stack there is no such record, and the row stays neutral.
            if (u < block->undoStack)
                continue;
            if (u->historyIndex != 0)
                scorer.rows[i] = thread->continuation[u->historyIndex];
        }
    }
}

void ScoreMoves(const MoveScorer &scorer, ScoredMove *first, ScoredMove *end)
{
    // The generator's score is an input and is overwritten, so a list may be scored only once.
    for (ScoredMove *m = first; m != end; ++m)
        m->score = MoveOrderingScore(scorer, m->move, m->score);
}

void EndMoveScoring(MoveScorer &scorer)
{
    // Runs backwards so that, for a move held in two slots, the first slot's saved value, the real
    // history, is written last.
    for (int i = 3; i >= 0; --i)
        if (scorer.special[i] >= 0)
            scorer.history[scorer.special[i]] = scorer.saved[i];
}

void ScoreQuietMoves(SearchPosition &pos, int side, int flags, int ply, ScoredMove *first, ScoredMove *end)
{
    MoveScorer scorer;
    BeginMoveScoring(pos, side, flags, ply, scorer);
    ScoreMoves(scorer, first, end);
    EndMoveScoring(scorer);
}

// Out of check, a move's ordering score also counts the threat against the piece that moves: a
// threatened piece steps away first.
constexpr int kNodeOrdering = kOrderUnderpromotions | kOrderThreatValue;

ScoredMove *GenerateOrderedMoves(SearchPosition &pos, int ply, bool inCheck, ScoredMove *list)
{
    if (!inCheck)
        return GenerateOrderedQuietMoves(pos, ply, GenerateOrderedCaptures(pos, list));
    MoveScorer scorer;
    BeginMoveScoring(pos, pos.sideToMove, 0, ply, scorer);
    int out = 0;
    ScoredMove *end = GenerateEvasions(pos, pos.sideToMove, kOrderUnderpromotions, &out, list);
    ScoreMoves(scorer, list, end);
    EndMoveScoring(scorer);
    return end;
}

ScoredMove *GenerateOrderedCaptures(SearchPosition &pos, ScoredMove *list)
{
    const int side = pos.sideToMove;
    ScoredMove *end = GenerateCaptures(pos, side, kOrderUnderpromotions, list);
    // Tactical scores read no history, so no MoveScorer is needed here.
    for (ScoredMove *m = list; m != end; ++m)
        m->score = TacticalOrderingScore(pos, side, kNodeOrdering, m->move, m->score);
    return end;
}

ScoredMove *GenerateOrderedQuietMoves(SearchPosition &pos, int ply, ScoredMove *end)
{
    MoveScorer scorer;
    // The special values must be in place before generation, because the generator scores each
    // quiet move as it appends it.
    BeginMoveScoring(pos, pos.sideToMove, kNodeOrdering, ply, scorer);
    end = GenerateScoredQuietMoves(pos, pos.sideToMove, kOrderUnderpromotions, end, scorer);
    EndMoveScoring(scorer);
    return end;
}

} // namespace engine
