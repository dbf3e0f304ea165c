// The tab in which the user plays one game against one UCI engine on a clock. Its rules of play
// are a PlayController's, on the tab's game and the clock panel's clocks; the tab shows the game
// on the board and in the notation, animates the moves, plays the sounds, keeps the clock, save,
// coach and engine panels, hands the user's moves and commands to the controller and asks what
// needs a dialog (switching sides, editing the position, the engine's options).
#pragma once

#include "coachexplorer.h"
#include "playcontroller.h"
#include "zereztab.h"

#include <QPointer>

class ClockExplorer;
class SaveExplorer;

class PlayZerezTab : public ZerezTab
{
    Q_OBJECT

public:
    explicit PlayZerezTab(QWidget *parent = nullptr);
    ~PlayZerezTab() override;

    // Sets the game up from its tags and runs the engine; false when it cannot be run.
    bool start(const Game &game, const EngineData &engine);
    // Resumes a game stored at the end of the last run.
    bool start(const Game &game);

    int mode() const override { return PlayMode; }
    bool queryClose(CloseReason reason) override;
    void saveSettings() override;
    void handleAction(const Action &action) override;
    void configureExplorer(AbstractExplorer *panel) override;

    PlayController *controller() const { return m_play; }
    ClockExplorer *clockPanel() const { return m_clock; }
    SaveExplorer *savePanel() const { return m_save; }
    CoachExplorer *coachPanel() const { return m_coach; }

protected:
    bool event(QEvent *event) override;

private:
    void showController();
    // What the view shows of a started game; answers whether it started.
    bool showStart(bool started);
    void showSides(Color player);
    void applyOrientation();
    void swapPlayers();
    void editPosition();
    void browseGame(const QUrl &url);
    // A click on a player's name in the notation header: the engine's name shows what is known
    // of the running engine, its options as it plays them, read-only.
    void showEngine(const QString &tag);

    ClockExplorer *m_clock = nullptr;
    SaveExplorer *m_save = nullptr;
    QPointer<CoachExplorer> m_coach;
    PlayController *m_play = nullptr;
};
