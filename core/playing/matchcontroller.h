// The rules of a match between two UCI engines, without a widget: the engines take turns on the
// game under chess clocks, optionally from their own opening books, games are adjudicated by the
// engines' evaluations, each move gets its evaluation comment, every finished game goes to the
// engine-games database and the running score makes the title; the next game follows after a
// pause until the games set up are played. Its view (the match tab) shows the game and the clocks
// it plays on, animates the moves announced here and reports the end of each animation
// (moveShown).
#pragma once

#include "playstatus.h"

#include <analysis.h>
#include <evaluationhistory.h>
#include <game.h>
#include <match.h>
#include <results.h>

#include <QObject>

class BookInterface;
class Clocks;
class DatabaseList;
class Engine;
class MoveDataList;
class QTimer;
class TimeControl;

class MatchController : public QObject
{
    Q_OBJECT

public:
    // The game and the clocks stay the caller's; finished games go to the engine-games database
    // through the open databases (through its file without them).
    MatchController(Game &game, Clocks *clocks, DatabaseList *databases = nullptr, QObject *parent = nullptr);
    ~MatchController() override;

    void startMatch(const Match &match);
    // The view has shown the last move (the end of its animation): the game goes on.
    void moveShown();
    // The flag of that side fell.
    void flagFell(Color color);
    void setPaused(bool paused);
    // Ends the running game with the result (unfinished for ResultUnknown).
    void adjudicate(Result result);
    // The waits before a game's first move and between games (tests shorten them).
    void setDelays(int firstMoveMs, int nextGameMs);

    const Match &match() const { return m_match; }
    const Results &results() const { return m_results; }
    bool isPaused() const { return m_paused; }
    Engine *engine(Color color) const { return m_engines[slot(color)]; }
    BookInterface *book(Color color) const { return m_books[slot(color)]; }
    const EvaluationHistory &evaluations(Color color) const { return m_evaluations[slot(color)]; }
    Clocks *clocks() const { return m_clocks; }
    TimeControl timeControl() const;
    // "A - B 2.5:1.5 (+2-1=1)": the engines in set-up order, their scores and the run.
    QString title() const;

signals:
    void gameStarted(const QString &white, const QString &black);
    void analysisUpdated(Color color, const Analysis &analysis);
    void engineStarted(Color color, const QString &name);
    // A game went to the engine-games database.
    void gameSaved(int gameNumber);
    // The engine's chosen move with the line it came with (no moves for a book move), before it
    // is made; moveNumber is that of the position before it.
    void moveChosen(Color mover, int moveNumber, const Analysis &line);
    // The move was added to the game: the view shows it and calls moveShown at the end.
    void movePlayed(const Move &move);
    void notationChanged();
    void boardChanged();
    void titleChanged(const QString &title);
    // After a game: what the notation shows under its header.
    void subtitleChanged(const QString &subtitle);
    void pausedChanged(bool paused);
    void soundDue(const QString &name);
    void notified(const QString &text);
    void errorOccurred(const QString &text);
    void statusChanged(PlayStatus status);

private:
    friend class MatchControllerTest;

    static int slot(Color color) { return color == Black ? 1 : 0; }
    void createEngine(Color color);
    void onEngineStarted();
    void nextGame();
    void nextMove();
    void startEngine();
    void onEngineMove(const Move &move);
    void onEngineInvalidMove(const QString &text);
    void onAnalysisUpdated(const Analysis &analysis);
    void onBookMove(const MoveDataList &moves);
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

    Game &m_game;
    Clocks *m_clocks;
    DatabaseList *m_databases;
    Match m_match;
    Engine *m_engines[2] = {nullptr, nullptr};
    int m_startedEngines = 0;
    Results m_results;
    int m_thinkStartMs = 0;
    int m_bookMisses[2] = {0, 0};
    bool m_paused = false;
    BookInterface *m_books[2] = {nullptr, nullptr};
    QTimer *m_bookTimeout;
    Analysis m_lastAnalysis[2];
    EvaluationHistory m_evaluations[2];
    // The colour whose search the game waits for; NoColor while no move is due from an engine.
    Color m_awaitedMove = NoColor;
    int m_firstMoveDelayMs = 1000;
    int m_nextGameDelayMs = 5000;
};
