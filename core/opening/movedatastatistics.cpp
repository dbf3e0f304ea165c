/*
 * Turns the running sums of one move into a finished row, leaving out averages when no game was
 * rated.
 */
#include "movedatastatistics.h"

#include "elo.h"

#include <algorithm>
#include <cmath>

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
        // m_points counts half points: 3 in 2 games give 75 percent.
        row.setRatingPerformance(
            Elo::performance(double(m_opponentRatingSum) / m_ratedGames, m_points * 50.0 / m_ratedGames));
    }
    return row;
}
