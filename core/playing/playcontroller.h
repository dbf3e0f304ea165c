// The rules of one game of the user against one UCI engine on a clock, without a widget: whose
// turn it is, the engine's input and output, its book, the clocks, the end of the game and the
// engine's resignation, forfeits, draw offers, hints, take-back and replay, swapping sides, keeping
// the game (a game that ends goes to the played-games database and is rated at that moment, once;
// an unfinished one is saved as the user chose when closed, or stored for the next start; tournament
// mode's live file) and the moves of an electronic board.
//
// The game's whole set-up travels in its tags ("White", "Black", "Human", "TimeControl", the Elo
// tags, "Ponder", "Variant", and on resume "WhiteClock"/"BlackClock"). The controller plays on a
// game and on clocks its view owns; the view shows them, animates the moves announced here and
// reports the end of each engine move's animation (moveShown), and hands over the user's moves
// and commands.
#pragma once

#include "playstatus.h"

#include <analysis.h>
#include <evaluationhistory.h>
#include <game.h>

#include <QObject>
#include <QPointer>
#include <QRandomGenerator>

class BookInterface;
class Clocks;
class DatabaseList;
class Engine;
class EngineData;
class HelperRequest;
class MoveDataList;

class PlayController : public QObject
{
    Q_OBJECT

public:
    // The game and the clocks stay the caller's; the finished game goes to the played-games
    // database through the open databases (through its file without them).
    PlayController(Game &game, Clocks *clocks, DatabaseList *databases = nullptr, QObject *parent = nullptr);
    ~PlayController() override;

    // Sets the game up from its tags and runs the engine; false (with errorOccurred) when it
    // cannot be run.
    bool start(const Game &game, const EngineData &engine);
    // Resumes a game stored at the end of the last run: the engine is the listed one of the name
    // the game gives it, else the first listed; false without a listed engine.
    bool start(const Game &game);

    // The view was shown for the first time: a user's clock that waited for it starts.
    void viewShown();
    // A move of the user (board, command or electronic board); ignored unless it is the user's
    // turn and the move is legal.
    void playerMove(Move move);
    // The view has shown the last move (the end of a move animation, or at once).
    void moveShown();
    // The side loses on time: its flag fell (after the view asked the user, who took no extra
    // time), or its engine sent an illegal move. Nothing in tournament mode.
    void flagFell(Color color);
    // The result the user chose for saving an unfinished game.
    void setSaveResult(Result result) { m_saveResult = result; }

    void resign();
    void offerDraw();
    void requestHint();
    // Tells the engine to move now.
    void forceMove();
    void setPaused(bool paused);
    void takeback();
    // Plays the moves taken back again, or has the view show the engine's last move again.
    void replay();
    // The user takes the other side (the view asked first).
    void swapSides();
    // Around an edit of the position: the clocks stop, and an accepted edit starts the game again
    // from the new position; the game then resumes.
    void beginPositionEdit();
    void endPositionEdit(const Board *edited);
    // Whether the user may browse the game: only once it has ended.
    bool allowsBrowsing();

    // The electronic board: toggles the link for the owner (the object the board knows as its
    // receiver), gives the board the current position, and calls its attention.
    void toggleEboard(QObject *owner);
    bool isEboardReceiver() const;
    void syncEboard();
    void alertEboard();

    // The tab closes (the user's close): an unfinished game goes to the database when the user
    // chose so, a finished one is rated, and the game is cleared.
    void close(bool saveUnfinished);
    // At every close and at quit: an unfinished game is stored for the next start, else nothing.
    void storeForResume();

    Engine *engine() const { return m_engine; }
    Clocks *clocks() const { return m_clocks; }
    BookInterface *book() const { return m_book; }
    Color playerColor() const { return m_playerColor; }
    Color engineColor() const { return oppositeColor(m_playerColor); }
    bool isTournamentMode() const;
    bool isPaused() const { return m_paused; }
    bool isRunning() const;
    bool isPlayerToMove() const;
    bool isEngineToMove() const;
    int bookLimit() const { return m_bookLimit; }
    Move hint() const { return m_hint; }
    const Analysis &lastAnalysis() const { return m_analysis; }
    // The result an unfinished game is saved with: the user's choice or the program's proposal.
    Result saveResult() const { return m_saveResult; }
    // The engine side's Elo tag; 2800 when it is missing or not a positive number.
    int engineRating() const;
    // Tests draw the book's chance from a seeded generator.
    void seedRandom(quint32 seed) { m_random.seed(seed); }

signals:
    void engineCreated(const QString &label);
    void analysisUpdated(int index, const Analysis &analysis);
    // The engine chose its move; it is made right after.
    void engineMoved(const Move &move);
    // The engine's move was added to the game: the view shows it (animated, except in tournament
    // mode) and calls moveShown at the end.
    void engineMovePlayed(const Move &move);
    // Nothing was taken back: the view shows the engine's last move again.
    void engineMoveReplayed(const Move &move);
    void moveMade(const Move &move);
    void takebackExecuted();
    void notationChanged();
    void boardChanged();
    void boardLocked(bool locked);
    // The engine's turn began: the board is locked until the engine's move.
    void engineTurnBegan();
    // Tournament mode: the engine's move is shown at once and stays pending until the user's.
    void pendingChanged(bool pending);
    void soundDue(const QString &name);
    void notified(const QString &text);
    void errorOccurred(const QString &text);
    void statusChanged(PlayStatus status);
    void sidesChanged(Color player);
    // For the save choice of an unfinished game: whether it is still short, and the result the
    // program proposes (which is no choice of the user's).
    void shortGameChanged(bool isShort);
    void resultProposed(Result result);
    void hintShown(const Move &move);
    // The user's move, before it is made, for the coach.
    void moveToJudge(const Move &move);
    // The user's turn after the engine's move, for the window's attention.
    void attentionNeeded();
    // The game went to the played-games database.
    void gameSaved();

private:
    void startEngine(const EngineData &data);
    void onEngineStarted();
    void engineOrBookMove();
    void engineMove();
    void onBookMove(const MoveDataList &moves);
    void onEngineMove(Move move);
    void makeMove(Move move);
    Game::Status checkGameStatus();
    void showFinalGameMessage(Game::Status status);
    void setResult(Result result);
    void proposeResult(Result result);
    void engineAnalysis(const Analysis &analysis);
    void pause(bool paused);
    void onInvalidMove(const QString &text);
    void onEngineExited();
    void resumeGame();
    void lockForEngine();
    void refreshNotation();
    void showHint(Move move);
    void hintReceived(const QList<QString> &lines);
    // True (after saying so) while a result is set: the game's commands wait for a move.
    bool refusedAsFinished();
    void setPlayerColor(Color color);
    void saveGame();
    void rateGame();
    // The game has a result: it goes to the database and is rated, once.
    void recordFinishedGame();
    void saveLiveGame();

    Game &m_game;
    Clocks *m_clocks;
    DatabaseList *m_databases;
    Engine *m_engine = nullptr;
    Color m_playerColor = White;
    int m_startPly = 0;
    int m_engineElo = 0;
    Analysis m_analysis;
    EvaluationHistory m_evaluations;
    BookInterface *m_book = nullptr;
    HelperRequest *m_hintRequest = nullptr;
    Move m_hint;
    bool m_rated = true;
    bool m_recorded = false;
    int m_bookLimit = 9999;
    bool m_paused = false;
    Result m_saveResult = ResultUnknown;
    // Whether the view was ever shown, and whether the user's clock waits for that.
    bool m_viewShown = false;
    bool m_userClockWaits = false;
    int m_resignState = 0;
    QList<Move> m_takenBack;
    QPointer<QObject> m_eboardOwner;
    bool m_eboardLinked = false;
    QRandomGenerator m_random;
};
