// Pawn races and pawn endings; see pawnrace.h.
#include "pawnrace.h"

#include "eval.h"
#include "evalpositional.h"
#include "kpk.h"
#include "nodesearch.h"
#include "searchstate.h"
#include "tables.h"
#include "threats.h"

#include <algorithm>

namespace engine {

const int kPawnEndingKing[64] = {
    -2, 2, 6, 10, 10, 6, 2, -2, //
    2, 10, 14, 18, 18, 14, 10, 2, //
    6, 14, 22, 26, 26, 22, 14, 6, //
    10, 18, 26, 34, 34, 26, 18, 10, //
    10, 18, 26, 34, 34, 26, 18, 10, //
    6, 14, 22, 26, 26, 22, 14, 6, //
    2, 10, 14, 18, 18, 14, 10, 2, //
    -2, 2, 6, 10, 10, 6, 2, -2, //
};
const int kRaceBonus[8] = {508, 568, 568, 622, 700, 776, 868, 996};

namespace {

const int kWonByRank[8] = {0, 1120, 1160, 1200, 1240, 1280, 1320, 0};
const int kDoubledByFile[8] = {9, 9, 10, 11, 11, 10, 9, 9};
// Odd indexes favour White, even ones Black, in pairs of equal size.
const int kTempoTable[16] = {0, 54, -54, 33, -33, 24, -24, 15, -15, 12, -12, 9, -9, 6, -6, 0};

int Sign(int x)
{
    return (x > 0) - (x < 0);
}
int Abs(int x)
{
    return x < 0 ? -x : x;
}

// Blocking margin along one axis: 0 when the kings stand on opposite sides of q on both axes.
int Block(int sMain, int eMain, int sOther, int eOther, bool edge)
{
    if (edge)
        return -99;
    const bool oppositeMain = Sign(sMain) * Sign(eMain) < 0;
    const bool oppositeOther = Sign(sOther) * Sign(eOther) < 0;
    if (oppositeMain && oppositeOther)
        return 0;
    if (oppositeMain)
        return -1;
    if (sMain > 0 && eMain >= 0)
        return -2;
    return -99;
}

// Free pawn moves before the pawn meets an enemy pawn or its attacks (at most three).
int SpareMoves(const SearchPosition &pos, int c, int sq)
{
    int moves = 0;
    for (int q = sq + Forward(c); q >= 8 && q < 56 && moves < 3; q += Forward(c)) {
        if (pos.board[q] != kEmpty || (g_pawnAttackMask[c][q] & pos.bitboards[c ^ 1][kPawn]))
            break;
        ++moves;
    }
    return moves;
}

} // namespace

int KingReachesSquare(const SearchPosition &pos, int s, int q, int t, int &closeCalls)
{
    const int sk = KingSquare(pos, s), ek = KingSquare(pos, s ^ 1);
    if (g_kingMask[sk] & SquareBit(q))
        return 1;
    const int a = Distance(sk, q) - t, b = Distance(ek, q);
    if (b >= a + 2)
        return 1;
    if (b < a)
        return 0;
    const int sf = FileOf(sk) - FileOf(q), sr = RankOf(sk) - RankOf(q);
    const int ef = FileOf(ek) - FileOf(q), er = RankOf(ek) - RankOf(q);
    const int fBlock = Block(sf, ef, sr, er, FileOf(q) == 0 || FileOf(q) == 7);
    const int rBlock = Block(sr, er, sf, ef, RankOf(q) == 0 || RankOf(q) == 7);
    const int df = Abs(sf) - (Abs(ef) + t), dr = Abs(sr) - (Abs(er) + t);
    if ((df < 1 || dr <= rBlock) && (dr < 1 || df <= fBlock)) {
        ++closeCalls;
        return 1;
    }
    return 0;
}

int ClassifyKingPawnVsKing(int s, int strongKing, int weakKing, int pawn, uint32_t &verdict)
{
    int ks = strongKing, kd = weakKing, p = pawn;
    if (s == kBlack) {
        ks ^= 56;
        kd ^= 56;
        p ^= 56;
    }
    if (FileOf(p) >= 4) {
        ks ^= 7;
        kd ^= 7;
        p ^= 7;
    }
    if (!KpkWins(ks, kd, p, 0)) {
        verdict = kVerdictRuleDraw;
        return Search.drawValue[s];
    }
    verdict = kVerdictWon;
    const int g = RankOf(p) == 6 ? 7 : RankOf(p) + 2;
    int result = 16 * RankOf(ks) - 8 * Abs(FileOf(p) - FileOf(ks)) + 2 * Abs(7 - 2 * FileOf(ks))
        + kWonByRank[RankOf(p)] + (Abs(RankOf(kd) - g) + Abs(FileOf(kd) - FileOf(p)))
        - (Abs(RankOf(ks) - g) + Abs(FileOf(ks) - FileOf(p)));
    if (kd == A7 && p == B5 && ks == C8)
        result /= 2;
    return result;
}

int EvaluateKingPawnVsKing(SearchPosition &pos, int side, uint32_t &verdict)
{
    const int strong = pos.bitboards[kWhite][kPawn] ? kWhite : kBlack;
    const int weak = strong ^ 1;
    const int pawn = LowestSquare(pos.bitboards[strong][kPawn]);
    const int ks = KingSquare(pos, strong), kd = KingSquare(pos, weak);
    int score;
    if (side == strong) {
        score = ClassifyKingPawnVsKing(strong, ks, kd, pawn, verdict);
    } else {
        score = -32767;
        verdict = kVerdictRuleDraw;
        for (uint64_t m = g_kingMask[kd]; m; m &= m - 1) {
            const int to = LowestSquare(m);
            if (pos.attacks[strong][to].direct != 0)
                continue;
            int value;
            uint32_t v = kVerdictRuleDraw;
            if (to == pawn) {
                value = Search.drawValue[weak];
            } else {
                value = -ClassifyKingPawnVsKing(strong, ks, to, pawn, v);
                if (v == kVerdictWon)
                    v = kVerdictLost;
            }
            if (value > score) {
                score = value;
                verdict = v;
            }
        }
        if (score == -32767) {
            score = Search.drawValue[weak];
            verdict = kVerdictRuleDraw;
        }
    }
    // A position that repeats (on the search path, or twice in the game before the root) heads
    // for a draw, so the win counts for less.
    if (IsRepetition(pos, g_rootPly))
        score >>= 1;
    // Held back in the second and third iteration, while one or two iterations are complete.
    if (Search.iterations == 1 || Search.iterations == 2)
        verdict = 0;
    return score;
}

int PassedPawnRace(const SearchPosition &pos, int perPawn[2])
{
    const uint64_t pawns[2] = {pos.bitboards[kWhite][kPawn], pos.bitboards[kBlack][kPawn]};
    const int kings[2] = {KingSquare(pos, kWhite), KingSquare(pos, kBlack)};
    int fastest[2] = {99, 99};
    int fastestMoves[2] = {0, 0}, fastestClose[2] = {0, 0}, promotionOf[2] = {kNoSquare, kNoSquare};
    for (int c = 0; c < 2; ++c) {
        const int e = c ^ 1;
        const int tempo = pos.sideToMove == c ? 1 : 0;
        const int enemyTempo = 1 - tempo;
        for (uint64_t b = pawns[c]; b; b &= b - 1) {
            const int sq = LowestSquare(b);
            const int f = FileOf(sq), r = RelativeRank(c, sq);
            const uint64_t file = 0x0101010101010101ULL << f;
            if (PopCount(pawns[c] & file) >= 2)
                perPawn[c] -= kDoubledByFile[f];
            uint64_t span = file;
            if (f > 0)
                span |= file >> 1;
            if (f < 7)
                span |= file << 1;
            const uint64_t front = c == kWhite
                ? (r == 7 ? 0 : ~uint64_t(0) << (8 * (RankOf(sq) + 1)))
                : (RankOf(sq) == 0 ? 0 : ~uint64_t(0) >> (8 * (8 - RankOf(sq))));
            if (pawns[e] & span & front)
                continue;
            perPawn[c] += 2 * r;
            const int moves = r == 1 ? 5 : 7 - r;
            const int promotion = MakeSquare(f, c == kWhite ? 7 : 0);
            // Its own king standing in the way costs the pawn a move.
            const int delay = (front & file & SquareBit(kings[c])) ? 1 : 0;
            // The enemy king catches the pawn on a square in front of it that it reaches in time
            // (the side to move counting as a tempo), unless the pawn's own king gets there first.
            int closeCalls = 0;
            bool caught = false;
            for (int i = 1, q = sq + Forward(c); i <= 7 - r && !caught; ++i, q += Forward(c)) {
                const int steps = (r == 1 && i >= 2 ? i - 1 : i) + delay;
                if (Distance(kings[e], q) <= steps + enemyTempo
                    && !KingReachesSquare(pos, c, q, tempo, closeCalls))
                    caught = true;
            }
            if (caught)
                continue;
            const int effective = moves + delay - tempo;
            if (effective < fastest[c]) {
                fastest[c] = effective;
                fastestMoves[c] = moves;
                fastestClose[c] = closeCalls;
                promotionOf[c] = promotion;
            }
        }
    }
    // A pawn that queens a tempo ahead wins the race, unless the enemy's new queen or its king
    // sees the promotion square at once.
    int race = 0;
    for (int c = 0; c < 2; ++c) {
        const int e = c ^ 1;
        if (fastest[c] >= fastest[e])
            continue;
        if ((promotionOf[e] != kNoSquare && IsLineOpen(pos, promotionOf[c], promotionOf[e]))
            || IsLineOpen(pos, promotionOf[c], kings[e]))
            continue;
        const int value = kRaceBonus[7 - fastestMoves[c]] >> fastestClose[c];
        race += c == kWhite ? value : -value;
    }
    return race;
}

int EvaluatePawnEnding(SearchPosition &pos, int side, int score, int stronger, uint32_t &verdict)
{
    const int weaker = stronger ^ 1;
    const uint64_t pawns[2] = {pos.bitboards[kWhite][kPawn], pos.bitboards[kBlack][kPawn]};
    const int kings[2] = {KingSquare(pos, kWhite), KingSquare(pos, kBlack)};

    // Rook-pawn fortress: the weaker king holds the corner in front of all pawns on one edge file.
    {
        const int wkRel = RelativeSquare(stronger, kings[weaker]);
        const uint64_t all = pawns[0] | pawns[1];
        const uint64_t fileA = 0x0101010101010101ULL, fileH = fileA << 7;
        const bool onA = (all & ~fileA) == 0, onH = (all & ~fileH) == 0;
        if ((onA || onH) && pawns[weaker] != 0) {
            const int promotion = RelativeSquare(stronger, onA ? A8 : H8);
            const bool corner
                = wkRel == A8 || wkRel == B8 || wkRel == G8 || wkRel == H8 || wkRel == A7 || wkRel == H7;
            const int strongRear
                = stronger == kWhite ? LowestSquare(pawns[stronger]) : 63 - __builtin_clzll(pawns[stronger]);
            const int weakRear
                = weaker == kWhite ? LowestSquare(pawns[weaker]) : 63 - __builtin_clzll(pawns[weaker]);
            if (corner && Distance(kings[weaker], promotion) <= 1
                && RelativeRank(stronger, strongRear) < RelativeRank(stronger, weakRear)) {
                verdict = kVerdictRuleDraw;
                return score;
            }
        }
    }

    int perPawn[2] = {0, 0};
    const int race = PassedPawnRace(pos, perPawn);
    const int pawnCount = PopCount(pawns[0] | pawns[1]);
    int spare[2] = {0, 0};
    for (int c = 0; c < 2; ++c)
        for (uint64_t b = pawns[c]; b; b &= b - 1)
            spare[c] += SpareMoves(pos, c, LowestSquare(b));
    int s = race + 4 * (spare[kWhite] - spare[kBlack]) + kPawnEndingKing[kings[kWhite]]
        - kPawnEndingKing[kings[kBlack]];
    // Spare tempi: a side with enough waiting moves wins the fight for the key squares.
    for (int c = 0; c < 2; ++c) {
        const int n = PopCount(pawns[c]);
        if (n == 0 || n > 7)
            continue;
        const int reserve = spare[c] + (pos.sideToMove != c ? n : 0);
        if (reserve >= 2 * n) {
            const int gain = 8 * (spare[c] / n) + kTempoTable[2 * n - 1];
            s += c == kWhite ? gain : -gain;
        }
    }
    // Opposition: at an even distance the side to move must give way. The table's signs are
    // the mover's, as if White moved; for Black to move they turn round, and so do the colours
    // of the limits below. With unequal waiting moves the smaller count decides, at the parity of
    // the distance, its index held below the table's end (13 when the mover has fewer, else 14).
    {
        const int mover = pos.sideToMove;
        const int distance = Manhattan(kings[kWhite], kings[kBlack]);
        int index = distance + 2 * spare[kWhite];
        if (spare[kWhite] != spare[kBlack]) {
            const int fewer = std::min(spare[kWhite], spare[kBlack]);
            index = std::min(2 * fewer + (distance & 1) + distance, spare[mover] < spare[mover ^ 1] ? 13 : 14);
        }
        if (index < 15)
            s += mover == kWhite ? kTempoTable[index] : -kTempoTable[index];
    }
    if (pawnCount)
        s += 8 * (perPawn[kWhite] - perPawn[kBlack]) / pawnCount;
    if (s > 64 && pawns[kBlack] == 0)
        s += 400;
    if (s < -64 && pawns[kWhite] == 0)
        s -= 400;
    s += (pos.valueSum[kWhite] - pos.valueSum[kBlack]) / 4; // towards zero: the same for both colours
    return score + (side == kWhite ? s : -s);
}

} // namespace engine
