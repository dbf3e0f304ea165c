// Rating arithmetic after FIDE's tables: performance ratings, the rating change of one game,
// and the pair of conversions between score percentages and rating differences.
#pragma once

#include <QList>

#include "board.h"

class Elo
{
public:
    Elo() = delete;

    // The average rounded plus the rating difference that the percentage (rounded, 0 to 100)
    // stands for; both roundings go half away from zero.
    static int performance(double averageRating, double percentage);
    // Score minus expected score against one opponent, in hundredths of a game point.
    static int ratingChange(int rating, int opponentRating, Result result);
    // Index of the first element of an ascending list that is not smaller than the value.
    static int lowerBound(const QList<int> &list, int value);
    static int tqpRatingChange(int percentage);
    static int tqpExpectedPercentage(int ratingDifference);

    // Score percentage 0..100 → rating difference.
    static const QList<int> m_percentageToRatingDiff;
    // Entry i: the largest difference at which the stronger player is expected to score 50 + i.
    static const QList<int> m_ratingDiffToPercentage;
    // The score in percent of a result told from one player's side.
    static const int m_resultScore[4];
};
