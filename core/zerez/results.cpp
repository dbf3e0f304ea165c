/*
 * Adds up game outcomes and derives scores, percentages and display text from four counts. Sums
 * are formed in 64 bits and narrowed only when returned or stored as a count, so large tallies
 * stop at the limit. Percentages use the 64-bit sums directly and so keep the true total. The
 * storage form and the display form list the counts in different orders.
 */
#include "results.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Counts come from files and books of any size: sums stop at the limits of a count rather
// than wrap around.
int saturated(qint64 n)
{
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

void Results::clear()
{
    for (int &count : m_counts)
        count = 0;
}

int Results::at(int i) const
{
    // An index outside 0 to 3 reads as 0 here and is ignored by setAt(), unlike the unchecked
    // access by Result.
    return (i >= 0 && i < 4) ? m_counts[i] : 0;
}

void Results::setAt(int i, int n)
{
    if (i >= 0 && i < 4)
        m_counts[i] = n;
}

qint64 Results::finished64() const
{
    // The first operand is widened before adding; otherwise the sum of three counts could overflow
    // int.
    return qint64(m_counts[WhiteWins]) + m_counts[Draw] + m_counts[BlackWins];
}

qint64 Results::games64() const
{
    return finished64() + m_counts[0];
}

int Results::games() const
{
    return saturated(games64());
}

int Results::finishedGames() const
{
    return saturated(finished64());
}

int Results::differentResults() const
{
    // Counts how many of the four outcomes occurred at all, from 0 to 4.
    int different = 0;
    for (const int count : m_counts)
        different += count != 0;
    return different;
}

Results Results::operator+(const Results &other) const
{
    Results sum = *this;
    sum += other;
    return sum;
}

Results &Results::operator+=(const Results &other)
{
    // Each count stops at its limit on its own, so one full count leaves the others exact.
    for (int i = 0; i < 4; ++i)
        m_counts[i] = saturated(qint64(m_counts[i]) + other.m_counts[i]);
    return *this;
}

double Results::score() const
{
    return m_counts[WhiteWins] + 0.5 * m_counts[Draw];
}

double Results::score(Color c) const
{
    if (c == White)
        return score();
    return m_counts[BlackWins] + 0.5 * m_counts[Draw];
}

// White's score in percent of the finished games: 3 wins, 2 draws and 1 loss give (300 + 100) / 6,
// about 66.7. The test for zero avoids a division by zero.
double Results::percentage() const
{
    const qint64 finished = finished64();
    if (finished == 0)
        return 0.0;
    return (100.0 * m_counts[WhiteWins] + 50.0 * m_counts[Draw]) / finished;
}

// The share of one outcome among all games, unfinished ones included, unlike the overload without
// an argument.
double Results::percentage(Result r) const
{
    const qint64 all = games64();
    if (all == 0)
        return 0.0;
    return 100.0 * m_counts[r] / all;
}

QString Results::toString() const
{
    return QStringLiteral("%1 %2 %3 %4").arg(m_counts[0]).arg(m_counts[1]).arg(m_counts[2]).arg(m_counts[3]);
}

Results Results::fromString(const QString &text)
{
    Results results;
    const QStringList parts = text.split(QLatin1Char(' '));
    // Reads the order toString() writes. Missing or unreadable numbers become 0 and further parts
    // are ignored.
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        results.m_counts[i] = parts.at(i).toInt();
    return results;
}

QString Results::text(const QString &label, Result r) const
{
    const double rounded = std::round(percentage(r));
    // The label is joined on rather than passed through arg(), so a percent sign in it stays plain
    // text.
    return QStringLiteral("<b>") + label + QStringLiteral(":</b> ") + QStringLiteral("%L1").arg(m_counts[r])
        + QStringLiteral(" (") + QString::number(rounded, 'g', 6) + QStringLiteral("%)");
}

QString Results::text() const
{
    return text(QStringList());
}

QString Results::text(const QStringList &labels) const
{
    static const char *const defaults[4] = {
        QT_TRANSLATE_NOOP("MoveData", "White wins"),
        QT_TRANSLATE_NOOP("MoveData", "Black wins"),
        QT_TRANSLATE_NOOP("MoveData", "Draws"),
        QT_TRANSLATE_NOOP("MoveData", "Unfinished"),
    };
    // Labels passed in follow this display order, not the storage order.
    static const Result order[4] = {WhiteWins, BlackWins, Draw, ResultUnknown};
    QStringList lines;
    for (int i = 0; i < 4; ++i) {
        // Outcomes that never occurred get no line, but i still advances, so the remaining labels
        // keep their places. An empty tally gives an empty string.
        if (m_counts[order[i]] == 0)
            continue;
        const QString label
            = i < labels.size() ? labels.at(i) : QCoreApplication::translate("MoveData", defaults[i]);
        lines += text(label, order[i]);
    }
    return lines.join(QStringLiteral("<br>"));
}
