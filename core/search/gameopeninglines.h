// What the opening index tells of a game from its opening number alone: the positions the game
// surely passed through from the standard start, as the moves that lead through them. The walk
// that numbered the game matched each of those positions by its key, so the moves are the game's
// own, and so is the move of the number's own node unless that node is its position's last
// child, which also takes every move the index does not list there.
#pragma once

#include <move.h>

#include <QList>
#include <QtGlobal>

namespace GameOpeningLines {

// The moves from the standard start to the last position known of a game with this opening
// number in the installed index; false when the index tells nothing of it (number 0, a number
// reached from more than one place, or a line whose keys do not follow from its moves).
bool knownMoves(quint32 opening, QList<Move> &moves);

} // namespace GameOpeningLines
