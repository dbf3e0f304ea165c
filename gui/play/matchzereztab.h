// The tab that plays a match between two UCI engines. Its rules are a MatchController's, on the
// tab's game and the clock panel's clocks; the tab shows the game on the board (locked against
// the user) and in the notation, animates the engines' moves, keeps the clock, evaluation chart
// and engine panels, and carries the running score in its title.
#pragma once

#include "matchcontroller.h"
#include "zereztab.h"

class ClockExplorer;
class MatchEvaluationExplorer;

class MatchZerezTab : public ZerezTab
{
    Q_OBJECT

public:
    explicit MatchZerezTab(QWidget *parent = nullptr);
    ~MatchZerezTab() override;

    int mode() const override { return MatchMode; }
    void handleAction(const Action &action) override;
    void configureExplorer(AbstractExplorer *explorer) override;

    void startMatch(const Match &match);

    MatchController *controller() const { return m_play; }
    MatchEvaluationExplorer *chart() const { return m_chart; }
    ClockExplorer *clock() const { return m_clock; }

private:
    void showController();

    ClockExplorer *m_clock = nullptr;
    MatchEvaluationExplorer *m_chart = nullptr;
    MatchController *m_play = nullptr;
};
