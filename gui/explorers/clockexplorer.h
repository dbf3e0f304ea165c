// The chess clocks of a play or match tab: White's face on the left, Black's on the right, over
// the two game clocks. The tab drives the clocks through the panel; the panel shows the times,
// lets a stopped clock be corrected by clicking in tournament mode, and handles a fallen flag:
// the user may take extra minutes, an engine's overstep is reported.
#pragma once

#include "abstractexplorer.h"

#include <clocks.h>

class ClockLabel;

class ClockExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    explicit ClockExplorer(ZerezTab *tab, Clocks::MonotonicClock time = {});

    void start(Color color) { m_clocks->start(color); }
    void stop() { m_clocks->stop(); }
    void resume() { m_clocks->resume(); }
    void makeMove(int moveNumber, Color color) { m_clocks->moveMade(moveNumber, color); }
    void takeback(int plies) { m_clocks->takeback(plies); }
    void replay(int plies) { m_clocks->replay(plies); }
    void setTime(Color color, int ms) { m_clocks->setTime(color, ms); }
    int milisecondsLeft(Color color) const { return m_clocks->milisecondsLeft(color); }
    bool isClockRunning() const { return m_clocks->isClockRunning(); }
    bool isClockRunning(Color color) const { return m_clocks->isClockRunning(color); }
    bool isForfeited() const { return m_clocks->isForfeited(); }
    QString engineTimeString(int moveNumber) const { return m_clocks->engineTimeString(moveNumber); }
    const TimeControl &timeControl() const { return m_clocks->timeControl(); }
    void setTimeControl(const TimeControl &control) { m_clocks->setTimeControl(control); }
    Clocks *clocks() const { return m_clocks; }

    void setPlayerColor(Color color) { m_playerColor = color; }
    Color playerColor() const { return m_playerColor; }
    Color engineColor() const { return oppositeColor(m_playerColor); }
    void setForfeitWarning(bool on) { m_forfeitWarning = on; }
    bool forfeitWarning() const { return m_forfeitWarning; }

    // The factor for the board's move animation: quicker as the last mover's time runs short.
    qreal animationSpeedup() const;
    QSize sizeHint() const override;

signals:
    void forfeited(Color color);

private:
    void showTimeControl(const TimeControl &control);
    void refresh(Color color);
    void adjust(Color color, int seconds);
    void onForfeit(Color color);
    ClockLabel *label(Color color) const { return color == Black ? m_black : m_white; }

    ClockLabel *m_white;
    ClockLabel *m_black;
    Clocks *m_clocks;
    Color m_playerColor = White;
    bool m_forfeitWarning = true;
};
