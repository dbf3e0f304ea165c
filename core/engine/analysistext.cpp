// The text forms of an analysis line.
#include "analysis.h"

#include "text.h"

QString Analysis::formattedTimeElapsed() const
{
    const int seconds = m_timeElapsed / 1000;
    const int hours = seconds / 3600;
    const int minutes = seconds / 60 % 60;
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString Analysis::nodeStatistics() const
{
    //: Total number positions analyzed and positions per second
    return tr("%1 nodes (%2 nps)").arg(Text::prefixNumber(m_nodes), Text::prefixNumber(m_nodesPerSecond));
}

QString Analysis::statistics() const
{
    if (m_depth == 0)
        return {};
    QString text = formattedTimeElapsed() + QStringLiteral("/%1").arg(m_depth);
    if (m_selectiveDepth != 0)
        text += QStringLiteral("-%1").arg(m_selectiveDepth);
    if (m_currentMoveNumber != 0 && m_legalMoves != 0)
        text += QStringLiteral(", %1/%2").arg(m_currentMoveNumber).arg(m_legalMoves);
    if (!m_currentMoveText.isEmpty())
        text += QStringLiteral(": ") + m_currentMoveText;
    text += QStringLiteral(", ") + nodeStatistics();
    if (m_tablebaseHits != 0) {
        //: Tablebase hits from engine
        text += QStringLiteral(", ") + tr("%1 tbhits").arg(Text::prefixNumber(m_tablebaseHits));
    }
    return text;
}
