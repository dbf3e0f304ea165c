// The positional evaluation and the wiring of the terms into the frame; see evalpositional.h.
#include "evalpositional.h"

#include "endgame.h"
#include "eval.h"
#include "evalking.h"
#include "evalpawns.h"
#include "evalpieces.h"
#include "kpk.h"
#include "pawnrace.h"
#include "searchstate.h"
#include "state.h"

namespace engine {

namespace {

// With few pawn files left the better side's winning chances are thin: such scores are pulled
// towards the draw value so that the search prefers keeping pawns on several files.
int AvoidDraw(const SearchPosition &pos, int v)
{
    static const int byOpenFiles[17] = {21, 13, 8, 5, 3};
    static const int byPawnFiles[6] = {34, 21, 13, 8, 5, 3};
    const int d = Search.drawValue[kWhite];
    for (int c = 0; c < 2; ++c) {
        const int ahead = c == kWhite ? v - d : d - v;
        const uint8_t own = pos.pawnFileMasks[c], other = pos.pawnFileMasks[c ^ 1];
        const int files = __builtin_popcount(own);
        if (ahead <= 0 || files > 5)
            continue;
        const int free = __builtin_popcount(pos.pawnFileMasks[2 + c]) + __builtin_popcount(own & ~other);
        const int k = byOpenFiles[free > 16 ? 16 : free] * byPawnFiles[files];
        const int pull = ahead < 128 ? (k * ahead) >> 10 : k >> 3;
        v += c == kWhite ? -pull : pull;
    }
    return v;
}

} // namespace

int EvaluatePositional(SearchPosition &pos, int s, int score, int stronger)
{
    for (int c = 0; c < 2; ++c) {
        pos.largestThreat[c] = 0;
        pos.secondThreat[c] = 0;
        pos.kingAttackSlots[c] = 0;
        pos.kingAttackCount[c] = 0;
        pos.threatenedWithoutEscape[c] = 0;
    }
    const int kingTerm = KingSafety(pos, kWhite) - KingSafety(pos, kBlack);
    int pair = PieceThreats(pos, kWhite) - PieceThreats(pos, kBlack);
    const PawnEntry &entry = ProbePawnStructure(pos);
    pair += entry.score;
    pair += EvaluatePieces(pos, kWhite, entry) - EvaluatePieces(pos, kBlack, entry);
    // Most positions have no passed pawn: the call is left out then.
    if (entry.fileMasks[2 + kWhite])
        pair += EvaluatePassedPawns(pos, kWhite, entry);
    if (entry.fileMasks[2 + kBlack])
        pair -= EvaluatePassedPawns(pos, kBlack, entry);

    int positional = Blend(pair, PhaseWeight(pos)) + kingTerm;
    if (pos.secondThreat[kWhite])
        positional -= 24;
    if (pos.secondThreat[kBlack])
        positional += 24;
    positional += (pos.secondThreat[kBlack] >> g_eval.threatShift[kBlack])
        - (pos.secondThreat[kWhite] >> g_eval.threatShift[kWhite]);

    // Mop-up: drive a bare king (no pawns) to the edge and bring the other king near it.
    const int weaker = stronger ^ 1;
    if (pos.valueSum[stronger] >= pos.valueSum[weaker] + 1248 && pos.bitboards[weaker][kPawn] == 0) {
        const int wk = KingSquare(pos, weaker), sk = KingSquare(pos, stronger);
        const int t = 150 - (g_eval.kingTable[wk] + 2 * Manhattan(wk, sk));
        positional += stronger == kWhite ? t : -t;
    }

    const int own = s == kWhite ? positional : -positional;
    if (own > pos.positionalMax[s])
        pos.positionalMax[s] = int16_t(own > 32767 ? 32767 : own);
    else if (own < pos.positionalMin[s])
        pos.positionalMin[s] = int16_t(own < -32768 ? -32768 : own);

    int v = (s == kWhite ? score : -score) + positional;
    if ((g_optionBits[0] & kOptionAvoidDraw)
        && (pos.signature[kWhite] & 0xff) == (pos.signature[kBlack] & 0xff))
        v = AvoidDraw(pos, v);
    return s == kWhite ? v : -v;
}

void InstallEvaluationTerms()
{
    EvaluatePositionalHook = EvaluatePositional;
    EndgameClassHook = EndgameClassRule;
    EndgameFullHook = EndgameFullRule;
    // Build the king-and-pawn table now rather than in the middle of a timed search.
    KpkWins(E1, E8, E2, 0);
}

} // namespace engine
