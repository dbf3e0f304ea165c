// The games of a database that play one move from a position, gathered into a move row. The
// opening tree adds every matching game, so adding is plain arithmetic on fixed fields.
#pragma once

#include "movedata.h"

class MoveDataStatistics
{
public:
    void addGame(int game, Move move, Color sideToMove, Result result, int year, int whiteRating, int blackRating);
    MoveData moveData() const;
    Move move() const { return m_move; }

private:
    int m_game = 0;
    Move m_move;
    int m_results[4] = {0, 0, 0, 0};
    qint64 m_ratingSum = 0;
    qint64 m_opponentRatingSum = 0;
    int m_points = 0;
    int m_ratedGames = 0;
    int m_lastYear = 0;
};
