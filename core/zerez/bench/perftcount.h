// Counting the leaf nodes of the legal move tree: the guard of move generation, shared by the
// perft program and the tests.
#pragma once

#include "board.h"

// The last ply is counted from the move list without making the moves.
inline quint64 perftCount(const Board &board, int depth)
{
    if (depth <= 0)
        return 1;
    MoveBuffer moves;
    const int n = board.generateLegalMoves(moves);
    if (depth == 1)
        return quint64(n);
    quint64 nodes = 0;
    for (int i = 0; i < n; ++i) {
        Board next(board);
        next.doMove(moves.moves[i]);
        nodes += perftCount(next, depth - 1);
    }
    return nodes;
}
