// The game printers: per position of the request's game a search of the analysis driver (or the
// helper cache's earlier result) and one line: responses, comparisons, annotations with their move
// symbols, and the evaluation of a single position.
#pragma once

#include <cstddef>

namespace helper {

void PrintResponseLine(int elo, int time, int depth);
void PrintComparisonLine(int elo, int time, int depth);
void PrintAnnotationLine(int elo, int time, int depth);
void PrintEvalLine(int elo, int time, int depth);

// Score text of the game printers: "cp" and centipawns; a mate score is moved 24575 further out, so
// mates read as values beyond +-32375.
void GameScoreText(int score, char *out, size_t size);
// The "eval" value: centipawns (truncated toward zero), a mate score unchanged.
int EvalValue(int score);

// The move symbol of an annotation line for the move of the side `whiteMoved`: its kind, the move,
// the deep search's best move before it, the quick pass's best move, and the two scores (White's
// view) of the position after it. " !! ", " ! ", " ? " or "".
const char *AnnotationSymbol(int kind, unsigned move, unsigned deepBest, unsigned quickBest, bool whiteMoved,
    int deepScore, int quickScore);

} // namespace helper
