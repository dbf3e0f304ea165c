// The positions the fuzz targets read their input in: the start position and one with Black to
// move, castling rights, an en-passant square and promotions for both sides; the chess tables are
// built on first use.
#pragma once

#include "board.h"

inline const Board &fuzzStartPosition()
{
    static const Board board = [] {
        Board::initialize();
        return Board(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    }();
    return board;
}

inline const Board &fuzzBlackToMove()
{
    fuzzStartPosition();
    static const Board board(QStringLiteral("r3k2r/1P6/8/3pP3/8/8/6p1/R3K2R b KQkq d6 0 40"));
    return board;
}
