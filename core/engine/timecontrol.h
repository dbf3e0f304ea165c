// How much thinking time a game gives: a game time per side, optionally with an increment per
// move or renewed every so many moves, or a fixed time per move. Its compact text form ("300",
// "180:300", "300+2", "5400@40", "m5000") is what the play and match settings store.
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
    // Starting times in seconds.
    void setTime(int seconds) { m_time[White] = m_time[Black] = seconds; }
    void setTime(Color color, int seconds) { m_time[color == Black ? Black : White] = seconds; }
    int time(Color color) const { return m_time[color == Black ? Black : White]; }
    void setIncrement(int seconds) { m_increment = seconds; }
    int increment() const { return m_increment; }
    void setMoveTime(int ms) { m_moveTime = ms; }
    int moveTime() const { return m_moveTime; }
    void setMoves(int moves) { m_moves = moves; }
    int moves() const { return m_moves; }

    // The colour's starting time; the increment when it has none.
    int initialTime(Color color) const;
    bool isTimeEnabled() const { return m_mode != TimePerMove; }
    QString toString() const;
    QString description() const;
    // Seconds added after the side completes the move with that number.
    int addedTime(int moveNumber) const;
    // The "go" arguments the time control itself defines for that move number.
    QString engineTimeString(int moveNumber) const;

private:
    TimeControlMode m_mode = GameTime;
    int m_time[2] = {0, 0};
    int m_increment = 0;
    int m_moveTime = 0;
    int m_moves = unlimitedMoves;
};
