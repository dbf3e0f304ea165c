// Random legal games from a fixed seed, for tests and the replay benchmark.
#pragma once

#include "board.h"

#include <QByteArray>

#include <random>
#include <vector>

namespace randomgames {

// One legal move chosen at random, or the zero move when there is none.
inline Move randomMove(const Board &board, std::mt19937 &rng)
{
    MoveBuffer buffer;
    const int count = board.generateLegalMoves(buffer);
    if (count == 0)
        return Move();
    std::uniform_int_distribution<int> pick(0, count - 1);
    return buffer.moves[pick(rng)];
}

// The stored main line (two bytes a ply, big-endian) of a random game of at most `plies` plies.
inline QByteArray randomGame(
    const Board &start, int plies, std::mt19937 &rng, std::vector<Move> *moves = nullptr)
{
    QByteArray bytes;
    Board board = start;
    for (int i = 0; i < plies; ++i) {
        const Move move = randomMove(board, rng);
        if (move.moveIsZero())
            break;
        const quint16 stored = move.getSmallMove();
        bytes.append(char(stored >> 8));
        bytes.append(char(stored & 0xFF));
        if (moves)
            moves->push_back(move);
        board.doMove(move);
    }
    return bytes;
}

} // namespace randomgames
