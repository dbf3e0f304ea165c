// Piece placement and mobility; see evalpieces.h.
#include "evalpieces.h"

#include "evalpositional.h"
#include "tables.h"

namespace engine {

// Each entry packs two values into one int, so terms are summed with plain additions. A bare 0 in
// the tables serves as a pair of zeros.
#define P(m, e) Pair(m, e)

// Indexed by the side's relative square, so the first row is its own back rank and Black needs no
// second table.
const int kKnightSquare[64] = {
    P(-24, -24), P(-16, -16), P(-8, -8), P(-4, -4), P(-4, -4), P(-8, -8), P(-16, -16), P(-24, -24), //
    P(-16, -16), P(-8, -8), P(0, 0), P(4, 4), P(4, 4), P(0, 0), P(-8, -8), P(-16, -16), //
    P(-8, -8), P(0, 0), P(8, 8), P(12, 12), P(12, 12), P(8, 8), P(0, 0), P(-8, -8), //
    P(-4, -4), P(4, 4), P(12, 12), P(16, 16), P(16, 16), P(12, 12), P(4, 4), P(-4, -4), //
    P(0, -4), P(8, 4), P(16, 12), P(20, 16), P(20, 16), P(16, 12), P(8, 4), P(0, -4), //
    P(4, -8), P(12, 0), P(20, 8), P(24, 12), P(24, 12), P(20, 8), P(12, 0), P(4, -8), //
    P(-8, -16), P(0, -8), P(8, 0), P(12, 4), P(12, 4), P(8, 0), P(0, -8), P(-8, -16), //
    P(-20, -24), P(-12, -16), P(-4, -8), P(0, -4), P(0, -4), P(-4, -8), P(-12, -16), P(-20, -24), //
};

// Four rank macros cover eight ranks: ranks 5-8 reuse 4-1 in reverse, so changing one macro
// changes two ranks.
#define BISHOP_RANK1                                                                                         \
    P(-24, -24), P(-8, -12), P(-8, -8), P(-8, -4), P(-8, -4), P(-8, -8), P(-8, -12), P(-24, -24)
#define BISHOP_RANK2 P(-8, -12), P(8, 0), P(8, 4), P(8, 8), P(8, 8), P(8, 4), P(8, 0), P(-8, -12)
#define BISHOP_RANK3 P(-8, -8), P(8, 4), P(8, 8), P(8, 12), P(8, 12), P(8, 8), P(8, 4), P(-8, -8)
#define BISHOP_RANK4 P(-8, -4), P(8, 8), P(8, 12), P(8, 16), P(8, 16), P(8, 12), P(8, 8), P(-8, -4)
const int kBishopSquare[64] = {BISHOP_RANK1, BISHOP_RANK2, BISHOP_RANK3, BISHOP_RANK4, BISHOP_RANK4,
    BISHOP_RANK3, BISHOP_RANK2, BISHOP_RANK1};

#define ROOK_RANK P(-9, 0), P(-6, 0), P(-3, 0), 0, 0, P(-3, 0), P(-6, 0), P(-9, 0)
// Ranks 1-6 and 8 share one row. The row spelled out in between is the seventh rank, which is the
// same row with 6 added to each first value.
const int kRookSquare[64] = {ROOK_RANK, ROOK_RANK, ROOK_RANK, ROOK_RANK, ROOK_RANK, ROOK_RANK, P(-3, 0), 0,
    P(3, 0), P(6, 0), P(6, 0), P(3, 0), 0, P(-3, 0), ROOK_RANK};

#define QUEEN_RANK1                                                                                          \
    P(-12, -24), P(-8, -16), P(-6, -12), P(-4, -8), P(-4, -8), P(-6, -12), P(-8, -16), P(-12, -24)
#define QUEEN_RANK2 P(-8, -16), P(-4, -8), P(-2, -4), 0, 0, P(-2, -4), P(-4, -8), P(-8, -16)
#define QUEEN_RANK3 P(-6, -12), P(-2, -4), 0, P(2, 4), P(2, 4), 0, P(-2, -4), P(-6, -12)
#define QUEEN_RANK4 P(-4, -8), 0, P(2, 4), P(4, 8), P(4, 8), P(2, 4), 0, P(-4, -8)
const int kQueenSquare[64] = {
    QUEEN_RANK1, QUEEN_RANK2, QUEEN_RANK3, QUEEN_RANK4, QUEEN_RANK4, QUEEN_RANK3, QUEEN_RANK2, QUEEN_RANK1};

// The two values pull in opposite directions: advancing mostly lowers the first, while the second
// peaks in the middle. Relative g1 gives (20, 20), relative e4 gives (-45, 80).
const int kKingSquare[64] = {
    P(15, 0), P(20, 20), P(10, 30), P(0, 40), P(0, 40), P(10, 30), P(20, 20), P(15, 0), //
    P(10, 20), P(15, 40), P(5, 50), P(-5, 60), P(-5, 60), P(5, 50), P(15, 40), P(10, 20), //
    P(-20, 30), P(-15, 50), P(-25, 60), P(-35, 70), P(-35, 70), P(-25, 60), P(-15, 50), P(-20, 30), //
    P(-30, 40), P(-25, 60), P(-35, 70), P(-45, 80), P(-45, 80), P(-35, 70), P(-25, 60), P(-30, 40), //
    P(-40, 40), P(-35, 60), P(-45, 70), P(-55, 80), P(-55, 80), P(-45, 70), P(-35, 60), P(-40, 40), //
    P(-55, 30), P(-50, 50), P(-60, 60), P(-70, 70), P(-70, 70), P(-60, 60), P(-50, 50), P(-55, 30), //
    P(-65, 20), P(-60, 40), P(-70, 50), P(-80, 60), P(-80, 60), P(-70, 50), P(-60, 40), P(-65, 20), //
    P(-75, 0), P(-70, 20), P(-80, 30), P(-90, 40), P(-90, 40), P(-80, 30), P(-70, 20), P(-75, 0), //
};

// The mobility tables are indexed by a count of squares. Each size must stay one above the clamp
// used in PiecesOf: 8 here, then 13, 14 and 27.
const int kKnightMobility[9]
    = {P(-74, -89), P(-46, -52), P(-15, -27), P(-5, -14), P(2, 3), P(10, 8), P(17, 13), P(24, 18), P(31, 23)};
const int kBishopMobility[14] = {P(-42, -52), P(-24, -33), P(1, -14), P(12, 2), P(20, 11), P(26, 22),
    P(32, 30), P(36, 36), P(40, 40), P(44, 44), P(47, 47), P(49, 49), P(50, 50), P(51, 51)};
const int kRookMobility[15] = {P(-89, -90), P(-24, -38), P(-13, -26), P(-9, -20), P(-5, -15), P(-2, -10),
    P(1, -6), P(4, -2), P(6, 1), P(9, 4), P(11, 6), P(13, 8), P(15, 10), P(17, 11), P(18, 12)};
const int kQueenMobility[28] = {P(-107, -65), P(-58, -56), P(-38, -45), P(-14, -22), P(-5, -8), P(1, -2),
    P(3, 0), P(7, 0), P(10, 1), P(13, 2), P(15, 2), P(18, 4), P(20, 7), P(22, 8), P(24, 9), P(24, 10),
    P(24, 11), P(24, 11), P(24, 11), P(24, 11), P(24, 11), P(24, 11), P(24, 11), P(24, 11), P(24, 11),
    P(24, 11), P(24, 11), P(24, 11)};

// Zero also means "not an outpost square": the caller tests the entry before it checks any other
// condition.
const int kKnightOutpost[64] = {
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, P(16, 10), P(24, 15), P(24, 15), P(16, 10), 0, 0, //
    0, 0, P(24, 15), P(32, 20), P(32, 20), P(24, 15), 0, 0, //
    0, 0, P(32, 20), P(40, 25), P(40, 25), P(32, 20), 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
};
const int kBishopOutpost[64] = {
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, P(5, 3), P(5, 3), 0, 0, 0, //
    0, 0, P(8, 4), P(6, 4), P(6, 4), P(8, 4), 0, 0, //
    0, P(6, 1), P(12, 6), P(11, 6), P(11, 6), P(12, 6), P(6, 1), 0, //
    0, P(17, 9), P(18, 8), P(28, 14), P(28, 14), P(18, 8), P(17, 9), 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
};
// [with enemy pawns on the rook's rank][relative rank]
const int kSeventhRank[2][8] = {
    {0, 0, 0, 0, 0, P(23, 11), P(67, 31), 0},
    {0, 0, 0, 0, 0, P(23, 11), P(34, 31), 0},
};

#undef P

namespace {

constexpr uint64_t kFileA = 0x0101010101010101ULL;
constexpr uint64_t kFileH = kFileA << 7;

uint64_t PawnAttackSet(int side, uint64_t pawns)
{
    // Masking the edge file before each shift stops a wrap to the other side of the board. A white
    // pawn on a2 is bit 8; unmasked, the shift by 7 would mark bit 15, h2, but only b3 is wanted.
    if (side == kWhite)
        return ((pawns & ~kFileA) << 7) | ((pawns & ~kFileH) << 9);
    return ((pawns & ~kFileA) >> 9) | ((pawns & ~kFileH) >> 7);
}

// True when no enemy pawn on a neighbouring file can ever attack the square.
bool BeyondEnemyPawns(const PawnEntry &entry, int enemy, int square)
{
    // These are real board coordinates, not relative ones, because the spans are stored by real
    // rank for both colours.
    const int rank = RankOf(square), f = FileOf(square);
    // The spans hold only ranks 3-6, so other ranks return before the shift below could get a
    // negative or wrong count.
    if (rank < 2 || rank > 5)
        return true;
    // For a square on d5 with Black as the enemy, rank is 4 and the bit is 2 + 4 = 6.
    const uint8_t bit = uint8_t(1 << (rank - 2 + 4 * enemy));
    // Spans are filed under the pawn's own file, so the neighbours' entries are read, not the
    // entry of the square's file. The edge tests keep the index within 0-7.
    if (f > 0 && (entry.spans[f - 1] & bit))
        return false;
    if (f < 7 && (entry.spans[f + 1] & bit))
        return false;
    return true;
}

// Where a knight or bishop stands, as its terms see it.
struct PieceSite
{
    // q is the real square, used with bitboards; rel and r are seen from the side, used with
    // tables and rank limits; front is the real square one step ahead.
    int q, rel, r, front;
    bool frontOnBoard, pawnInFront, pawnDefended;
};

PieceSite SiteOf(int c, int q, uint64_t allPawns, uint64_t ownPawnAttacks)
{
    PieceSite p;
    p.q = q;
    p.rel = RelativeSquare(c, q);
    p.r = RankOf(p.rel);
    p.front = q + Forward(c);
    // On the side's last rank the step leaves the board, so front may be used as an index or shift
    // only after this test.
    p.frontOnBoard = p.front >= 0 && p.front < 64;
    p.pawnInFront = p.frontOnBoard && (allPawns & SquareBit(p.front));
    p.pawnDefended = (ownPawnAttacks & SquareBit(q)) != 0;
    return p;
}

bool IsRelativeCorner(int rel)
{
    return rel == A1 || rel == H1 || rel == A8 || rel == H8;
}

} // namespace

namespace {

// The safe squares, from the squares both sides' pawns attack.
inline uint64_t SafeSquaresOf(
    const SearchPosition &pos, int c, uint64_t ownPawnAttacks, uint64_t enemyPawnAttacks)
{
    const int e = c ^ 1;
    const uint64_t ownPawns = pos.bitboards[c][kPawn], enemyPawns = pos.bitboards[e][kPawn];
    const uint64_t enemyPieces = pos.bitboards[e][0] & ~enemyPawns;
    // Own knights, bishops, rooks and queens are not excluded, so the squares they stand on still
    // count towards mobility unless an enemy pawn attacks them.
    const uint64_t free = ~(pos.bitboards[c][kKing] | ownPawns | enemyPawnAttacks);
    // Puts back pawns that the line above may have removed: own pawns under enemy pawn attack, and
    // enemy pawns that an own pawn attacks even when another pawn defends them.
    const uint64_t pawnsInContact = (ownPawns & enemyPawnAttacks) | (enemyPawns & ownPawnAttacks);
    return enemyPieces | free | pawnsInContact;
}

} // namespace

namespace {

// The terms of one side, with the side fixed at compile time: its square mirrors, steps and
// tables take no test of the side.
template <int c>
int PiecesOf(SearchPosition &pos, const PawnEntry &entry)
{
    constexpr int e = c ^ 1;
    const uint64_t ownPawns = pos.bitboards[c][kPawn], enemyPawns = pos.bitboards[e][kPawn];
    const uint64_t allPawns = ownPawns | enemyPawns;
    const uint64_t ownPawnAttacks = PawnAttackSet(c, ownPawns);
    const uint64_t safe = SafeSquaresOf(pos, c, ownPawnAttacks, PawnAttackSet(e, enemyPawns));
    const int ownKing = KingSquare(pos, c), enemyKing = KingSquare(pos, e);
    int v = 0;
    // Knights, bishops, rooks and queens, kind by kind (promoted pieces are in their kind's slots).
    for (uint32_t slots = pos.knightSlots[c]; slots; slots &= slots - 1) {
        const int slot = LowestSlot(slots);
        const PieceSite p = SiteOf(c, pos.pieceSquare[c][slot], allPawns, ownPawnAttacks);
        const int mobility = PopCount(pos.slotAttacks[c][slot] & safe);
        v += kKnightMobility[mobility > 8 ? 8 : mobility] + kKnightSquare[p.rel];
        if (p.r <= 3 && p.pawnInFront)
            v += Pair(9, 1);
        const int outpost = kKnightOutpost[p.rel];
        // Besides being out of reach of enemy pawns, the knight needs one support: an own pawn
        // defending it, a pawn of either colour in front, or any enemy piece in front. On relative
        // d5 this adds (32, 20).
        if (outpost && BeyondEnemyPawns(entry, e, p.q)
            && (p.pawnDefended || p.pawnInFront || (p.frontOnBoard && pos.colour[p.front] == e)))
            v += outpost;
    }
    for (uint32_t slots = pos.bishopSlots[c]; slots; slots &= slots - 1) {
        const int slot = LowestSlot(slots);
        const PieceSite p = SiteOf(c, pos.pieceSquare[c][slot], allPawns, ownPawnAttacks);
        const int mobility = PopCount(pos.slotAttacks[c][slot] & safe);
        const int q = p.q, rel = p.rel;
        // The weight for the bishop's own square colour, taken from its own side's half: a
        // dark-squared black bishop reads index 2 * 1 + 1 = 3. It is subtracted from both values.
        const int w = entry.colourWeight[2 * c + SquareColour(q)];
        v += kBishopSquare[rel] - Pair(w, w);
        // One of the two amounts is always added, so a pawn in front is really worth the
        // difference, (9, 1), the same as for a knight.
        v += p.r <= 3 && p.pawnInFront ? Pair(25, 17) : Pair(16, 16);
        const int outpost = kBishopOutpost[rel];
        if (outpost && p.pawnDefended && BeyondEnemyPawns(entry, e, q)) {
            v += outpost;
            const uint64_t sameColour = SquareColour(q) ? kDarkSquares : kLightSquares;
            // The outpost counts twice when the enemy has no knight and no bishop of this square
            // colour, so no minor piece can challenge it. On relative d5, (11, 6) becomes (22,
            // 12).
            if (pos.bitboards[e][kKnight] == 0 && (pos.bitboards[e][kBishop] & sameColour) == 0)
                v += outpost;
        }
        v += kBishopMobility[mobility > 13 ? 13 : mobility];
        if (mobility == 0 && IsRelativeCorner(rel)) {
            // Picks the square two steps along the corner's diagonal. The penalty needs an own
            // pawn there, blocked by an enemy pawn directly ahead. For a black bishop on a8,
            // relative a1 gives c3, which maps back to c6, with the white pawn on c5.
            const int pawnRel = rel == A1 ? C3 : rel == H1 ? F3 : rel == A8 ? C6 : F6;
            const int pawnSq = RelativeSquare(c, pawnRel);
            const int ahead = pawnSq + Forward(c);
            if ((ownPawns & SquareBit(pawnSq)) && ahead >= 0 && ahead < 64 && (enemyPawns & SquareBit(ahead)))
                v += Pair(-128, -128);
        }
    }
    for (uint32_t slots = pos.rookSlots[c]; slots; slots &= slots - 1) {
        const int slot = LowestSlot(slots);
        const int q = pos.pieceSquare[c][slot];
        const int rel = RelativeSquare(c, q);
        const int r = RankOf(rel);
        v += kRookSquare[rel];
        // Each rook is tested on its own square, so two rooks defending each other both collect
        // this.
        if (pos.attacks[c][q].direct & kAttackRookMask)
            v += Pair(1, 1);
        const uint64_t file = kFileA << FileOf(q);
        if ((ownPawns & file) == 0)
            v += (enemyPawns & file) == 0 ? Pair(20, 9) : Pair(9, 3);
        if (r >= 5) {
            // Built from the real rank, since the bitboards are not mirrored; r is only for
            // comparisons and the table.
            const uint64_t rank = uint64_t(0xff) << (8 * RankOf(q));
            v += Pair(0, 3 * PopCount(enemyPawns & rank));
            // The enemy king must stand beyond the rook's rank, so a rook on relative rank 8 never
            // qualifies. On the seventh the bonus is (67, 31) without enemy pawns on that rank and
            // (34, 31) with them.
            if (RelativeRank(c, enemyKing) > r)
                v += kSeventhRank[(enemyPawns & rank) ? 1 : 0][r];
        }
        // Unlike the other pieces, rooks also count their x-ray squares, and the shut-in test
        // below uses this wider count.
        const int rookMobility = PopCount((pos.slotAttacks[c][slot] | pos.slotXrays[c][slot]) & safe);
        const int rights
            = c == kWhite ? (kWhiteKingSide | kWhiteQueenSide) : (kBlackKingSide | kBlackQueenSide);
        // Applies only once both castling rights are gone, as castling could still free the rook.
        if (rookMobility < 3 && (pos.castling & rights) == 0
            && (rel == A1 || rel == B1 || rel == G1 || rel == H1 || rel == A2 || rel == H2)) {
            // The heavy penalty needs the own king within two squares and on a square the rook
            // attacks; otherwise the smaller one applies.
            if (Distance(ownKing, q) <= 2 && (pos.slotAttacks[c][slot] & SquareBit(ownKing)))
                v += Pair(-65, -84);
            else
                v += Pair(-10, -22);
        }
        v += kRookMobility[rookMobility > 14 ? 14 : rookMobility];
    }
    for (uint32_t slots = pos.queenSlots[c]; slots; slots &= slots - 1) {
        const int slot = LowestSlot(slots);
        const int q = pos.pieceSquare[c][slot];
        const int mobility = PopCount(pos.slotAttacks[c][slot] & safe);
        v += kQueenMobility[mobility > 27 ? 27 : mobility] + kQueenSquare[RelativeSquare(c, q)];
    }

    // The king.
    const int kingRel = RelativeSquare(c, ownKing);
    v += kKingSquare[kingRel];
    // Files holding a pawn of either colour; which side owns them does not matter to the king
    // term.
    const uint8_t pawnFiles = entry.fileMasks[0] | entry.fileMasks[1];
    const int kingFile = FileOf(ownKing);
    // Handled apart because the bit scans below are undefined for zero.
    if (pawnFiles == 0) {
        v += Pair(-9, -36);
    } else {
        // Only the outermost pawn files matter, with one file of tolerance. For pawns on c to e,
        // low is 2 and high is 4, so a king on b to f pays nothing and one on a, g or h pays.
        const int low = __builtin_ctz(pawnFiles), high = 31 - __builtin_clz(pawnFiles);
        if (kingFile < low - 1 || kingFile > high + 1)
            v += Pair(-9, -36);
    }
    // Counts enemy pawns next to the king, whether defended or not; the bonus stops growing at
    // two.
    const int attackedPawns = PopCount(g_kingMask[ownKing] & enemyPawns);
    if (attackedPawns == 1)
        v += Pair(0, 16);
    else if (attackedPawns >= 2)
        v += Pair(0, 32);
    return v;
}

} // namespace

int EvaluatePieces(SearchPosition &pos, int c, const PawnEntry &entry)
{
    // Turns the run-time side into the template argument. The result is in side c's own view, and
    // entry must belong to the current pawns, since outposts, bishop weights and the king term
    // read it.
    return c == kWhite ? PiecesOf<kWhite>(pos, entry) : PiecesOf<kBlack>(pos, entry);
}

} // namespace engine
