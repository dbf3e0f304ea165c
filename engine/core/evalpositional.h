// The positional part of the evaluation: packed middlegame/endgame pairs, the game phase,
// and EvaluatePositional, which sums king safety, threats, pawn structure, pieces and passed
// pawns and adds the final terms. InstallEvaluationTerms links it and the endgame rules into
// the evaluation frame.
#pragma once

#include <cstdint>

#include "position.h"

namespace engine {

// A term packs the middlegame value in the high and the endgame value in the low 16 bits,
// so that sums of terms are plain integer sums.
constexpr int Pair(int mg, int eg)
{
    return mg * 65536 + eg;
}
inline int PairEg(int pair)
{
    return int(int16_t(uint16_t(uint32_t(pair) & 0xffff)));
}
inline int PairMg(int pair)
{
    return (pair - PairEg(pair)) / 65536;
}

// Phase weight 0..8 from both sides' phase sums (8 full middlegame).
inline int PhaseWeight(const SearchPosition &pos)
{
    const int p = int(pos.signature[kWhite] & 0xff) + int(pos.signature[kBlack] & 0xff);
    if (p >= 20)
        return 8;
    if (p < 6)
        return 0;
    return (p >> 1) - 2;
}
// Rounds towards zero so that a position and its colour mirror blend to opposite values.
inline int Blend(int pair, int weight)
{
    return (PairMg(pair) * weight + PairEg(pair) * (8 - weight)) / 8;
}

// The "Avoid Draw" bit of the option word.
constexpr uint32_t kOptionAvoidDraw = 1u << 31;

// Shared small helpers of the evaluation files.
inline int Distance(int a, int b)
{
    int df = FileOf(a) - FileOf(b), dr = RankOf(a) - RankOf(b);
    df = df < 0 ? -df : df;
    dr = dr < 0 ? -dr : dr;
    return df > dr ? df : dr;
}
inline int Manhattan(int a, int b)
{
    int df = FileOf(a) - FileOf(b), dr = RankOf(a) - RankOf(b);
    return (df < 0 ? -df : df) + (dr < 0 ? -dr : dr);
}
inline int RelativeRank(int side, int square)
{
    return side == kWhite ? RankOf(square) : 7 - RankOf(square);
}
// The square seen from White's side: Black's squares are mirrored rank-wise.
inline int RelativeSquare(int side, int square)
{
    return side == kWhite ? square : square ^ 56;
}
inline int Forward(int side)
{
    return side == kWhite ? 8 : -8;
}

// Records a threat of size l against side c: a value above the largest pushes the largest to
// the second place, else it may replace the second.
inline void RecordThreat(SearchPosition &pos, int c, int l)
{
    if (l > pos.largestThreat[c]) {
        pos.secondThreat[c] = pos.largestThreat[c];
        pos.largestThreat[c] = uint16_t(l);
    } else if (l > pos.secondThreat[c]) {
        pos.secondThreat[c] = uint16_t(l);
    }
}

int EvaluatePositional(SearchPosition &pos, int side, int score, int stronger);

// Links the positional terms and the endgame rules into the evaluation frame.
void InstallEvaluationTerms();

} // namespace engine
