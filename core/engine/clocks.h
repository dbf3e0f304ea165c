// The two chess clocks of a game against an engine or of an engine match: one Clock per colour,
// counting down while its side thinks, under a TimeControl. They tick once a second, report
// changes of the shown time and a fallen flag, add the time control's bonus after each move, keep
// the clock state of every move for take-back and replay, and give the engine its "go" times.
//
// Time is read from a monotonic clock in milliseconds; the default is the system's, and tests
// bring their own and run the tick themselves (checkTime).
#pragma once

#include "timecontrol.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>

#include <functional>

class Clock
{
public:
    // A positive amount is added; anything else is taken away, down to 0.
    void add(qint64 ms);
    void deduct(qint64 ms);
    void setTime(qint64 ms) { m_left = ms < 0 ? 0 : ms; }
    qint64 milisecondsLeft() const { return m_left; }
    bool isForfeited() const { return m_left <= 0; }
    // "5.00" (minutes.seconds), "1:30.00" from an hour on; a started second counts as a full one.
    QString text() const;

private:
    qint64 m_left = 0;
};

class Clocks : public QObject
{
    Q_OBJECT

public:
    using MonotonicClock = std::function<qint64()>;

    static constexpr int defaultOverhead = 15;

    explicit Clocks(QObject *parent = nullptr, MonotonicClock clock = {});

    void setTimeControl(const TimeControl &timeControl);
    const TimeControl &timeControl() const { return m_timeControl; }

    void start(Color color);
    void stop();
    void resume();
    bool isClockRunning() const { return m_tick.isActive(); }
    bool isClockRunning(Color color) const { return m_tick.isActive() && color == m_runningColor; }
    Color lastColor() const { return m_runningColor; }

    // The side of colour completed a move; moveNumber is that of the position after it.
    void moveMade(int moveNumber, Color color);
    void takeback(int plies);
    void replay(int plies);
    void saveClockState();
    void resetClocks();

    void setTime(Color color, qint64 ms);
    void addToClock(Color color, qint64 ms);
    int milisecondsLeft(Color color) const;
    QString formattedTime(Color color) const { return clock(color).text(); }
    bool isForfeited(Color color) const { return clock(color).isForfeited(); }
    bool isForfeited() const { return isForfeited(White) || isForfeited(Black); }

    QString engineTimeString(int moveNumber) const;

    void setOverhead(int ms) { m_overhead = ms; }

    // The tick: charges the running clock for the time since the last check.
    void checkTime();

signals:
    void timeControlChanged(const TimeControl &timeControl);
    void timeChanged(Color color);
    void forfeit(Color color);

private:
    using State = QPair<qint64, qint64>;

    Clock &clock(Color color) { return m_clocks[color == Black ? Black : White]; }
    const Clock &clock(Color color) const { return m_clocks[color == Black ? Black : White]; }
    State state() const { return {m_clocks[White].milisecondsLeft(), m_clocks[Black].milisecondsLeft()}; }
    void restore(const State &state);
    void startTicking();
    void shift(QList<State> &from, QList<State> &to, int plies);
    qint64 now() const { return m_clock(); }

    Clock m_clocks[2];
    MonotonicClock m_clock;
    QElapsedTimer m_systemClock;
    qint64 m_startedAt = 0;
    qint64 m_charged = 0;
    int m_overhead = defaultOverhead;
    QTimer m_tick;
    Color m_runningColor = White;
    TimeControl m_timeControl;
    QList<State> m_undoStates;
    QList<State> m_redoStates;
};
