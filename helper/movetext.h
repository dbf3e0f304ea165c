// Move texts of the helper: the plain form of its reply lines (from and to squares, a capital
// promotion letter; "0000" the null move, "----" a move without squares) and the padded form of its
// messages.
#pragma once

#include "types.h"

namespace helper {

// The reply form without a trailing blank; out needs room for 6 bytes.
char *PlainMoveText(engine::MoveCode move, char *out);
// From and to squares only ("----" for a move without squares); out needs room for 5 bytes.
char *SquaresText(engine::MoveCode move, char *out);

// Options of MoveToText.
constexpr int kMoveTextBare = 0x1000; // no castling words, separators or check marks
constexpr int kMoveTextMate = 0x800; // "#" for a check
constexpr int kMoveTextUnpadded = 0x2000; // no blanks up to 8 characters
constexpr int kMoveTextSymbolShift = 8; // bits 8-11: 1 "!", 2 "?", 3-6 chess-font glyphs

// The message form ("e2-e4", "d5xe6", "O-O", "e7-e8Q+"), padded with blanks to 8 characters unless
// unpadded; out needs room for 9 bytes. Returns out.
char *MoveToText(engine::MoveCode move, int options, char *out);

} // namespace helper
