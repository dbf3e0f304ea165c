// One board of the match runner: the match's two engines play its games there one at a time,
// through the sessions, clocks and rules of the engine-match tab. Every move an engine names is
// checked against the position; a move that is not legal there forfeits the game, as do a flag
// that falls, an engine that ends, and one that gives no move in time. An engine that ended is
// started again before the next game.
#pragma once

#include "clocks.h"
#include "engine.h"
#include "evaluationhistory.h"
#include "match.h"
#include "timecontrol.h"

#include "game.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// What the runner asks beyond the match settings.
struct MatchRules
{
    TimeControl timeControl;
    // "go movetime" of this many milliseconds instead of the clocks, when not 0.
    int moveTimeMs = 0;
    // Milliseconds of each move the clock does not charge: the time the messages take.
    int overheadMs = Clocks::defaultOverhead;
    // A draw by adjudication after this many plies, when not 0.
    int maxPlies = 0;
    // Resignation and draws by both engines' evaluations, as the tab's adjudication.
    bool adjudicate = false;
    // Each move's time, evaluation and clock as comments.
    bool comments = true;
    // Positions go to the engines with X-FEN castling letters (KQkq for the outermost rooks).
    bool xfen = false;
};

// The time an engine took for its moves.
struct EngineTimes
{
    int moves = 0;
    qint64 totalMs = 0;
    qint64 longestMs = 0;

    void add(qint64 ms);
    EngineTimes &operator+=(const EngineTimes &other);
};

class MatchTable : public QObject
{
    Q_OBJECT

public:
    MatchTable(const Match &match, const MatchRules &rules, QObject *parent = nullptr);
    ~MatchTable() override;

    // Starts both engines; `ready` follows once both have answered.
    void start();
    // Plays game number `number` of the match (1 the first) as soon as both engines are ready.
    void play(int number);

    // Engine 0 is the one the match configures for White, engine 1 the other.
    const EngineTimes &times(int engine) const { return m_times[engine]; }

signals:
    void ready();
    // The game with its result and tags; reason tells how it ended ("checkmate", "X: time
    // forfeit", ...).
    void gameFinished(int number, const Game &game, const QString &reason);
    // An engine could not be started, or ended before it answered.
    void failed(const QString &message);

private:
    void createEngine(int index);
    void onEngineReady(int index);
    void onEngineExited(int index);
    void startGame();
    void nextMove();
    void onBestMove(int index, const Move &move);
    void onInvalidMove(int index, const QString &text);
    void onAnalysis(int index, const Analysis &analysis);
    void onFlag(Color color);
    void onDeadline();
    // The game ends with the result; termination is the PGN word for how.
    void finish(Result result, const QString &reason, const QString &termination);
    void forfeit(Color color, const QString &why, const QString &termination);
    Color colorOf(int index) const;
    int engineOf(Color color) const;
    QString label(Color color) const;

    const Match &m_match;
    const MatchRules m_rules;
    Engine *m_engines[2] = {nullptr, nullptr};
    bool m_ready[2] = {false, false};
    bool m_everReady[2] = {false, false};
    EngineTimes m_times[2];
    Game m_game;
    int m_number = 0;
    bool m_pending = false;
    bool m_playing = false;
    Clocks m_clocks;
    QTimer m_deadline;
    QElapsedTimer m_thinking;
    Color m_awaited = NoColor;
    // By colour: 0 White, 1 Black.
    EvaluationHistory m_evaluations[2];
    Analysis m_lastAnalysis[2];
};
