// Reading positions (FEN, EPD) and moves (coordinate or short algebraic) from text, and
// the coordinate form of a move for output.
#pragma once

#include <cstddef>

#include "position.h"

namespace engine {

// Sets up the root position from a FEN or EPD text, or keeps the previous position when the
// text is unusable. The text is changed in place (comments are cut out). Returns 1 when the
// new position was set up, 0 when the text was refused. With chess960 (the UCI option) the
// position is a Zerez960 one whatever its castling letters: "KQkq" then name the outermost rooks.
int ParseFen(char *text, bool chess960 = false);
// A move for the root position (the game's side to move): 0 when the text cannot be read,
// is ambiguous or impossible on the board, kNullMove for "--". Only promotion kinds are set;
// IsPseudoLegalMove completes the rest.
MoveCode ParseMoveText(const char *text);

// Writes the move as coordinate text ("e2e4", "e7e8q", "0000" for none); returns the text.
char *MoveToText(MoveCode move, char *out);
// Writes the position as FEN (castling as KQkq, or rook files in Zerez960 mode).
void PositionToFen(const SearchPosition &pos, char *out, size_t size);

} // namespace engine
