// Exact king-and-pawn-against-king knowledge: a table built by retrograde analysis (queen
// promotions only; a promotion wins unless the new queen can be taken at once).
#pragma once

namespace engine {

// Result with the pawn side White, White's pawn on files a-d (other files mirror), ranks 2-7.
// Returns true when the pawn side wins with best play; stm 0 White to move, 1 Black to move.
bool KpkWins(int whiteKing, int blackKing, int pawn, int stm);
// A legal position of the table (kings apart, nothing on one square, the side not to move
// not in check).
bool KpkLegal(int whiteKing, int blackKing, int pawn, int stm);

} // namespace engine
