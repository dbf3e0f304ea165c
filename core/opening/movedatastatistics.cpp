#include "movedatastatistics.h"

#include "elo.h"

#include <algorithm>
#include <cmath>

namespace {
// A win against a much weaker player tells nothing about a rating.
constexpr int RatingWindow = 400;
} // namespace

void MoveDataStatistics::addGame(
    int game, Move move, Color sideToMove, Result result, int year, int whiteRating, int blackRating)
{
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

MoveData MoveDataStatistics::moveData() const
{
    MoveData row(m_move);
    row.setGame(m_game);
    for (int r = ResultUnknown; r <= BlackWins; ++r)
        row.setResult(Result(r), m_results[r]);
    if (m_lastYear > 0)
        row.setLastYear(m_lastYear);
    if (m_ratedGames > 0) {
        row.setAverageRating(int(std::llround(double(m_ratingSum) / m_ratedGames)));
        row.setRatingPerformance(
            Elo::performance(double(m_opponentRatingSum) / m_ratedGames, m_points * 50.0 / m_ratedGames));
    }
    return row;
}
