// How much thinking time a game gives: a game time per side, optionally with an increment per
// move or renewed every so many moves, or a fixed time per move. Its compact text form ("300",
// "180:300", "300+2", "5400@40", "m5000") is what the play and match settings store; the times
// in it are seconds, with up to three decimals ("1+0.1", "0.5:2"), and are kept to the millisecond.
#pragma once

#include "pieces.h"

#include <QCoreApplication>
#include <QString>

enum TimeControlMode {
    GameTime = 0,
    GameTimeWithIncrement = 1,
    TimePerPeriod = 2,
    TimePerMove = 3,
};

class TimeControl
{
    Q_DECLARE_TR_FUNCTIONS(TimeControl)

public:
    // Moves per period when none are given: in effect, never renewed.
    static constexpr int unlimitedMoves = 10000000;

    TimeControl() = default;
    // Reads the text form.
    explicit TimeControl(const QString &text);

    void setMode(TimeControlMode mode) { m_mode = mode; }
    TimeControlMode mode() const { return m_mode; }
    // Starting times and the increment in whole seconds (a fraction is dropped), and in milliseconds.
    void setTime(int seconds) { m_timeMs[White] = m_timeMs[Black] = qint64(seconds) * 1000; }
    void setTime(Color color, int seconds)
    {
        m_timeMs[color == Black ? Black : White] = qint64(seconds) * 1000;
    }
    int time(Color color) const { return int(timeMs(color) / 1000); }
    qint64 timeMs(Color color) const { return m_timeMs[color == Black ? Black : White]; }
    void setIncrement(int seconds) { m_incrementMs = qint64(seconds) * 1000; }
    int increment() const { return int(m_incrementMs / 1000); }
    qint64 incrementMs() const { return m_incrementMs; }
    void setMoveTime(int ms) { m_moveTime = ms; }
    int moveTime() const { return m_moveTime; }
    void setMoves(int moves) { m_moves = moves; }
    int moves() const { return m_moves; }

    // The colour's starting time in milliseconds; the increment when it has none.
    qint64 initialTimeMs(Color color) const;
    bool isTimeEnabled() const { return m_mode != TimePerMove; }
    QString toString() const;
    QString description() const;
    // Milliseconds added after the side completes the move with that number.
    qint64 addedTimeMs(int moveNumber) const;
    // The "go" arguments the time control itself defines for that move number.
    QString engineTimeString(int moveNumber) const;

private:
    TimeControlMode m_mode = GameTime;
    qint64 m_timeMs[2] = {0, 0};
    qint64 m_incrementMs = 0;
    int m_moveTime = 0;
    int m_moves = unlimitedMoves;
};
