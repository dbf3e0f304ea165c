/*
 * Converts between percentage scores and rating differences by table lookup. One table, built at
 * static initialisation, is indexed by percentage and searched in reverse for a difference.
 * Single-game changes search a separate table of thresholds.
 */
#include "elo.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

QList<int> percentageToRatingDiff()
{
    static const int upperHalf[51] = {0, 7, 14, 21, 29, 36, 43, 50, 57, 65, 72, 80, 87, 95, 102, 110,
        117, 125, 133, 141, 149, 158, 166, 175, 184, 193, 202, 211, 220, 230, 240, 251, 262, 273, 284,
        296, 309, 322, 336, 351, 366, 383, 401, 422, 444, 470, 501, 538, 589, 677, 800};
    QList<int> table(101);
    // Mirroring the upper half keeps the table ascending from -800 to 800, as the binary search in
    // lowerBound() requires.
    for (int p = 0; p <= 50; ++p) {
        table[50 + p] = upperHalf[p];
        table[50 - p] = -upperHalf[p];
    }
    return table;
}

// Half away from zero, saturated so that absurd inputs cannot overflow.
int roundHalfAway(double value)
{
    // Only NaN differs from itself; clamping would let it through to an undefined int conversion.
    if (!(value == value))
        return 0;
    return int(std::clamp(std::round(value), -2147483648.0, 2147483647.0));
}

} // namespace

const QList<int> Elo::m_percentageToRatingDiff = percentageToRatingDiff();

const QList<int> Elo::m_ratingDiffToPercentage = {3, 10, 17, 25, 32, 39, 46, 53, 61, 68, 76, 83, 91, 98,
    106, 113, 121, 129, 137, 145, 153, 162, 170, 179, 188, 197, 206, 215, 225, 235, 245, 256, 267, 278,
    290, 302, 315, 328, 344, 357, 374, 391, 411, 432, 456, 484, 517, 559, 619, 735, 10000};

const int Elo::m_resultScore[4] = {0, 100, 50, 0};

int Elo::performance(double averageRating, double percentage)
{
    const int p = std::clamp(roundHalfAway(percentage), 0, 100);
    // Summed in 64 bits because the rounded average may already be at an int limit; 2400 at 75
    // percent gives 2400 + 193 = 2593.
    return int(qBound(qint64(INT_MIN), qint64(roundHalfAway(averageRating)) + m_percentageToRatingDiff.at(p),
        qint64(INT_MAX)));
}

int Elo::ratingChange(int rating, int opponentRating, Result result)
{
    if (rating == 0 || opponentRating == 0 || result == ResultUnknown || result < 0 || result > 3)
        return 0;
    const qint64 difference = std::abs(qint64(rating) - opponentRating);
    // The number of entries smaller than the difference.
    const int smaller = int(std::lower_bound(m_ratingDiffToPercentage.begin(), m_ratingDiffToPercentage.end(),
                                difference, [](int entry, qint64 d) { return entry < d; })
        - m_ratingDiffToPercentage.begin());
    // A gap of 100 has 14 smaller entries: the higher rated player is expected to score 64 and
    // gains 36 by winning.
    const int expected = rating <= opponentRating ? 50 - smaller : 50 + smaller;
    return m_resultScore[result] - expected;
}

int Elo::lowerBound(const QList<int> &list, int value)
{
    return int(std::lower_bound(list.begin(), list.end(), value) - list.begin());
}

int Elo::tqpRatingChange(int percentage)
{
    return m_percentageToRatingDiff.at(std::clamp(percentage, 0, 100));
}

int Elo::tqpExpectedPercentage(int ratingDifference)
{
    // Between two entries the higher percentage is taken: 100 lies between 95 and 102, giving 64.
    return lowerBound(m_percentageToRatingDiff, ratingDifference);
}
