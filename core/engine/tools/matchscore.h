// The score of a match from the first engine's side, and the rating difference it stands for:
// the logistic Elo difference of the score, its 95 % interval from the spread of the game
// results, and the likelihood that the first engine is the stronger (from the decisive games).
#pragma once

#include <QString>

class MatchScore
{
public:
    MatchScore(int wins, int draws, int losses);

    int games() const { return m_wins + m_draws + m_losses; }
    // 0 to 1; 0.5 without games.
    double score() const;
    // Rating difference for a score: infinite at 0 and 1.
    static double eloDifference(double score);
    double eloDifference() const { return eloDifference(score()); }
    // The bounds of the 95 % interval of the rating difference.
    double lowerBound() const;
    double upperBound() const;
    double likelihoodOfSuperiority() const;

    // "+34.9, 95 % interval -120.3 .. +190.1 (score 55.0 %, LOS 67.2 %)"
    QString text() const;

private:
    double standardError() const;

    int m_wins;
    int m_draws;
    int m_losses;
};
