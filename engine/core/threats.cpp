// Pins, threat margin, promotion threats and the line test; see threats.h.
#include "threats.h"

#include "exchange.h"
#include "tables.h"

namespace engine {

namespace {

// Value taken as exposed when the king stands behind the attacked piece, in place of an exchange
// result; on its own it adds 1888 >> 6 = 29 to a full penalty.
constexpr int kKingExposure = 1888;

// Lowest count bit of a kind in an attack word (a single attacker of that kind).
constexpr uint32_t kLowestCountBit[8] = {0, 1u << 26, 1u << 24, 1u << 22, 1u << 20, 1u << 17, 1u << 16, 0};

int Value(int kind)
{
    return g_pieceValue[kind];
}

// The first word belongs to the side attacking the square, the second to the side holding it.
// Callers multiply the result by 8 to reach the scale of Value and count whatever a piece is worth
// above that as lost.
int Exchange(uint32_t attackers, uint32_t defenders)
{
    return g_exchangeTable[ExchangeClass(attackers)][ExchangeClass(defenders)];
}

// First occupied square from `from` in direction `dir`, or kNoSquare.
int FirstOccupied(const SearchPosition &pos, int from, int dir)
{
    for (int sq = g_step[dir][from]; sq != kNoSquare; sq = g_step[dir][sq])
        if (pos.board[sq] != kEmpty)
            return sq;
    return kNoSquare;
}

// Directions 0 to 3 are the rook lines, 4 to 7 the bishop lines; callers must have ruled out other
// codes.
bool IsSliderOfLine(int kind, int dir)
{
    if (kind == kQueen)
        return true;
    return dir < 4 ? kind == kRook : kind == kBishop;
}

} // namespace

int IsLineOpen(const SearchPosition &pos, int a, int b)
{
    // The table is indexed by target first: this is the direction g_step follows from a towards b.
    // Codes of 8 and above are not lines.
    const int dir = g_direction[b][a];
    if (dir == kNoDirection || dir >= 8)
        return 0;
    for (int sq = g_step[dir][a]; sq != kNoSquare; sq = g_step[dir][sq]) {
        // The target is tested before the occupancy, so a piece on b does not close the line.
        if (sq == b)
            return 1;
        if (pos.board[sq] != kEmpty)
            return 0;
    }
    return 0;
}

int EvaluatePinsOnSquare(SearchPosition &pos, int side, int square, int &threatSum)
{
    const int enemy = side ^ 1;
    const int kind = pos.board[square];
    int largest = 0;
    uint32_t sliders = pos.sliderSlots[enemy] & (pos.attacks[enemy][square].direct & kAttackSlotMask);
    while (sliders) {
        const int slot = HighestSlot(sliders); // cheapest first
        sliders &= ~(1u << slot);
        const int xs = pos.pieceSquare[enemy][slot];
        const int xKind = pos.board[xs];
        // Direction from the slider to the piece. Followed on from square, it finds what the
        // slider would hit if the piece left the line.
        const int dir = g_direction[square][xs];
        if (dir == kNoDirection || dir >= 8)
            continue;
        const int y = FirstOccupied(pos, square, dir);
        if (y == kNoSquare || pos.colour[y] != side)
            continue;
        int v;
        if (pos.board[y] == kKing) {
            v = kKingExposure;
        } else {
            // Attackers of the piece behind once the line is open: the slider itself, unless the
            // x-ray word already holds it, plus the counts that reach square only by x-ray.
            uint32_t attackers = pos.attacks[enemy][y].xray;
            if (!(attackers & (1u << slot)))
                attackers += kCountIncrement[xKind];
            attackers
                += (pos.attacks[enemy][square].xray - pos.attacks[enemy][square].direct) & kAttackCountMask;
            v = Value(pos.board[y]) - 8 * Exchange(attackers, pos.attacks[side][y].xray);
            if (v <= 0)
                continue;
        }
        if (v > largest)
            largest = v;
        const bool pieceAttacksX = (pos.attacks[side][xs].direct & pos.squareSlot[square]) != 0;
        // The full penalty applies when the slider is not under threat itself and either ranks
        // below the piece or cannot be hit back by it. With the king behind a piece worth 320 that
        // is (2208 >> 6) + 3 = 37, against (2208 >> 7) + 3 = 20 otherwise.
        if (pos.threatValue[xs] == 0 && (xKind < kind || !pieceAttacksX)) {
            threatSum -= ((v + Value(kind)) >> 6) + 3;
            if (pos.threatValue[square] == 0) {
                const bool yDefends = (pos.attacks[side][square].direct & pos.squareSlot[y]) != 0;
                if (pos.board[y] != kPawn && yDefends) {
                    // The piece behind also defends square. Its count is taken out to see whether
                    // the front piece would fall without that defender; if so, a further charge is
                    // made.
                    const uint32_t defenders = pos.attacks[side][square].xray - kCountIncrement[pos.board[y]];
                    const int w = Value(kind) - 8 * Exchange(pos.attacks[enemy][square].xray, defenders);
                    if (w > 0)
                        threatSum -= (w + largest) >> 5;
                }
            } else {
                threatSum -= pos.threatValue[square] >> 2;
            }
        } else {
            threatSum -= ((v + Value(kind)) >> 7) + 3;
        }
    }
    return largest;
}

bool ThreatExceedsMargin(SearchPosition &pos, int side, int margin)
{
    const int enemy = side ^ 1;
    // With no threatened piece the start value makes the first margin test return false, so
    // pieceSlot is not used as an index while it is -1.
    int largest = -32767, second = -32767, pieceSlot = -1;
    uint32_t threatened = pos.threatenedSlots[side];
    while (threatened) {
        const int slot = LowestSlot(threatened); // most valuable first
        threatened &= threatened - 1;
        const int sq = pos.pieceSquare[side][slot];
        const int kind = pos.board[sq];
        if (pos.attacks[enemy][sq].direct & kLowestCountBit[kind])
            continue;
        const int t = pos.threatValue[sq];
        if (t > largest) {
            second = largest;
            largest = t;
            pieceSlot = slot;
        } else if (t > second) {
            second = t;
        }
    }
    // threatValue is kept in eighths of the margin's unit, hence the factor 8 here and below.
    if (8 * largest <= margin)
        return false;
    const int m = margin > 0 ? margin : 0;
    // One move can be expected to rescue one piece, so the second threat decides first: with
    // threat values 40 and 20 and a margin of 100, 8 * 20 = 160 already exceeds it.
    if (8 * second > m)
        return true;
    const int sq = pos.pieceSquare[side][pieceSlot];
    const int kind = pos.board[sq];
    int smallestLoss = 8 * largest;
    // A threatened pawn gets away by capturing something or by stepping forward to an empty
    // square. The packed counts are compared there as plain numbers, so the kinds in the higher
    // bits weigh first.
    if (kind == kPawn) {
        if (g_pawnAttackMask[side][sq] & pos.bitboards[enemy][0])
            return false;
        const int front = sq + (side == kWhite ? 8 : -8);
        if (front >= 0 && front < 64 && pos.board[front] == kEmpty
            && (pos.attacks[enemy][front].xray & kAttackCountMask)
                <= (pos.attacks[side][front].xray & kAttackCountMask))
            return false;
        return smallestLoss > m;
    }
    // Knight and bishop are treated as equals, both in value and in the rank comparison below.
    const int ownValue = Value(kind == kBishop ? kKnight : kind);
    bool escape = false;
    for (uint64_t targets = pos.slotAttacks[side][pieceSlot] & ~pos.bitboards[side][0]; targets;
         targets &= targets - 1) {
        const int t = LowestSquare(targets);
        const int captured = pos.board[t];
        const int capturedRank = captured == kBishop ? kKnight : captured;
        if ((captured != kEmpty && capturedRank >= (kind == kBishop ? kKnight : kind))
            || pos.attacks[enemy][t].direct == 0) {
            escape = true;
            break;
        }
        // The moving piece is counted among the defenders of its target square, but cannot defend
        // itself once it stands there.
        const uint32_t defenders = pos.attacks[side][t].xray - kCountIncrement[kind];
        // What the piece would lose there, less what it takes.
        const int loss = ownValue - 8 * Exchange(pos.attacks[enemy][t].xray, defenders) - Value(captured);
        if (loss < 1) {
            escape = true;
            break;
        }
        if (loss < smallestLoss)
            smallestLoss = loss;
    }
    if (!escape)
        return smallestLoss > m;
    // The piece has a good square, yet leaving may open a line for a slider. The answer is then
    // the value exposed behind it; the penalties go to a scratch sum and are dropped.
    if (pos.attacks[enemy][sq].direct & kAttackSliderMask) {
        int scratch = 0;
        return EvaluatePinsOnSquare(pos, side, sq, scratch) > m;
    }
    return false;
}

// Looks at the pawns of the other side one step from promotion and returns the first value above
// margin, in square order, which need not be the largest.
int PromotionThreat(SearchPosition &pos, int side, int margin)
{
    const int other = side ^ 1;
    const int seventh = other == kWhite ? 6 : 1;
    const int forward = other == kWhite ? 8 : -8;
    const int down = other == kWhite ? 3 : 1; // the way back from the promotion square
    for (uint64_t pawns = pos.bitboards[other][kPawn]; pawns; pawns &= pawns - 1) {
        const int sq = LowestSquare(pawns);
        if (RankOf(sq) != seventh || pos.threatValue[sq] != 0)
            continue;
        const int t = sq + forward;
        int value;
        // A blocked pawn is worth only what the threat to the blocker yields, less 128: a threat
        // value of 40 gives 320 - 128 = 192.
        if (pos.board[t] != kEmpty) {
            value = 8 * pos.threatValue[t] - 128;
        } else {
            value = 1120;
            if (pos.attacks[side][t].xray != 0) {
                uint32_t own = pos.attacks[side][t].xray & kAttackCountMask;
                uint32_t theirs = pos.attacks[other][t].xray & kAttackCountMask;
                // Rooks and queens behind the pawn reach the square once it has gone.
                const int behind = FirstOccupied(pos, sq, down);
                if (behind != kNoSquare && IsSliderOfLine(pos.board[behind], down)) {
                    if (pos.colour[behind] == side)
                        own += kCountIncrement[pos.board[behind]];
                    else
                        theirs += kCountIncrement[pos.board[behind]];
                }
                const int x = Exchange(own, theirs);
                // The full 1120 stands unless the exchange on the promotion square gives less; a
                // result of 20 gives 160 - 128 = 32.
                if (8 * x < 1120)
                    value = 8 * x - 128;
            }
        }
        if (value > margin)
            return value;
    }
    return 0;
}

} // namespace engine
