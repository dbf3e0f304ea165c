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
    // Adds the games gathered apart that come after these (the row names the last game added).
    void add(const MoveDataStatistics &later);
    MoveData moveData() const;
    Move move() const { return m_move; }

private:
    bool m_anyGame = false;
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
    m_anyGame = true;
    m_game = game;
    if (!m_move.isLegal())
        m_move = move;
    if (result < ResultUnknown || result > BlackWins)
        return;
    ++m_results[result];
    m_lastYear = std::max(m_lastYear, year);
    // Worked out without branches: results and ratings follow no pattern from game to game.
    const bool rated = (result != ResultUnknown) & (whiteRating > 0) & (blackRating > 0)
        & !((result == WhiteWins) & (whiteRating - blackRating > RatingWindow))
        & !((result == BlackWins) & (blackRating - whiteRating > RatingWindow));
    const bool white = sideToMove == White;
    const int rating = white ? whiteRating : blackRating;
    const int opponent = white ? blackRating : whiteRating;
    const int mask = -int(rated);
    m_ratedGames += int(rated);
    m_ratingSum += rating & mask;
    m_opponentRatingSum
        += std::clamp<qint64>(opponent, qint64(rating) - RatingWindow, qint64(rating) + RatingWindow) & mask;
    m_points += ((int(result == (white ? WhiteWins : BlackWins)) << 1) | int(result == Draw)) & mask;
}

inline void MoveDataStatistics::add(const MoveDataStatistics &later)
{
    if (!later.m_anyGame)
        return;
    m_anyGame = true;
    m_game = later.m_game;
    if (!m_move.isLegal())
        m_move = later.m_move;
    for (int r = 0; r < 4; ++r)
        m_results[r] += later.m_results[r];
    m_ratingSum += later.m_ratingSum;
    m_opponentRatingSum += later.m_opponentRatingSum;
    m_points += later.m_points;
    m_ratedGames += later.m_ratedGames;
    m_lastYear = std::max(m_lastYear, later.m_lastYear);
}
