// The tab that plays a match between two UCI engines: the engines take turns on the tab's game
// under chess clocks, optionally from their own opening books, with adjudication by their
// evaluations and per-move evaluation comments. Every finished game goes to the engine-games
// database and the running score stands in the tab title.
#pragma once

#include "zereztab.h"

#include <analysis.h>
#include <evaluationhistory.h>
#include <match.h>
#include <movedata.h>
#include <results.h>

class BookInterface;
class ClockExplorer;
class Engine;
class MatchEvaluationExplorer;
class QTimer;
class TimeControl;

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

    const Match &match() const { return m_match; }
    const Results &results() const { return m_results; }
    bool isPaused() const { return m_paused; }
    Engine *engine(Color color) const { return m_engines[color == Black ? 1 : 0]; }
    BookInterface *book(Color color) const { return m_books[color == Black ? 1 : 0]; }
    MatchEvaluationExplorer *chart() const { return m_chart; }
    const EvaluationHistory &evaluations(Color color) const { return m_evaluations[color == Black ? 1 : 0]; }
    ClockExplorer *clock() const { return m_clock; }

signals:
    void gameStarted(const QString &white, const QString &black);
    void analysisUpdated(Color color, const Analysis &analysis);
    void engineStarted(Color color, const QString &name);
    // A game went to the engine-games database (for tests and the status bar).
    void gameSaved(int gameNumber);

public slots:
    void setPaused(bool paused);

private slots:
    void nextGame();
    void nextMove();
    void startEngine();
    void onEngineStarted();
    void onEngineMove(const Move &move);
    void onEngineInvalidMove(const QString &text);
    void onAnalysisUpdated(const Analysis &analysis);
    void onBookMove(const MoveDataList &moves);
    void onForfeit(Color color);

private:
    friend class MatchZerezTabTest;

    static int slot(Color color) { return color == Black ? 1 : 0; }
    void createEngine(Color color);
    void onEngineCrashed(Engine *engine);
    void tryBook();
    void onMove(Move move);
    void onInvalidMove(const QString &text);
    // Loses the game for the colour: on time, or by an illegal or missing move.
    void forfeit(Color color, bool flagFell);
    void setComment(const Analysis &line);
    void gameFinished(Result result);
    void updateTitle();
    // The colour whose slot holds the engine, or NoColor.
    Color colorOf(const QObject *engine) const;
    TimeControl timeControl() const;

    Match m_match;
    Engine *m_engines[2] = {nullptr, nullptr};
    int m_startedEngines = 0;
    Results m_results;
    int m_thinkStartMs = 0;
    int m_bookMisses[2] = {0, 0};
    bool m_paused = false;
    ClockExplorer *m_clock;
    MatchEvaluationExplorer *m_chart;
    BookInterface *m_books[2];
    QTimer *m_bookTimeout;
    Analysis m_lastAnalysis[2];
    EvaluationHistory m_evaluations[2];
    // The colour whose search the game waits for; NoColor while no move is due from an engine.
    Color m_awaitedMove = NoColor;
    bool m_sleepPrevented = false;
};
