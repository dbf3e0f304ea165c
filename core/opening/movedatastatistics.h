// The games of a database that play one move from a position, gathered into a move row. The
// opening tree adds every matching game, so adding is plain arithmetic on fixed fields.
#pragma once

#include "movedata.h"

#include <algorithm>

class MoveDataStatistics
{
public:
    // Inline: the tree adds every game of a database here.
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

inline void MoveDataStatistics::addGame(
    int game, Move move, Color sideToMove, Result result, int year, int whiteRating, int blackRating)
{
    // A win against a much weaker player tells nothing about a rating.
    constexpr int RatingWindow = 400;
    m_game = game;
    if (!m_move.isLegal())
        m_move = move;
    if (result < ResultUnknown || result > BlackWins)
        return;
    ++m_results[result];
    m_lastYear = std::max(m_lastYear, year);
    if (result == ResultUnknown || whiteRating <= 0 || blackRating <= 0)
        return;
    if (result == WhiteWins && whiteRating - blackRating > RatingWindow)
        return;
    if (result == BlackWins && blackRating - whiteRating > RatingWindow)
        return;
    const bool white = sideToMove == White;
    const int rating = white ? whiteRating : blackRating;
    const int opponent = white ? blackRating : whiteRating;
    const Result own = white ? result : result == WhiteWins ? BlackWins : result == BlackWins ? WhiteWins : result;
    ++m_ratedGames;
    m_ratingSum += rating;
    m_opponentRatingSum += std::clamp(opponent, rating - RatingWindow, rating + RatingWindow);
    m_points += own == WhiteWins ? 2 : own == Draw ? 1 : 0;
}
