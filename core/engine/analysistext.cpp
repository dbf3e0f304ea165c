// The text forms of an analysis line: the evaluation, the search figures and comments for games.
// The moves and the layouts of the panels are in analysislayout.cpp.
#include "analysis.h"

#include "text.h"

namespace {

QString symbolText(Analysis::Symbol symbol)
{
    switch (symbol) {
    case Analysis::SameMoveBetter:
        return QStringLiteral("\u2197");
    case Analysis::SameMoveWorse:
        return QStringLiteral("\u2198");
    case Analysis::NewBestMove:
        return QStringLiteral("\u2191");
    case Analysis::FallenMove:
        return QStringLiteral("\u2193");
    default:
        return QString();
    }
}

} // namespace

QString Analysis::evaluationText() const
{
    if (isEmpty())
        return {};
    if (isMate())
        return QStringLiteral("#%1").arg(m_mate);
    const QString pawns = QString::number(m_evaluation / 100.0, 'f', 2);
    return m_evaluation > 0 ? QStringLiteral("+") + pawns : pawns;
}

QString Analysis::evaluationHtml(int number) const
{
    if (isEmpty())
        return QStringLiteral("<i>%1</i>").arg(tr("No analysis"));
    const int sign = isMate() ? m_mate : m_evaluation;
    const QString colour = sign < 0 ? QStringLiteral("class=\"black\"") : QStringLiteral("class=\"white\"");
    return QStringLiteral("<a href=\"pv:%1.999\" %2><b>%3/%4%5</b></a>")
        .arg(QString::number(number), colour, evaluationText(), QString::number(m_depth), symbolText(m_symbol));
}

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

QString Analysis::wdlScore() const
{
    if (!hasWdl())
        return {};
    const Result results[3] = {WhiteWins, Draw, BlackWins};
    const char signs[3] = {'+', '=', '-'};
    QString text;
    for (int i = 0; i < 3; ++i) {
        const int figure = m_wdl[results[i]];
        text += QStringLiteral("%1.%2%%3").arg(figure / 10).arg(figure % 10).arg(QLatin1Char(signs[i]));
        if (i < 2)
            text += QLatin1Char(' ');
    }
    return text;
}

QString Analysis::comment(const QString &label, CommentFormat form) const
{
    switch (form) {
    case ShortComment:
        return QStringLiteral("%1: %2/%3").arg(label, evaluationText(), QString::number(m_depth));
    case TimedComment:
        return QStringLiteral("%1 (%2): %3/%4")
            .arg(label, formattedTimeElapsed(), evaluationText(), QString::number(m_depth));
    }
    return {};
}
