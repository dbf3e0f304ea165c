// Mate-threat detection; see matethreat.h.
#include "matethreat.h"

#include "ordering.h"
#include "tables.h"

namespace engine {

namespace {

// Directions 0 to 3 are east, north, west, south and 4 to 7 are north-west, north-east,
// south-west, south-east, so 4 pairs with 7 and 5 with 6. The tests against 4 below rely on this
// order.
constexpr int kOpposite[8] = {2, 3, 0, 1, 7, 6, 5, 4};

int AttackerTotal(uint32_t word)
{
    // The top four bits hold the count, above the slot bits: 0x30000005 gives 3.
    return int(word >> 28);
}

int Distance(int a, int b)
{
    int df = FileOf(a) - FileOf(b), dr = RankOf(a) - RankOf(b);
    df = df < 0 ? -df : df;
    dr = dr < 0 ? -dr : dr;
    return df > dr ? df : dr;
}

// Neighbours are indexed by direction, so bit d of each coverage or escape mask stands for
// square[d].
struct Ring
{
    int square[8]; // kNoSquare off the board
    int king;
};

// Neighbour directions a queen on neighbour n attacks; the king's square counts as empty and the
// blocked orthogonal neighbours stop its lines.
uint8_t QueenCoverage(const Ring &ring, int n, uint8_t blocked)
{
    uint8_t mask = 0;
    const int from = ring.square[n];
    for (int d = 0; d < 8; ++d) {
        const int to = ring.square[d];
        if (d == n || to == kNoSquare)
            continue;
        if (Distance(from, to) == 1) {
            mask |= uint8_t(1 << d);
            continue;
        }
        const int dir = g_direction[to][from];
        if (dir == kNoDirection || dir >= 8)
            continue;
        // Two neighbours two squares apart on one line have either the king or an orthogonal
        // neighbour between them (north-west to north-east passes north), so testing the four
        // orthogonal bits of blocked is enough.
        const int between = g_step[dir][from];
        if (between == ring.king) {
            mask |= uint8_t(1 << d);
            continue;
        }
        bool stopped = false;
        for (int o = 0; o < 4; ++o)
            if (ring.square[o] == between && (blocked & (1 << o)))
                stopped = true;
        if (!stopped)
            mask |= uint8_t(1 << d);
    }
    return mask;
}

// A rook on an orthogonal neighbour covers the square behind the king and the two beside itself.
uint8_t FullLineCoverage(int n)
{
    static const uint8_t masks[4] = {
        uint8_t(1 << 2 | 1 << 5 | 1 << 7), // east: west, north-east, south-east
        uint8_t(1 << 3 | 1 << 4 | 1 << 5), // north: south, north-west, north-east
        uint8_t(1 << 0 | 1 << 4 | 1 << 6), // west: east, north-west, south-west
        uint8_t(1 << 1 | 1 << 6 | 1 << 7), // south: north, south-west, south-east
    };
    // A diagonal neighbour yields 0, so a check from there counts as mating only if the king has
    // no escape at all.
    return n < 4 ? masks[n] : 0;
}

uint8_t ContactCoverage(int n)
{
    return uint8_t(1 << n | 1 << kOpposite[n]);
}

} // namespace

// Works in two passes: the first sorts the king's neighbours into blocked, free and singly guarded
// squares, the second tries each line piece of e on each neighbour and compares the squares it
// would cover with the escapes. Results go only into the top undo record.
void DetectMateThreat(SearchPosition &pos, int s)
{
    const int e = s ^ 1;
    Ring ring;
    ring.king = KingSquare(pos, s);
    uint8_t blocked = 0, free = 0;
    uint8_t single[16] = {};
    uint32_t singleSlots = 0;
    uint32_t reach = 0;
    for (int d = 0; d < 8; ++d) {
        const int n = g_step[d][ring.king];
        ring.square[d] = n;
        if (n == kNoSquare)
            continue;
        const bool own = pos.colour[n] == s;
        const int kind = pos.board[n];
        if (own
            || (pos.colour[n] == e && (kind == kPawn || kind == kKnight || kind == kBishop || kind == kKing)))
            blocked |= uint8_t(1 << d);
        const uint32_t direct = pos.attacks[e][n].direct, xray = pos.attacks[e][n].xray;
        if (!own && direct == 0)
            free |= uint8_t(1 << d);
        // A square with one attacker in the x-ray word opens up when that attacker leaves, so it
        // is noted under its slot and added to the escapes when that same piece gives the check.
        if (!own && AttackerTotal(xray) == 1) {
            const int slot = LowestSlot(xray & kAttackSlotMask);
            single[slot] |= uint8_t(1 << d);
            singleSlots |= 1u << slot;
        }
        reach |= xray;
    }

    uint8_t covered = 0;
    UndoRecord &rec = *pos.undoTop;
    // Neighbours in ascending square order.
    int order[8], count = 0;
    for (int d = 0; d < 8; ++d)
        if (ring.square[d] != kNoSquare)
            order[count++] = d;
    // The first mating check found ends the search, so this order decides which move is stored.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && ring.square[order[j]] < ring.square[order[j - 1]]; --j) {
            int t = order[j];
            order[j] = order[j - 1];
            order[j - 1] = t;
        }

    for (int i = 0; i < count; ++i) {
        const int d = order[i];
        const int n = ring.square[d];
        if (pos.colour[n] == e)
            continue;
        const bool orthogonal = d < 4;
        const uint32_t lineSlots = orthogonal ? pos.orthogonalSlots[e] : pos.diagonalSlots[e];
        const uint32_t m = pos.attacks[e][n].xray & lineSlots;
        if (!m)
            continue;
        const int enemyTotal = AttackerTotal(pos.attacks[e][n].xray);
        const int ownTotal = AttackerTotal(pos.attacks[s][n].xray);
        const int mCount = __builtin_popcount(m);
        // The enemy must outnumber the defenders of n, and its line pieces alone must at least
        // match them.
        if (enemyTotal <= ownTotal || ownTotal > mCount)
            continue;
        uint32_t checkers = pos.attacks[e][n].direct & lineSlots;
        if (!checkers)
            continue;
        const int heavy = __builtin_popcount(m & (pos.rookSlots[e] | pos.queenSlots[e]));
        const bool contact = ownTotal > heavy;
        while (checkers) {
            const int p = LowestSlot(checkers);
            checkers &= checkers - 1;
            uint8_t coverage;
            if (ownTotal <= 1 && (pos.queenSlots[e] & (1u << p)))
                coverage = QueenCoverage(ring, d, blocked);
            else
                coverage = contact ? ContactCoverage(d) : FullLineCoverage(d);
            const uint8_t escapes = free | single[p];
            if ((escapes & ~coverage) == 0) {
                // A mating contact check: the checker goes to n.
                const int from = pos.pieceSquare[e][p];
                const MoveCode move = MakeMoveCode(from, n, pos.colour[n] == s ? kMoveCapture : kMoveQuiet);
                // A move is stored only if side s made the last move without giving check and no
                // move is stored yet; the threat bits below are set regardless.
                if (!(rec.flags & kUndoGivesCheck) && rec.mover == s && rec.storedMove == 0) {
                    // If the checker, or another attacker of n, is the sole guard of some
                    // neighbour, the move is stored only when the exchange on n loses nothing.
                    bool needsCheck = single[p] != 0;
                    const uint32_t onN = pos.attacks[e][n].direct & kAttackSlotMask;
                    if (onN & singleSlots)
                        needsCheck = true;
                    if (!needsCheck || ExchangeLoss(pos, e, move) == 0) {
                        rec.storedMove = move;
                        rec.flags |= kUndoThreatMoveStored;
                    }
                }
                rec.flags |= MatingCheckBit(s) | KingDangerBit(s);
                return;
            }
            covered |= coverage;
        }
    }
    // No single check mates, but together the checks cover every free neighbour and at least two
    // of the low eight slots reach the ring: danger bit only.
    if ((free & ~covered) == 0 && covered != 0 && __builtin_popcount(reach & 0xff) >= 2)
        rec.flags |= KingDangerBit(s);
}

} // namespace engine
