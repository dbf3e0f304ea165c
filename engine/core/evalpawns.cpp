// Pawn structure, the pawn-structure cache and passed pawns; see evalpawns.h.
#include "evalpawns.h"

#include "eval.h"
#include "evalpositional.h"
#include "exchange.h"
#include "tables.h"

#include <cstring>

namespace engine {

#define P(m, e) Pair(m, e)

// Middlegame only; rows by relative rank, files a to h.
const int kPawnPlacement[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {P(-8, 0), 0, P(4, 0), P(8, 0), P(8, 0), P(4, 0), 0, P(-8, 0)},
    {P(-8, 0), 0, P(12, 0), P(16, 0), P(16, 0), P(12, 0), 0, P(-8, 0)},
    {P(-8, 0), 0, P(20, 0), P(24, 0), P(24, 0), P(20, 0), 0, P(-8, 0)},
    {P(-8, 0), 0, P(12, 0), P(16, 0), P(16, 0), P(12, 0), 0, P(-8, 0)},
    {P(-8, 0), 0, P(4, 0), P(8, 0), P(8, 0), P(4, 0), 0, P(-8, 0)},
    {P(-8, 0), 0, P(4, 0), P(8, 0), P(8, 0), P(4, 0), 0, P(-8, 0)},
    {0, 0, 0, 0, 0, 0, 0, 0},
};
const int kAttackedByPawn[8] = {0, 0, 0, 0, P(5, 5), P(10, 10), 0, 0};
const int kUnopposedCovered[3][8] = {
    {0, P(2, 1), P(6, 3), P(17, 9), P(44, 25), P(90, 50), P(172, 97), 0},
    {0, P(2, 1), P(7, 4), P(21, 11), P(55, 31), P(112, 63), P(216, 121), 0},
    {0, P(3, 1), P(9, 5), P(25, 14), P(66, 37), P(135, 75), P(259, 145), 0},
};
const int kUnopposedDefended[2][8] = {
    {0, P(1, 0), P(4, 2), P(11, 6), P(30, 17), P(81, 45), P(144, 81), 0},
    {0, P(1, 1), P(5, 3), P(13, 7), P(36, 20), P(97, 54), P(172, 97), 0},
};
const int kOpposedCovered[3][8] = {
    {0, 0, P(3, 1), P(8, 4), P(22, 12), P(45, 25), P(86, 48), 0},
    {0, 0, P(3, 2), P(10, 5), P(27, 15), P(56, 31), P(108, 60), 0},
    {0, P(1, 0), P(4, 2), P(12, 7), P(32, 18), P(67, 37), P(129, 72), 0},
};
const int kOpposedDefended[2][8] = {
    {0, 0, P(2, 1), P(5, 3), P(14, 8), P(40, 22), P(72, 40), 0},
    {0, 0, P(2, 1), P(6, 3), P(18, 10), P(48, 27), P(86, 48), 0},
};
const int kPassedByFile[8] = {P(4, 4), P(1, 4), P(1, -4), P(-8, -5), P(-8, -5), P(1, -4), P(1, 4), P(4, 4)};
const int kPassedCovered[8] = {0, P(0, 3), P(0, 3), P(12, 24), P(52, 42), P(133, 112), P(266, 224), 0};
const int kPassedDefended[8] = {0, 0, 0, 0, P(18, 20), P(54, 54), P(112, 112), 0};
const int kPassedPath[4][8] = {
    {0, P(2, 4), P(2, 4), P(6, 12), P(18, 36), P(60, 72), P(144, 150), 0},
    {0, P(0, 8), P(0, 8), P(12, 24), P(32, 64), P(96, 128), P(224, 224), 0},
    {0, P(0, 22), P(0, 22), P(18, 36), P(50, 84), P(126, 164), 0, 0},
    {0, 0, 0, P(2, 4), P(6, 12), P(30, 36), P(72, 72), 0},
};
const int kPassedKingMultiplier[8] = {0, 0, 0, P(0, 1), P(0, 3), P(0, 6), P(0, 8), 0};
const int kPassedOwnRookBlock[8] = {0, 0, 0, P(4, 4), P(16, 21), P(50, 50), P(42, 42), 0};
const int kPassedEnemyBlock[8] = {0, 0, 0, P(0, 8), P(12, 30), P(58, 80), P(117, 154), 0};
const int kPassedRookOnFile[8] = {0, 0, 0, P(1, 2), P(3, 6), P(6, 12), P(10, 20), 0};

// Centre weights of pawns for the bishops' colour counts (ranks 3-6 only).
const int kCentreWeight[64] = {
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    1, 2, 4, 4, 4, 4, 2, 1, //
    1, 2, 5, 6, 6, 5, 2, 1, //
    1, 2, 5, 6, 6, 5, 2, 1, //
    1, 2, 4, 4, 4, 4, 2, 1, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
};

#undef P

namespace {

PawnEntry g_pawnCache[kPawnCacheEntries];
thread_local PawnEntry t_lastEntry;
thread_local uint64_t t_lastKey = 0;
thread_local bool t_lastValid = false;

constexpr uint64_t kFileA = 0x0101010101010101ULL;
constexpr uint64_t kFileH = kFileA << 7;

uint64_t PawnAttackers(int side, int square, uint64_t pawnsOfSide)
{
    // Pawns of `side` that attack `square` stand where a pawn of the other colour would attack.
    return g_pawnAttackMask[side ^ 1][square] & pawnsOfSide;
}

// The first square ahead (at most four ranks) that enemy pawns attack: returns enemy minus own
// pawn attackers there, or a very small value when no such square exists.
int BackwardExcess(int side, int square, uint64_t own, uint64_t enemy)
{
    int sq = square;
    for (int step = 0; step < 4; ++step) {
        sq += Forward(side);
        if (sq < 0 || sq > 63)
            break;
        const int e = PopCount(PawnAttackers(side ^ 1, sq, enemy));
        if (e > 0)
            return e - PopCount(PawnAttackers(side, sq, own));
        if ((own | enemy) & SquareBit(sq))
            break;
    }
    return -100;
}

// Fills of a set along its files: towards the side's promotion rank (the set included) and
// strictly behind it.
uint64_t FillForward(int side, uint64_t b)
{
    if (side == kWhite) {
        b |= b << 8;
        b |= b << 16;
        return b | b << 32;
    }
    b |= b >> 8;
    b |= b >> 16;
    return b | b >> 32;
}
uint64_t FillBackward(int side, uint64_t b)
{
    return FillForward(side ^ 1, side == kWhite ? b >> 8 : b << 8);
}
uint64_t OneBack(int side, uint64_t b)
{
    return side == kWhite ? b >> 8 : b << 8;
}
// The squares the pawns of a side attack towards the a-file and towards the h-file.
uint64_t PawnAttacksLeft(int side, uint64_t pawns)
{
    return side == kWhite ? (pawns & ~kFileA) << 7 : (pawns & ~kFileA) >> 9;
}
uint64_t PawnAttacksRight(int side, uint64_t pawns)
{
    return side == kWhite ? (pawns & ~kFileH) << 9 : (pawns & ~kFileH) >> 7;
}
uint64_t AdjacentFiles(uint64_t b)
{
    return ((b & ~kFileA) >> 1) | ((b & ~kFileH) << 1);
}
uint8_t FilesOf(uint64_t b)
{
    b |= b >> 32;
    b |= b >> 16;
    b |= b >> 8;
    return uint8_t(b);
}

// What the structure terms ask about each pawn of a side, as sets of its pawns: one bit test
// per question for every pawn.
struct PawnSets
{
    uint64_t attacked, passed, isolated, opposed, doubled, frontOccupied, stopCovered;
    uint64_t defendedLeft, defendedRight, supportable, enemyAhead;
};

PawnSets SetsOf(int side, uint64_t own, uint64_t enemy)
{
    const uint64_t all = own | enemy;
    const uint64_t ownLeft = PawnAttacksLeft(side, own), ownRight = PawnAttacksRight(side, own);
    const uint64_t enemyAttacks = PawnAttacksLeft(side ^ 1, enemy) | PawnAttacksRight(side ^ 1, enemy);
    const uint64_t adjacentEnemies = AdjacentFiles(enemy);
    PawnSets p;
    p.attacked = own & enemyAttacks;
    p.opposed = own & FillBackward(side, enemy);
    p.enemyAhead = own & FillBackward(side, adjacentEnemies);
    p.passed = own & ~FillBackward(side, enemy | own | adjacentEnemies);
    p.isolated = own & ~FillForward(kWhite, FillForward(kBlack, AdjacentFiles(own)));
    p.doubled = own & (FillBackward(side, own) | FillBackward(side ^ 1, own));
    p.frontOccupied = own & OneBack(side, all);
    p.stopCovered = own & OneBack(side, ownLeft | ownRight);
    p.defendedLeft = own & ownLeft;
    p.defendedRight = own & ownRight;
    p.supportable = own & FillForward(side, AdjacentFiles(own));
    return p;
}

int StructureOfPawn(int side, int sq, uint64_t own, uint64_t enemy, const PawnSets &p)
{
    const uint64_t bit = SquareBit(sq);
    const int f = FileOf(sq), r = RelativeRank(side, sq);
    int v = kPawnPlacement[r][f];
    const bool attacked = (p.attacked & bit) != 0;
    if (attacked)
        v += kAttackedByPawn[r];
    if (p.passed & bit)
        return v;
    const bool opposed = (p.opposed & bit) != 0;
    const bool frontOccupied = (p.frontOccupied & bit) != 0;
    const bool doubled = (p.doubled & bit) != 0;
    if (p.isolated & bit) {
        if (!opposed)
            v += frontOccupied ? Pair(-3, -12) : Pair(-7, -15);
        if (!opposed || frontOccupied)
            v += doubled ? Pair(-10, -16) : Pair(-6, -8);
        else
            v += Pair(-1, -2);
        return v;
    }
    const int defenders = int((p.defendedLeft & bit) != 0) + int((p.defendedRight & bit) != 0);
    if (doubled && defenders == 0)
        v += frontOccupied ? Pair(-6, -16) : Pair(-4, -9);
    if (p.stopCovered & bit)
        return v + (opposed ? kOpposedCovered : kUnopposedCovered)[defenders][r];
    if (defenders > 0)
        return v + (opposed ? kOpposedDefended : kUnopposedDefended)[defenders - 1][r];
    // Backward: no neighbour can come level, nothing attacks it yet, and the way ahead is held
    // by more enemy pawns than own ones.
    const int excess = BackwardExcess(side, sq, own, enemy);
    if (!(p.supportable & bit) && !attacked && (p.enemyAhead & bit) && excess > 0) {
        if (opposed)
            v += excess >= 2 ? Pair(-13, -8) : Pair(-11, -6);
        else
            v += excess >= 2 ? Pair(-16, -20) : Pair(-14, -18);
    } else if (!opposed) {
        v += Pair(-3, 0);
    } else if (excess == 0) {
        v += Pair(0, -1);
    }
    return v;
}

// The squares that end a pawn's advance: the first and last ranks, pawns, and squares that more
// enemy pawns attack than own ones (each square has at most two attackers of a colour, one from
// either side).
uint64_t AdvanceStops(int side, uint64_t own, uint64_t enemy)
{
    const uint64_t ownLeft = PawnAttacksLeft(side, own), ownRight = PawnAttacksRight(side, own);
    const uint64_t enemyLeft = PawnAttacksLeft(side ^ 1, enemy),
                   enemyRight = PawnAttacksRight(side ^ 1, enemy);
    const uint64_t moreEnemies = (enemyLeft & enemyRight & ~(ownLeft & ownRight))
        | ((enemyLeft | enemyRight) & ~(ownLeft | ownRight));
    return moreEnemies | own | enemy | 0xff000000000000ffULL;
}

// Ranks 3-6 that the pawns of a side attack now or after unstopped advances, by the pawns' files
// (bits 0-3 from White's side, Black's in bits 4-7): each pawn walks up to the square before the
// first stop on its file ahead, attacking the next rank from each square on its way.
void AddSpans(int side, uint64_t own, uint64_t stops, PawnEntry &entry)
{
    // The squares walked, the pawns' own included: a fill forward through the squares that are no
    // stop (the last rank is one, so nothing runs off the board).
    uint64_t walked = own, open = ~stops;
    if (side == kWhite) {
        walked |= open & (walked << 8);
        open &= open << 8;
        walked |= open & (walked << 16);
        open &= open << 16;
        walked |= open & (walked << 32);
    } else {
        walked |= open & (walked >> 8);
        open &= open >> 8;
        walked |= open & (walked >> 16);
        open &= open >> 16;
        walked |= open & (walked >> 32);
    }
    constexpr uint64_t kRanks3To6 = 0x0000ffffffff0000ULL;
    const uint64_t targets = OneBack(side ^ 1, walked) & kRanks3To6;
    for (uint64_t files = FilesOf(targets); files; files &= files - 1) {
        const int f = __builtin_ctzll(files);
        // The file's ranks 3-6 gathered into the top byte (one bit per rank, no carries between them).
        const uint64_t column = (targets >> f) & kFileA;
        const unsigned ranks = unsigned((column * 0x0102040810204080ULL) >> 58) & 0xf;
        entry.spans[f] |= uint8_t(ranks << (4 * side));
    }
}

// Sum of the centre weights of a set of squares: the weights taken apart into their bits.
struct CentreWeightPlanes
{
    uint64_t plane[3] = {};
    CentreWeightPlanes()
    {
        for (int sq = 0; sq < 64; ++sq)
            for (int bit = 0; bit < 3; ++bit)
                if (kCentreWeight[sq] & (1 << bit))
                    plane[bit] |= SquareBit(sq);
    }
    int Sum(uint64_t squares) const
    {
        return PopCount(squares & plane[0]) + 2 * PopCount(squares & plane[1])
            + 4 * PopCount(squares & plane[2]);
    }
};
const CentreWeightPlanes kCentreWeightPlanes;

} // namespace

int PawnIslands(uint8_t mask)
{
    return __builtin_popcount(mask & ~(mask << 1));
}

void ComputePawnStructure(const SearchPosition &pos, PawnEntry &entry)
{
    std::memset(&entry, 0, sizeof entry);
    int score = 0;
    for (int side = 0; side < 2; ++side) {
        const uint64_t own = pos.bitboards[side][kPawn], enemy = pos.bitboards[side ^ 1][kPawn];
        const uint64_t stops = AdvanceStops(side, own, enemy);
        const PawnSets sets = SetsOf(side, own, enemy);
        int sum = 0;
        for (uint64_t b = own; b; b &= b - 1)
            sum += StructureOfPawn(side, LowestSquare(b), own, enemy, sets);
        AddSpans(side, own, stops, entry);
        // The pawns' centre weights by the colour of their squares; a blocked pawn also fixes its
        // front square, of the other colour.
        const uint64_t fronts = OneBack(side ^ 1, sets.frontOccupied);
        const int light
            = kCentreWeightPlanes.Sum(own & kLightSquares) + kCentreWeightPlanes.Sum(fronts & kDarkSquares);
        const int dark
            = kCentreWeightPlanes.Sum(own & kDarkSquares) + kCentreWeightPlanes.Sum(fronts & kLightSquares);
        entry.colourWeight[2 * side] = uint8_t(light);
        entry.colourWeight[2 * side + 1] = uint8_t(dark);
        entry.fileMasks[side] = FilesOf(own);
        entry.fileMasks[2 + side] = FilesOf(sets.passed);
        score += side == kWhite ? sum : -sum;
    }
    score += Pair(0, PawnIslands(entry.fileMasks[kBlack]) - PawnIslands(entry.fileMasks[kWhite]));
    entry.score = score;
}

namespace {
uint64_t Word(const PawnEntry &e, int i)
{
    uint64_t w;
    std::memcpy(&w, reinterpret_cast<const char *>(&e) + 8 * i, 8);
    return w;
}
} // namespace

PawnEntry &PawnCacheSlot(uint64_t pawnKey)
{
    return g_pawnCache[uint32_t(pawnKey >> 32) & (kPawnCacheEntries - 1)];
}

void ClearPawnCache()
{
    std::memset(g_pawnCache, 0, sizeof g_pawnCache);
    t_lastValid = false;
}

const PawnEntry &ProbePawnStructure(SearchPosition &pos)
{
    const uint64_t key = pos.pawnKey;
    if (!t_lastValid || t_lastKey != key) {
        PawnEntry &slot = PawnCacheSlot(key);
        PawnEntry copy = slot;
        if ((copy.check ^ Word(copy, 1) ^ Word(copy, 2) ^ Word(copy, 3)) == key && copy.zero == 0) {
            t_lastEntry = copy;
        } else {
            ComputePawnStructure(pos, t_lastEntry);
            std::memcpy(
                reinterpret_cast<char *>(&slot) + 8, reinterpret_cast<const char *>(&t_lastEntry) + 8, 24);
            slot.check = key ^ Word(t_lastEntry, 1) ^ Word(t_lastEntry, 2) ^ Word(t_lastEntry, 3);
        }
        t_lastKey = key;
        t_lastValid = true;
    }
    std::memcpy(pos.pawnFileMasks, t_lastEntry.fileMasks, 4);
    return t_lastEntry;
}

int EvaluatePassedPawns(SearchPosition &pos, int c, const PawnEntry &entry)
{
    const int e = c ^ 1;
    const uint64_t own = pos.bitboards[c][kPawn];
    const int ownKing = KingSquare(pos, c), enemyKing = KingSquare(pos, e);
    const int phaseSum = int(pos.signature[0] & 0xff) + int(pos.signature[1] & 0xff);
    const bool toMove = pos.sideToMove == c;
    const bool inCheck = pos.attacks[e][ownKing].direct != 0;
    int v = 0;
    for (uint8_t files = entry.fileMasks[2 + c]; files; files &= files - 1) {
        const int f = __builtin_ctz(files);
        const uint8_t fileByte = PawnFiles(pos, c)[f];
        if (!fileByte)
            continue;
        const int rank = c == kWhite ? 31 - __builtin_clz(fileByte) : __builtin_ctz(fileByte);
        const int sq = MakeSquare(f, rank);
        const int r = RelativeRank(c, sq);
        if (r >= 7)
            continue;
        const int stop = sq + Forward(c);
        const int promotion = MakeSquare(f, c == kWhite ? 7 : 0);
        const bool stopEmpty = pos.board[stop] == kEmpty;
        int t = kPassedByFile[f];

        if ((pos.signature[e] & 0xff) == 0) {
            const int moves = r == 1 ? 5 : 7 - r;
            const int reach = Distance(enemyKing, promotion) - (toMove ? 0 : 1);
            if (!(reach <= moves + 1 - (stopEmpty ? 1 : 0)))
                t += Pair(160, 160);
        }
        if (PawnAttackers(c, stop, own))
            t += kPassedCovered[r];
        else if (PawnAttackers(c, sq, own))
            t += kPassedDefended[r];

        if (r <= 2) {
            if (stopEmpty)
                t += kPassedPath[0][r];
        } else {
            int d = 5 * Distance(enemyKing, stop) - 2 * Distance(ownKing, stop);
            if (r <= 5)
                d -= Distance(ownKing, stop + Forward(c));
            t += d * kPassedKingMultiplier[r];
        }

        int state = -1;
        if (stopEmpty) {
            // Heavy pieces on the file behind and in front of the pawn.
            int ownBehind = 0, enemyBehind = 0;
            bool enemyBehindFirst = false, ownBehindFirst = false, enemyInFront = false;
            // The own rooks and queens right behind the pawn (a battery whole) support the squares
            // in front of it through the pawn: their attacker counts, by kind.
            uint32_t behindSupport = 0;
            for (int q = sq - Forward(c), first = 1; q >= 0 && q < 64; q -= Forward(c)) {
                if (pos.board[q] == kEmpty)
                    continue;
                const bool heavy = pos.board[q] == kRook || pos.board[q] == kQueen;
                if (!heavy)
                    break;
                if (pos.colour[q] == c) {
                    ++ownBehind;
                    ownBehindFirst |= first != 0;
                    if (enemyBehind == 0)
                        behindSupport += kAttackIncrement[pos.board[q]];
                } else {
                    ++enemyBehind;
                    enemyBehindFirst |= first != 0;
                }
                first = 0;
            }
            for (int q = stop; q >= 0 && q < 64; q += Forward(c)) {
                if (pos.board[q] == kEmpty)
                    continue;
                enemyInFront = pos.colour[q] == e && (pos.board[q] == kRook || pos.board[q] == kQueen);
                break;
            }
            if (enemyBehindFirst)
                t -= kPassedRookOnFile[r];
            else if (ownBehindFirst && enemyInFront)
                t += (phaseSum == 4 ? 3 : 1) * kPassedRookOnFile[r];

            // A heavy piece behind the pawn supports its stop square through it. Without that
            // support the square counts only when the opponent would have the next move anyway.
            const uint32_t plainWord = pos.attacks[c][stop].xray;
            const uint32_t withRooks = plainWord + behindSupport;
            const uint32_t enemyWord = pos.attacks[e][stop].xray;
            state = 1;
            if (pos.attacks[e][stop].direct != 0) {
                const bool lost = ExchangeEntry(enemyWord, withRooks) == 0;
                const bool lostPlain = (!toMove || inCheck) && ExchangeEntry(enemyWord, plainWord) == 0;
                if (lost || lostPlain)
                    state = 0;
            }
            if (state == 1 && r < 6) {
                const int next = stop + Forward(c);
                if (pos.board[next] == kEmpty) {
                    if (pos.attacks[e][next].direct == 0
                        || ExchangeEntry(pos.attacks[e][next].xray, pos.attacks[c][next].xray + behindSupport)
                            != 0)
                        state = 2;
                } else if (pos.colour[next] == e && pos.threatValue[next] > 0) {
                    state = 2;
                }
            }
            if (state == 0 && enemyBehind > ownBehind)
                state = 3;
            t += kPassedPath[state][r];
        } else if (pos.colour[stop] == c) {
            t += pos.board[stop] == kRook ? kPassedOwnRookBlock[r] : kPassedPath[0][r];
        } else {
            t += pos.threatValue[stop] == 0 ? kPassedEnemyBlock[r] : kPassedPath[0][r];
        }

        // A pawn about to promote is a threat the opponent must answer.
        if (r == 6 && (state == 1 || (!stopEmpty && pos.colour[stop] == e && pos.threatValue[stop] > 0))) {
            const int x = pos.attacks[e][promotion].direct == 0
                ? 156
                : ExchangeEntry(pos.attacks[e][promotion].xray, pos.attacks[c][promotion].xray);
            if (x > 16) {
                const int l = 8 * x - 128;
                const int bonus = l >> g_eval.pieceThreatShift[c];
                t += Pair(bonus, bonus);
                if (toMove && !inCheck) {
                    t += Pair(bonus, bonus);
                    pos.largestThreat[e] = uint16_t(l);
                    pos.secondThreat[e] = uint16_t(l);
                } else if (pos.attacks[e][promotion].direct == 0 && pos.attacks[c][promotion].direct != 0) {
                    const int old = pos.largestThreat[e];
                    pos.largestThreat[e] = uint16_t(l);
                    pos.secondThreat[e] = uint16_t(old > l / 2 ? old : l / 2);
                } else {
                    RecordThreat(pos, e, l);
                }
            }
        }
        v += t;
    }
    return v;
}

} // namespace engine
