// The evaluation frame: stalemate shortcut, evaluation cache, material table and endgame classes,
// threat balance, lazy exit against the window, draw scaling, compression, and the verdict in the
// top undo record. Positional terms and the endgame class rules plug in through the hooks below.
#pragma once

#include <cstdint>

#include "position.h"

namespace engine {

// Undo-record flag bits the evaluation reads and writes.
constexpr uint32_t kEvalComputed = 0x80;
constexpr uint32_t kVerdictMask = 0xf00;
constexpr uint32_t kVerdictLost = 0x600;
constexpr uint32_t kVerdictWon = 0x700;
constexpr uint32_t kVerdictDraw = 0x800;
constexpr uint32_t kVerdictCheckmate = 0x500;
constexpr uint32_t kVerdictRepetition = 0xa00;
constexpr uint32_t kVerdictFiftyMoves = 0xb00;
constexpr uint32_t kVerdictStalemate = 0xc00;
constexpr uint32_t kVerdictDeadDraw = 0xd00;
constexpr uint32_t kVerdictRuleDraw = 0xe00;
// The verdict comes from a tablebase (with it the score is final, as beyond the ply limit).
constexpr uint32_t kVerdictTablebase = 0x2000;
constexpr uint32_t kBeyondPlyLimit = 0x100000;
constexpr uint32_t kTablebaseVerdictBits = kBeyondPlyLimit | kVerdictTablebase | kVerdictMask;
constexpr uint32_t kUndoSliderMateLine = 0x8000000;
constexpr uint32_t kKingAttackFlags = 0x800000 | kUndoSliderMateLine;

struct EvalState
{
    int threatShift[2]; // threat totals enter divided by 2^shift
    int pieceThreatShift[2];
    int styleSide; // 0 none, else side + 1 (Playing Style)
    const int8_t *kingTable; // king placement table of this search
    int evalPlyLimit; // from the search settings
    int rootValueSum[2]; // the value sums of the search's root position
};

extern EvalState g_eval;

// Positional part: returns the new score for side s from the material score; stronger is the side
// with the larger value sum (White when equal).
extern int (*EvaluatePositionalHook)(SearchPosition &pos, int side, int score, int stronger);
// Endgame class rules: return a term in the stronger side's view; may set the verdict (flags) and
// the endgame scale. Null hooks give a term of 0.
extern int (*EndgameClassHook)(SearchPosition &pos, int cls, int stronger, uint32_t &verdict);
// Mating rules (kinds 16 and 17) and pawn endings (18, 19) of the full path, at the search ply of
// the evaluation (the root is ply 1); may set the verdict.
extern int (*EndgameFullHook)(
    SearchPosition &pos, int kind, int side, int score, int stronger, int ply, uint32_t &verdict);

// Prepares the evaluation for a search of root: the king placement table (bishop and knight
// mates use their own) and the root's material, which the mating rules compare with.
void ChooseKingTable(const SearchPosition &root);
void ResetEvalState();

int Evaluate(SearchPosition &pos, int ply, int depth, int alpha, int beta);

// The draw score of side s: its draw value plus the material term when swindling.
int DrawScoreOf(const SearchPosition &pos, int side);

} // namespace engine
