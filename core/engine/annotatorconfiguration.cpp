/*
 * Holds the engine's effort as a time per game, a time per position or a depth, and turns it into
 * the figures and "go" arguments of a search; also sums up values above a threshold. A time per
 * game yields a time per position only once setMoves has spread it.
 */
#include "annotatorconfiguration.h"

#include <limits>

void AnnotatorConfiguration::setTimePerGame(int ms)
{
    m_timePerGame = ms;
    m_timePerMove = 0;
    m_depth = 0;
}

void AnnotatorConfiguration::setTimePerMove(int ms)
{
    m_timePerMove = ms;
    m_depth = 0;
    m_timePerGame = 0;
}

// 60000 ms over 40 positions give 1500 ms each. Without a time per game nothing changes.
void AnnotatorConfiguration::setMoves(int positions)
{
    if (positions > 0 && m_timePerGame > 0)
        m_timePerMove = m_timePerGame / positions;
}

int AnnotatorConfiguration::timePerMove() const
{
    if (m_depth > 0) {
        // Depth 1291 cubed already exceeds a 32-bit int, hence the wide product and the cap.
        const qint64 cube = qint64(m_depth) * m_depth * m_depth;
        return int(qMin(cube, qint64(std::numeric_limits<int>::max())));
    }
    return m_timePerMove;
}

QString AnnotatorConfiguration::uciTime() const
{
    if (isFixedDepth())
        return QStringLiteral("depth %1").arg(m_depth);
    // Eight times the time with nine moves to go: the engine spends about one share on this move.
    const qint64 clock = 8 * qint64(m_timePerMove);
    return QStringLiteral("wtime %1 btime %2 movestogo 9").arg(clock).arg(clock);
}

void Average::setThreshold(int threshold)
{
    m_threshold = threshold;
    m_minimum = 0;
    m_maximum = 0;
}

void Average::add(int value)
{
    if (value <= m_threshold)
        return;
    // Zero stands for no minimum yet.
    if (m_minimum == 0 || value < m_minimum)
        m_minimum = value;
    m_maximum = qMax(m_maximum, value);
    ++m_count;
    m_total += value;
}
