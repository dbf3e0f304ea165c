// Weak play; see weakplay.h.
#include "weakplay.h"

#include "rootsearch.h"
#include "searchio.h"
#include "searchstate.h"
#include "state.h"
#include "tables.h"

namespace engine {

namespace {

// How far a piece travels, as a chance of overlooking the move: pawns and knights are easy to miss
// or to see, long moves of line pieces are noticed less often.
int TravelWeight(int kind, int from, int to)
{
    if (kind == kPawn)
        return 1;
    if (kind == kKnight)
        return 81;
    // The square of file plus rank distance: a rook going from a1 to a4 gives 9, a bishop from a1
    // to h8 gives 196. The knight's fixed 81 equals nine squares of travel.
    int df = FileOf(from) - FileOf(to), dr = RankOf(from) - RankOf(to);
    df = df < 0 ? -df : df;
    dr = dr < 0 ? -dr : dr;
    return (df + dr) * (df + dr);
}

// The two bits cover kinds 0x2000 to 0x7000, which are the promotions, captures and en passant;
// quiet moves and castling have neither.
bool CapturesOrPromotes(MoveCode m)
{
    return (m & (kMovePromoteQueen | kMoveCapture)) != 0;
}

bool IsRookEdgeShuffle(int side, int from, int to)
{
    if (side == kWhite)
        return (from == A1 && to == A2) || (from == H1 && to == H2);
    return (from == A8 && to == A7) || (from == H8 && to == H7);
}

} // namespace

// Elo 1000 gives k = 7 and a window of 392; Elo 1199 gives k = 3 and 72, which the floor raises to
// 96.
int WeakPlayDelta(int elo)
{
    const int k = (1350 - elo) / 2 / 25;
    const int d = 8 * k * k;
    return d > 96 ? d : 96;
}

// Expects the best move at index 0. The first pass picks a start index, the second walks from
// there towards the best move and takes the first candidate accepted. The draws follow from seed
// in sequence, so adding or reordering one changes the choice.
bool ChooseWeakMove(SearchPosition &root, int elo, uint32_t seed, int32_t elapsedMs)
{
    if (Root.count < 2)
        return false;
    uint32_t x = seed;
    const int side = root.sideToMove, other = side ^ 1;
    const int otherPhase = int(root.signature[other] & 0xff);
    const int ownPhase = int(root.signature[side] & 0xff);

    int D = 1300 - elo;
    if (otherPhase == 0)
        D /= 2;
    if (D < 0)
        D = 0;
    const int n = D / 50;
    const int c = n < Root.count - 1 ? n : Root.count - 1;
    // A larger W makes slips likelier. Elo 1000 with D = 300 gives 512; passing 2, 4, 8 seconds
    // and so on halves it each time, so 5000 ms leaves 128.
    int W = 64 << ((D / 4) / 25);
    for (int64_t limit = 2000; elapsedMs > limit; limit *= 2)
        W /= 2;
    // Below 4, the later W += W / 4 would add nothing.
    if (W < 4)
        W = 4;

    // The last move of the game and the side's own move before it.
    const GameHistoryEntry *last = g_game.top >= 1 ? &g_game.entries[g_game.top] : nullptr;
    // The mask drops the check flag before the null-move test. Without a real last move L is 255,
    // which no move's target can equal.
    const int L = last && (last->move & 0x7fff) != kNullMove && last->move ? MoveTo(last->move) : kNoSquare;
    const bool lastCaptured = last && (last->kinds & 15) != 0;
    const int own = root.ply >= 3 && g_game.top >= 2 ? MoveTo(g_game.entries[g_game.top - 1].move) : 0;
    const uint32_t pieceOnL = L != kNoSquare ? root.squareSlot[L] : 0;

    // First pass: captures the player would notice at once pull the start of the choice down.
    int s = c;
    for (int j = c; j >= 0; --j) {
        const MoveCode m = Root.moves[j].line[0];
        if (!CapturesOrPromotes(m))
            continue;
        const int from = MoveFrom(m), to = MoveTo(m);
        int64_t a = TravelWeight(root.board[from], from, to);
        if (to == L)
            a = lastCaptured ? a * W / 576 : a * W / 144;
        else
            a = a * W / 36;
        // A heavier weight makes noticing rarer. s ends at the lowest index noticed; at 0 the
        // second loop does not run and the best move stays.
        if (int64_t(NextWeakRandom(x) & 0x1fff) > a)
            s = j;
    }

    const int bestFrom = MoveFrom(Root.moves[0].line[0]);
    const bool exposed = root.threatValue[bestFrom] == 0
        || (root.attacks[other][bestFrom].direct & pieceOnL & kAttackSlotMask);
    const int bestScore = Root.moves[0].score;

    for (int j = s; j >= 1; --j) {
        const RootMove &cand = Root.moves[j];
        const MoveCode m = cand.line[0];
        const MoveCode r = cand.line[1];
        const int v = cand.score;
        int f = MoveFrom(m), t = MoveTo(m);
        // When the line's second move is a capture, the candidate survives only if the draw
        // overlooks it, about eight times rarer for a capture on the candidate's own target
        // square. With W = 512 and b = 9 the limits are 256 and 32, against draws up to 16383.
        if (r & kMoveCapture) {
            const int b = TravelWeight(root.board[MoveFrom(r)], MoveFrom(r), MoveTo(r));
            const int64_t scale = MoveTo(r) == t ? W / 8 : W;
            if (int64_t(NextWeakRandom(x) & 0x3fff) > scale * b / 18)
                continue;
            f = MoveFrom(r);
            t = MoveTo(r);
        }
        // Candidates that get this far raise W by a quarter even if rejected below, so later,
        // better-ranked moves are accepted more easily.
        W += W / 4;
        if (ownPhase >= 7 && !(m & kMoveCapture) && root.board[f] == kRook && IsRookEdgeShuffle(side, f, t))
            continue;

        // Wider masks make a draw below W rarer: with W = 512 a draw masked by 0xff is sure to
        // pass, one masked by 0x1fff passes about once in sixteen.
        uint32_t first = 0xfff, second = 0x3ff, third = 0xff;
        const bool lAttacksF = (root.attacks[other][f].direct & pieceOnL & kAttackSlotMask) != 0;
        if ((f == bestFrom || exposed) && (root.threatValue[f] == 0 || !lAttacksF)
            && root.attacks[side][t].direct == 0) {
            if (f == own && elo < 1000 && otherPhase > 1) {
                first = 0x1fff;
                second = 0x7ff;
                third = 0x1ff;
            } else {
                first = 0x1ffff;
                second = 0x7fff;
                third = 0x1fff;
            }
        }
        int64_t d1 = NextWeakRandom(x) & third;
        int64_t d2 = NextWeakRandom(x) & second;
        int64_t d3 = NextWeakRandom(x) & first;
        if (root.board[f] != kPawn && (root.attacks[other][t].direct & kAttackPawnMask)) {
            d3 *= 128;
            d2 *= 4;
        }
        // With n = 6 the score gap to the best move must stay below 9, 81 or 484 units, and the
        // larger gaps depend on the draws with wider masks.
        const bool accept = (d1 < W && bestScore < v + n + 3) || (d2 < W && bestScore < v + (n + 3) * (n + 3))
            || (d3 < W && (bestScore < v + (n + 16) * (n + 16) || Root.rootScore < v));
        if (!accept)
            continue;
        // A swap keeps the former best move in the list at index j, so the list is no longer in
        // its earlier order.
        const RootMove chosen = Root.moves[j];
        Root.moves[j] = Root.moves[0];
        Root.moves[0] = chosen;
        if (!Search.silent && Io.printInfoLine)
            Io.printInfoLine(chosen.line, 0, 3, chosen.score, Search.iterations, int(MainThread->selDepth));
        return true;
    }
    return false;
}

} // namespace engine
