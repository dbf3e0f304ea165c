// What the player did on an electronic board: the position the board shows is compared with
// the position the application expects, and the difference is read as nothing, a move, a
// takeback, a takeback and another move, a capture with its recapture, a result declared
// with the kings, or only a changed position.
#pragma once

#include "board.h"
#include "move.h"

#include <QList>

class MoveDetection
{
public:
    enum Outcome {
        NoChange = 0,
        MoveMade = 1,
        TakebackAndMove = 2,
        Takeback = 3,
        PositionChanged = 4,
        ResultDeclared = 5,
        TwoMoves = 6
    };

    MoveDetection(const Board &expected, Move lastMove);

    // For one call only: the copy of the expected position may be left changed.
    int detect(const Board &board);

    Move move() const { return m_move; }
    Move nextMove() const { return m_nextMove; }
    Result result() const { return m_result; }

    void findDifference(const Board &board);
    bool isTakeback(const Board &board);
    bool isResult(const Board &board);
    bool checkIdenticalRecapture(const Board &board);
    bool checkKingOnlyCastle(const Board &board);
    int findMove(const Board &board);
    bool checkEnPassant(const Board &board);
    bool checkRecapture(const Board &board);
    bool checkCastle(const Board &board);
    bool checkMove(const Move &move, const Board &board);
    bool checkMoves(unsigned char a, unsigned char b, unsigned char c, const Board &board);

private:
    bool changed(unsigned char square) const { return m_changes.contains(square); }
    bool changesAre(std::initializer_list<unsigned char> squares) const;
    int detectWithoutLastMove(const Board &board);

    Board m_position;
    Move m_lastMove;
    Move m_move;
    Move m_nextMove;
    Result m_result = ResultUnknown;
    QList<unsigned char> m_changes;
    int m_emptied = 0;
};
