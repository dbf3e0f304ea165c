/*
 * Turns win, draw and loss counts into a score and carries it through the logistic curve into
 * rating points. The interval is built on the score scale and just its two ends are converted, so
 * it can be lopsided in Elo and infinite on one side. text() gathers the figures into one line.
 */
#include "matchscore.h"

#include <cmath>
#include <limits>

namespace {

// The two-sided 95 % quantile of the normal distribution.
constexpr double z95 = 1.959963984540054;

QString signedElo(double elo)
{
    if (std::isinf(elo))
        return elo > 0 ? QStringLiteral("+inf") : QStringLiteral("-inf");
    // No "-0.0" for an even score.
    return QString::asprintf("%+.1f", elo + 0.0);
}

} // namespace

MatchScore::MatchScore(int wins, int draws, int losses)
    : m_wins(wins)
    , m_draws(draws)
    , m_losses(losses)
{ }

double MatchScore::score() const
{
    return games() == 0 ? 0.5 : (m_wins + 0.5 * m_draws) / games();
}

double MatchScore::eloDifference(double score)
{
    if (score <= 0)
        return -std::numeric_limits<double>::infinity();
    if (score >= 1)
        return std::numeric_limits<double>::infinity();
    // A score of 0.55 gives 1 / 0.55 - 1 = 0.818, whose logarithm is -0.0872, hence +34.9.
    return -400.0 * std::log10(1.0 / score - 1.0);
}

double MatchScore::standardError() const
{
    if (games() == 0)
        return 0;
    const double s = score();
    const double variance
        = (m_wins * (1 - s) * (1 - s) + m_draws * (0.5 - s) * (0.5 - s) + m_losses * s * s) / games();
    return std::sqrt(variance / games());
}

double MatchScore::lowerBound() const
{
    return eloDifference(score() - z95 * standardError());
}

double MatchScore::upperBound() const
{
    return eloDifference(score() + z95 * standardError());
}

double MatchScore::likelihoodOfSuperiority() const
{
    const int decisive = m_wins + m_losses;
    if (decisive == 0)
        return 0.5;
    // The normal distribution function of (wins - losses) / sqrt(wins + losses); 6 wins and 4
    // losses give 0.736, however many draws.
    return 0.5 * (1 + std::erf((m_wins - m_losses) / std::sqrt(2.0 * decisive)));
}

QString MatchScore::text() const
{
    return QStringLiteral("%1, 95 % interval %2 .. %3 (score %4 %, LOS %5 %)")
        .arg(signedElo(eloDifference()), signedElo(lowerBound()), signedElo(upperBound()))
        .arg(100 * score(), 0, 'f', 1)
        .arg(100 * likelihoodOfSuperiority(), 0, 'f', 1);
}
