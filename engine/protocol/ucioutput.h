// UCI output lines of the engine: info lines, current move and line, and the final bestmove.
#pragma once

#include <cstdint>
#include <cstdio>

namespace engine {

// Output goes here (stdout by default); every line is flushed when complete.
extern FILE *UciOut;

// Writes the move text of m (four characters and a promotion letter; "0000" for no move) and its
// terminator into text (room for 6 bytes); returns the number of characters written.
int MoveText(uint16_t m, char *text);
// The promotion letter in capitals (e7e8Q): the helper process writes its moves so; UCI engines
// write them in lower case.
extern bool UpperCasePromotions;

// Score text: "mate %d" or "cp %d" with the bound suffix.
int ScoreText(int score, int boundCode, char *text, int size);

void PrintInfoLine(const uint16_t *line, int multipv, int boundCode, int score, int depth, int selDepth);
void PrintBestMove(const uint16_t *line);
void PrintCurrMove(int number, uint16_t move);
void PrintCurrLine(uint64_t nodes, uint32_t nps, const uint16_t *line);
void PrintDepthLine(int depth, int selDepth);
void PrintProgress(bool withCurrentLine);

extern uint32_t LastSearchTime;

} // namespace engine
