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

enum class Style { Random, Forcing, Pawns };

// A random legal move; played for captures and promotions, games reach endings, several queens
// and under-promotions; played for pawn moves, they reach promotions and en-passant captures.
inline Move styledMove(const Board &board, Style style, std::mt19937 &rng)
{
    MoveBuffer buffer;
    const int count = board.generateLegalMoves(buffer);
    if (count == 0)
        return Move();
    std::vector<Move> preferred;
    for (const Move &m : buffer)
        if (style == Style::Forcing ? m.isTactical() : board.pieceTypeAt(m.from()) == Pawn)
            preferred.push_back(m);
    if (style != Style::Random && !preferred.empty() && rng() % 4 != 0)
        return preferred[rng() % preferred.size()];
    return buffer.moves[rng() % unsigned(count)];
}

// The moves of a game of at most `plies` plies played in that style.
inline std::vector<Move> styledGame(Board board, int plies, Style style, std::mt19937 &rng)
{
    std::vector<Move> moves;
    for (int i = 0; i < plies; ++i) {
        const Move m = styledMove(board, style, rng);
        if (m.moveIsZero())
            break;
        moves.push_back(m);
        board.doMove(m);
    }
    return moves;
}

// The stored main line (two bytes a ply, big-endian) of the moves.
inline QByteArray storedLine(const std::vector<Move> &moves)
{
    QByteArray bytes;
    for (const Move &m : moves) {
        bytes.append(char(m.getSmallMove() >> 8));
        bytes.append(char(m.getSmallMove() & 0xFF));
    }
    return bytes;
}

} // namespace randomgames
