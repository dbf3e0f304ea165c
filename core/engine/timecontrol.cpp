/*
 * Turns a thinking-time setting from its stored text into numbers, and those into a readable
 * description, clock values and the arguments of an engine's "go" command. The constructor picks
 * the mode from the marks in the text and fills the fields; the other methods switch on that mode,
 * and toString writes a form the constructor can read again. Times stay in milliseconds and become
 * seconds only in text. Move numbers count from 1, which the period arithmetic relies on.
 */
#include "timecontrol.h"

#include "numbertext.h"

namespace {

// Milliseconds as seconds with no more decimals than they need: "300", "0.1", "2.25".
QString secondsText(qint64 ms)
{
    QString text = QString::number(ms / 1000);
    if (const qint64 fraction = ms % 1000; fraction != 0) {
        // Padding to three digits keeps the zeros that follow the point: 2050 ms leaves 50,
        // written "050" and trimmed to "05", so the result is "2.05" and not "2.5".
        QString digits = QStringLiteral("%1").arg(fraction, 3, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return text;
}

} // namespace

TimeControl::TimeControl(const QString &text)
{
    QString times = text;
    if (text.startsWith(QLatin1Char('m'))) {
        m_mode = TimePerMove;
        m_timeMs[White] = m_timeMs[Black] = 1000;
        bool ok = false;
        const int ms = text.mid(1).toInt(&ok);
        // Text that is no whole number, or one below 100, gives the minimum: "m50" becomes 100 ms,
        // "m5000" stays 5000.
        m_moveTime = ok && ms >= 100 ? ms : 100;
        return;
    }
    if (text.contains(QLatin1Char('+'))) {
        m_mode = GameTimeWithIncrement;
        times = text.section(QLatin1Char('+'), 0, 0);
        m_incrementMs = millisecondsOrZero(text.section(QLatin1Char('+'), 1, 1));
    } else if (text.contains(QLatin1Char('@'))) {
        m_mode = TimePerPeriod;
        times = text.section(QLatin1Char('@'), 0, 0);
        m_moves = decimalOrZero(text.section(QLatin1Char('@'), 1, 1));
    }
    // Any "+" or "@" part is already cut off here, so a colon can only separate White's time from
    // Black's.
    if (times.contains(QLatin1Char(':'))) {
        m_timeMs[White] = millisecondsOrZero(times.section(QLatin1Char(':'), 0, 0));
        m_timeMs[Black] = millisecondsOrZero(times.section(QLatin1Char(':'), 1, 1));
    } else {
        m_timeMs[White] = m_timeMs[Black] = millisecondsOrZero(times);
    }
}

qint64 TimeControl::initialTimeMs(Color color) const
{
    const qint64 ms = timeMs(color);
    // A "0+2" game thus starts with 2000 ms on the clock instead of none.
    return ms > 0 ? ms : m_incrementMs;
}

QString TimeControl::toString() const
{
    if (m_mode == TimePerMove)
        return m_moveTime == 0 ? QStringLiteral("m0.1") : QStringLiteral("m%1").arg(m_moveTime);
    QString text = secondsText(m_timeMs[White]);
    if (m_timeMs[Black] != m_timeMs[White])
        text += QLatin1Char(':') + secondsText(m_timeMs[Black]);
    if (m_mode == TimePerPeriod)
        text += QStringLiteral("@%1").arg(m_moves);
    else if (m_mode == GameTimeWithIncrement)
        text += QLatin1Char('+') + secondsText(m_incrementMs);
    return text;
}

QString TimeControl::description() const
{
    // Without a translation Qt writes the plural text for every count: one takes the singular.
    const int minutes = int(qMin(m_timeMs[White], m_timeMs[Black]) / 60000);
    switch (m_mode) {
    case GameTime:
        return minutes == 1 ? tr("1 minute per game") : tr("%n minutes per game", nullptr, minutes);
    case GameTimeWithIncrement:
        return (minutes == 1 ? tr("1 minute per game plus %1 seconds per move")
                             : tr("%n minutes per game plus %1 seconds per move", nullptr, minutes))
            .arg(secondsText(m_incrementMs));
    case TimePerPeriod:
        return (minutes == 1 ? tr("1 minute for each %1 moves") : tr("%n minutes for each %1 moves", nullptr, minutes))
            .arg(m_moves);
    case TimePerMove:
        if (m_moveTime >= 2000)
            return tr("%n seconds per move", nullptr, m_moveTime / 1000);
        if (m_moveTime != 0)
            return tr("1 second per move");
        return tr("%L1 second per move").arg(0.1, 0, 'g', 1);
    }
    return {};
}

qint64 TimeControl::addedTimeMs(int moveNumber) const
{
    switch (m_mode) {
    case TimePerPeriod:
        // With 40 moves, time is added after moves 40, 80 and so on. The test for zero must come
        // first, as it guards the remainder.
        return m_moves > 0 && moveNumber % m_moves == 0 ? qMin(m_timeMs[White], m_timeMs[Black]) : 0;
    case GameTimeWithIncrement:
        return m_incrementMs;
    default:
        return 0;
    }
}

QString TimeControl::engineTimeString(int moveNumber) const
{
    switch (m_mode) {
    case GameTimeWithIncrement:
        return QStringLiteral("winc %1 binc %2").arg(m_incrementMs).arg(m_incrementMs);
    case TimePerPeriod:
        if (m_moves == 0)
            return {};
        // Counts the move about to be played: with 40 moves, move 1 gives 40, move 40 gives 1 and
        // move 41 gives 40 again.
        return QStringLiteral("movestogo %1").arg(qint64(m_moves) - (qint64(moveNumber) - 1) % m_moves);
    case TimePerMove:
        return QStringLiteral("wtime %1 btime %2 movestogo 9").arg(8 * qint64(m_moveTime)).arg(8 * qint64(m_moveTime));
    case GameTime:
        break;
    }
    return {};
}
