// The tab in which the user plays one game against one UCI engine on a clock. The game's whole
// set-up travels in its tags ("White", "Black", "Human", "TimeControl", the Elo tags, "Ponder",
// "Variant", and on resume "WhiteClock"/"BlackClock"). The tab runs the engine, lets it answer
// from a book while the book lasts, keeps the clocks, announces the end of the game, lets the
// engine resign, and offers hints, draw offers, pause, a forced move, take-back, replay,
// swapping sides and editing the position. A finished game goes to the played-games database
// and is rated; an unfinished one is kept in the settings for the next start.
#pragma once

#include "coachexplorer.h"
#include "zereztab.h"

#include <analysis.h>
#include <evaluationhistory.h>

#include <QPointer>
#include <QRandomGenerator>

class BookInterface;
class ClockExplorer;
class Engine;
class EngineData;
class HelperRequest;
class MoveDataList;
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

    Engine *engine() const { return m_engine; }
    ClockExplorer *clockPanel() const { return m_clock; }
    SaveExplorer *savePanel() const { return m_save; }
    CoachExplorer *coachPanel() const { return m_coach; }
    BookInterface *book() const { return m_book; }
    Color playerColor() const;
    Color engineColor() const;
    bool isPaused() const { return m_paused; }
    bool isRunning() const;
    bool isPlayerToMove() const;
    bool isEngineToMove() const;
    int bookLimit() const { return m_bookLimit; }
    Move hint() const { return m_hint; }
    const Analysis &lastAnalysis() const { return m_analysis; }
    // The engine side's Elo tag; 2800 when it is missing or not a positive number.
    int engineRating() const;
    // Tests draw the book's chance from a seeded generator.
    void seedRandom(quint32 seed) { m_random.seed(seed); }

signals:
    void analysisUpdated(int index, const Analysis &analysis);
    void engineCreated(const QString &label);
    void engineMoved(const Move &move);
    void takebackExecuted();

protected:
    bool event(QEvent *event) override;

private:
    void startEngine(const EngineData &data);
    void onEngineStarted();
    void engineOrBookMove();
    void engineMove();
    void onBookMove(const MoveDataList &moves);
    void onEngineMove(Move move);
    void onPlayerMove(Move move);
    void makeMove(Move move);
    void onEngineMoveShown();
    Game::Status checkGameStatus();
    void showFinalGameMessage(Game::Status status);
    void setResult(Result result);
    void engineAnalysis(const Analysis &analysis);
    void onForfeit(Color color);
    void onInvalidMove(const QString &text);
    void onEngineExited();
    void setPaused(bool paused);
    void resumeGame();
    void forceMove();
    void takeback();
    void replay();
    void replayEngineMove();
    void swapPlayers();
    void onEditPosition();
    void browseGame(const QUrl &url);
    // A click on a player's name in the notation header: the engine's name shows what is known
    // of the running engine, its options as it plays them, read-only.
    void showEngine(const QString &tag);
    void resign();
    void applyOrientation();
    void refreshNotation();
    void lockBoard();
    void showHint(Move move);

    // Saving and assistance.
    void requestHint();
    void hintReceived(const QList<QString> &lines);
    void checkDrawOffer();
    void saveGame();
    void rateGame();
    void saveLiveGame();
    void connectEboard();
    void syncEboard();
    bool isTournamentMode() const;
    bool isEboardReceiver() const;

    Engine *m_engine = nullptr;
    ClockExplorer *m_clock = nullptr;
    QPointer<CoachExplorer> m_coach;
    SaveExplorer *m_save = nullptr;
    int m_startPly = 0;
    int m_engineElo = 0;
    Analysis m_analysis;
    EvaluationHistory m_evaluations;
    BookInterface *m_book = nullptr;
    HelperRequest *m_hintRequest = nullptr;
    Move m_hint;
    bool m_rated = true;
    int m_bookLimit = 9999;
    bool m_paused = false;
    // Whether the tab was ever on screen, and whether the user's clock waits for that.
    bool m_everShown = false;
    bool m_userClockWaits = false;
    int m_resignState = 0;
    QList<Move> m_takenBack;
    bool m_eboardLinked = false;
    QRandomGenerator m_random;
};
