/*
 * Counts thinking time by differences of a monotonic clock, not by counting ticks, so a late or
 * missed tick loses no time. start and resume note the starting moment, and checkTime charges the
 * running side for what has not been charged yet. Finished states go on an undo stack whose last
 * entry is the one to restore; takeback and replay move entries between it and the redo stack.
 */
#include "clocks.h"

#include <limits>

void Clock::add(qint64 ms)
{
    // A negative amount is turned round for deduct: add(-2000) on 1500 ms leaves 0.
    if (ms > 0)
        m_left += ms;
    else
        deduct(-ms);
}

void Clock::deduct(qint64 ms)
{
    m_left = ms >= m_left ? 0 : m_left - ms;
}

QString Clock::text() const
{
    // Rounds up, so 299001 ms still shows "5.00" and 299000 ms shows "4.59". Thus "0.00" appears
    // only when nothing is left.
    const qint64 seconds = (m_left + 999) / 1000;
    if (seconds < 3600)
        return QStringLiteral("%1.%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2.%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

Clocks::Clocks(QObject *parent, MonotonicClock clock)
    : QObject(parent)
    , m_clock(std::move(clock))
{
    // now calls m_clock without a check, so an empty function has to be replaced here.
    if (!m_clock) {
        m_systemClock.start();
        m_clock = [this] { return m_systemClock.elapsed(); };
    }
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &Clocks::checkTime);
}

void Clocks::setTimeControl(const TimeControl &timeControl)
{
    m_timeControl = timeControl;
    resetClocks();
    m_undoStates.clear();
    // The full clocks become the bottom entry of the undo stack, which a take-back to the start
    // restores; hence the reset comes first.
    saveClockState();
    emit timeControlChanged(m_timeControl);
}

void Clocks::resetClocks()
{
    for (const Color color : {White, Black}) {
        clock(color).setTime(m_timeControl.initialTimeMs(color));
        emit timeChanged(color);
    }
}

void Clocks::checkTime()
{
    if (!m_tick.isActive())
        return;
    // With a start at 1000 and an overhead of 15, a check at 2000 charges 985 and brings m_charged
    // to 1000; one at 3010 charges 1010. Inside the free time the result is negative and counts as
    // 0.
    qint64 d = now() - m_startedAt - m_charged;
    if (d <= 0)
        d = 0;
    m_charged += d;
    Clock &running = clock(m_runningColor);
    const QString before = running.text();
    running.deduct(d);
    if (running.text() != before)
        emit timeChanged(m_runningColor);
    if (running.isForfeited()) {
        // Stopped before the signal, so that handlers find no running clock and the flag is not
        // reported again at the next tick.
        m_tick.stop();
        emit forfeit(m_runningColor);
    }
}

void Clocks::startTicking()
{
    // The first moments after a start are free: they are the engine's and the board's reaction.
    m_charged = m_overhead;
    m_startedAt = now();
    m_tick.start();
}

void Clocks::start(Color color)
{
    if (m_tick.isActive()) {
        // Charges the side that was running, so it must come before m_runningColor changes.
        checkTime();
        m_tick.stop();
    }
    m_runningColor = color == Black ? Black : White;
    if (!m_timeControl.isTimeEnabled())
        return;
    startTicking();
}

void Clocks::stop()
{
    if (!m_tick.isActive())
        return;
    // checkTime does nothing once the timer is stopped, so the last part of a second is charged
    // first.
    checkTime();
    m_tick.stop();
}

void Clocks::resume()
{
    if (m_timeControl.isTimeEnabled())
        startTicking();
}

void Clocks::moveMade(int moveNumber, Color color)
{
    saveClockState();
    // The move number goes up after Black's move: after Black's 40th the position has number 41,
    // so 1 is taken off to get 40.
    const qint64 ms = m_timeControl.addedTimeMs(color == Black ? moveNumber - 1 : moveNumber);
    if (ms > 0) {
        clock(color).add(ms);
        emit timeChanged(color);
    }
}

void Clocks::saveClockState()
{
    m_undoStates.append(state());
    m_redoStates.clear();
}

void Clocks::restore(const State &state)
{
    m_clocks[White].setTime(state.first);
    m_clocks[Black].setTime(state.second);
    emit timeChanged(White);
    emit timeChanged(Black);
}

void Clocks::shift(QList<State> &from, QList<State> &to, int plies)
{
    // An odd number of plies hands the turn to the other side.
    if (plies % 2 != 0)
        m_runningColor = oppositeColor(m_runningColor);
    m_tick.stop();
    // With states s0 to s3, a take-back of 3 leaves s0 to be restored; a replay of 1 then brings
    // back s1.
    for (int i = 0; i < plies && !from.isEmpty(); ++i)
        to.append(from.takeLast());
    if (!m_undoStates.isEmpty())
        restore(m_undoStates.constLast());
}

void Clocks::takeback(int plies)
{
    shift(m_undoStates, m_redoStates, plies);
}

void Clocks::replay(int plies)
{
    shift(m_redoStates, m_undoStates, plies);
}

void Clocks::setTime(Color color, qint64 ms)
{
    clock(color).setTime(ms);
    emit timeChanged(color);
}

void Clocks::addToClock(Color color, qint64 ms)
{
    clock(color).add(ms);
}

int Clocks::milisecondsLeft(Color color) const
{
    // The clock counts in 64 bits, so a larger value is capped, not wrapped to a negative one.
    return int(qMin(clock(color).milisecondsLeft(), qint64(std::numeric_limits<int>::max())));
}

QString Clocks::engineTimeString(int moveNumber) const
{
    if (!m_timeControl.isTimeEnabled())
        return m_timeControl.engineTimeString(moveNumber);
    return QStringLiteral("wtime %1 btime %2 ")
               .arg(m_clocks[White].milisecondsLeft())
               .arg(m_clocks[Black].milisecondsLeft())
        + m_timeControl.engineTimeString(moveNumber);
}
