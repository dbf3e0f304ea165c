// Annotates the games of a set with a UCI engine and the helper process and stores them back. For
// each game it asks the helper for the book verdict of every move and for the game's surprising
// moves, then walks the game backwards from its end, searches every position outside reliable
// book and judges the move played there against the engine's best move: bad moves get a NAG, the
// engine's evaluation as a comment and its line as a variation; surprising moves that the engine
// also chose get "!"; a summary sentence closes the game. Accepted lines go into the analysis
// cache.
//
// It lives on the GUI thread and never blocks: each step is started by the answer to the one
// before. Waits that depend on other programs end: the helper's answers after bookWaitMs and
// surpriseWaitMs + surpriseWaitPerPlyMs per ply (the run goes on without them), and an engine that
// fails to start or ends during a run ends the run as a cancellation does.
#pragma once

#include "analysis.h"
#include "annotatorconfiguration.h"

#include "game.h"
#include "gameset.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

class BookAnnotator;
class Database;
class Engine;
class HelperRequest;
class ProgressOperation;

class Annotator : public QObject
{
    Q_OBJECT

public:
    static constexpr int bookWaitMs = 30000;
    static constexpr int surpriseWaitMs = 60000;
    static constexpr int surpriseWaitPerPlyMs = 1000;

    // One side's mistakes in a game, in centipawn-like units.
    struct Error
    {
        int blunders = 0;
        int mistakes = 0;
        int inaccuracies = 0;
        int moves = 0;
        int sum = 0;

        // Counts a judged move: its loss against the best move, weighed by how much the position
        // was already decided, at most 300.
        void add(int played, int best, int nag);
        int average() const { return moves == 0 ? 0 : sum / moves; }
        QString averageText() const;
        void clear() { *this = Error(); }
    };

    // The engine's line of the position being searched, and the one accepted for the position
    // searched before (one ply later in the game).
    struct AnalysisInfo
    {
        Analysis current;
        Analysis previous;

        void clear();
        void nextMove();
    };

    explicit Annotator(QObject *parent = nullptr);
    ~Annotator() override;

    // Starts a run over the games of the set, stored back into the set's database; nothing for an
    // empty set. A database closed during the run is neither read nor written any more.
    void analyze(const AnnotatorConfiguration &configuration, const GameSet &set);
    bool isBusy() const { return !m_set.isEmpty(); }
    // Whether the book verdict of the node's move is reliable at the run's effort.
    bool inBook(unsigned short node = Game::NoNode) const;

    // The NAG of a move from the mover's best and played evaluations, with the run's thresholds.
    int evaluateMove(int best, int played) const;
    static int evaluateMove(int best, int played, const QList<int> &thresholds, bool showInaccuracies);
    // The ladder [-easyWin, -win, -advantage, -edge, edge, advantage, win, easyWin] of the settings.
    static QList<int> thresholds();
    static QString errorString(const Error &error);
    // The sentence that closes an annotated game, for the colour setting.
    static QString summary(Color color, const Error &white, const Error &black);
    // Writes the summary after the game's last main-line move, replacing an earlier one unless
    // the comments were all removed before.
    static void writeSummary(Game &game, const QString &sentence, bool overwritten);

    // Test hook: shorter helper waits; 0 restores the defaults.
    static void setHelperWaits(int bookMs, int surpriseMs, int perPlyMs);

signals:
    void gameAnnotated(int number);
    void finished(const QString &message);

private:
    enum class Waiting { Nothing, Book, Surprise };

    void startStep();
    bool nextGame();
    void annotateGame();
    void bookStep(const QList<QString> &lines);
    void surpriseStep(const QList<QString> &lines);
    void positionStep();
    void lineStep(const Analysis &line);
    void bestMoveStep(Move move);
    void judge();
    void addVariation();
    void gameDone();
    bool store();
    void endRun();
    void endRunCancelled();
    void checkCancel();
    void helperTimedOut();
    void engineExited();
    void waitForHelper(Waiting what, int ms);
    QString label() const;
    // The number of games in the set's database; 0 once it was closed.
    qint64 databaseSize() const;
    QString databaseName() const;

    AnnotatorConfiguration m_configuration;
    QPointer<Engine> m_engine;
    ProgressOperation *m_progress = nullptr;
    int m_gameIndex = 0;
    Game m_game;
    // The main line as loaded: what must still be stored under the number when writing back.
    Game m_loaded;
    GameSet m_set {nullptr};
    QPointer<Database> m_database;
    BookAnnotator *m_bookAnnotator;
    HelperRequest *m_bookRequest;
    HelperRequest *m_surpriseRequest;
    QTimer m_cancelTimer;
    QTimer m_helperTimer;
    Waiting m_waiting = Waiting::Nothing;
    AnalysisInfo m_analysis;
    QSet<unsigned short> m_surpriseMoves;
    Error m_errors[2];
    QList<int> m_thresholds;
};
