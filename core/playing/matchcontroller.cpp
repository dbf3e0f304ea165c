/*
 * Runs an engine match as a chain of signals and timers. Once both engines have reported ready,
 * nextGame sets the board, and nextMove then checks for a verdict or a pause, starts the clock and
 * asks the book or the engine. The answer comes back through onBookMove or onEngineMove into
 * onMove, which plays it and announces it; the chain then waits for moveShown before the next
 * nextMove. Endings meet in gameFinished, which saves the game and schedules the next one. Slot 0
 * holds White's engine, book, analysis and evaluations and slot 1 Black's, while m_awaitedMove and
 * the game's result decide whether an answer still counts.
 */
#include "matchcontroller.h"

#include <bookinterface.h>
#include <clocks.h>
#include <configuration.h>
#include <engine.h>
#include <movedata.h>
#include <movesound.h>
#include <nagset.h>
#include <pgncomment.h>
#include <services.h>
#include <specialdatabase.h>
#include <timecontrol.h>

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTimer>

namespace {

// Serves both as the longest wait for a book's answer and as the least clock time at which a book
// is still asked, so on a timed game the wait fits into what is left.
constexpr int bookWaitMs = 1000;

} // namespace

MatchController::MatchController(Game &game, Clocks *clocks, DatabaseList *databases, QObject *parent)
    : QObject(parent)
    , m_game(game)
    , m_clocks(clocks)
    , m_databases(databases)
    , m_bookTimeout(new QTimer(this))
{
    // Both books report to one slot, which tells them apart by sender(). They are children of the
    // controller, so the destructor has only the engines to dispose of.
    for (BookInterface *&book : m_books) {
        book = new BookInterface(this);
        connect(book, &BookInterface::moves, this, &MatchController::onBookMove);
    }
    m_bookTimeout->setInterval(bookWaitMs);
    m_bookTimeout->setSingleShot(true);
    // A book that stays silent hands the move to the engine; such a timeout is not counted as a
    // miss.
    connect(m_bookTimeout, &QTimer::timeout, this, &MatchController::startEngine);
}

MatchController::~MatchController()
{
    // Disconnecting comes first, so that an engine going down during its deferred deletion is not
    // taken for a crash by a controller that is being destroyed.
    for (Engine *&engine : m_engines) {
        if (engine) {
            engine->disconnect(this);
            engine->deleteLater();
        }
        engine = nullptr;
    }
}

void MatchController::setDelays(int firstMoveMs, int nextGameMs)
{
    m_firstMoveDelayMs = firstMoveMs;
    m_nextGameDelayMs = nextGameMs;
}

TimeControl MatchController::timeControl() const
{
    return TimeControl(m_match.timeControl());
}

// --- match flow

void MatchController::startMatch(const Match &match)
{
    m_match = match;
    m_match.start();
    // The caller's game object is assigned to, not replaced, so the pointer each engine gets
    // through setGame stays valid from game to game.
    m_game = m_match.position(1);
    emit notationChanged();
    emit boardChanged();
    createEngine(White);
    m_books[0]->setCurrentKey(m_match.book(White));
    createEngine(Black);
    m_books[1]->setCurrentKey(m_match.book(Black));
    updateTitle();
}

// Fills the slot of a colour, at the start of a match and again after a forfeit. The colour is the
// one on the board now; currentColor translates it for the lookup in the match settings.
void MatchController::createEngine(Color color)
{
    const int index = slot(color);
    auto *engine = new Engine(m_match.engine(m_match.currentColor(color)));
    // The outgoing engine is cut off before its deletion, so neither a late move nor its exit
    // reaches the slots once the new engine has its place.
    if (m_engines[index]) {
        m_engines[index]->disconnect(this);
        m_engines[index]->deleteLater();
    }
    m_engines[index] = engine;
    connect(engine, &Engine::engineReady, this, &MatchController::onEngineStarted);
    connect(engine, &Engine::bestMove, this, &MatchController::onEngineMove);
    connect(engine, &Engine::invalidBestMove, this, &MatchController::onEngineInvalidMove);
    connect(engine, &Engine::analysisUpdated, this, &MatchController::onAnalysisUpdated);
    // After a failed start no ready signal is counted, so m_startedEngines stays below two and
    // nextGame does not begin.
    if (!engine->run()) {
        emit errorOccurred(tr("Cannot run engine %1.").arg(engine->label()) + QLatin1Char('\n') + tr("Missing executable file:")
            + QLatin1Char('\n') + engine->engineData().executable());
        return;
    }
    // The lambda carries the engine along because onEngineCrashed looks up the colour at the time
    // of the exit, and engines may have swapped slots since they were created.
    connect(engine, &ExternalProcess::exited, this, [this, engine] { onEngineCrashed(engine); });
    engine->setGame(&m_game);
}

void MatchController::onEngineStarted()
{
    // Reaching two starts a game, both at the beginning of the match and after a forfeit: forfeit
    // lowers the count to one, and the replacement engine brings it back to two here.
    if (++m_startedEngines == 2) {
        emit statusChanged(PlayStatus::Running);
        nextGame();
    }
}

void MatchController::nextGame()
{
    // A timed call can arrive after an engine has been lost; the game then waits for
    // onEngineStarted.
    if (m_startedEngines != 2)
        return;
    m_match.nextGame();
    m_game = m_match.position(-1);
    m_bookMisses[0] = m_bookMisses[1] = 0;
    m_awaitedMove = NoColor;
    // Swapping happens at every game from the second on, so the engine that is White in game 1 is
    // Black in game 2 and White again in game 3. Each book moves with its engine; the analyses and
    // evaluations need no swap, as they are cleared below.
    if (m_match.swapColors() && m_match.currentGame() >= 2) {
        std::swap(m_engines[0], m_engines[1]);
        std::swap(m_books[0], m_books[1]);
    }
    m_game.setTag(TagWhite, m_engines[0]->label());
    m_game.setTag(TagBlack, m_engines[1]->label());
    m_game.setTag(QStringLiteral("TimeControl"), m_match.timeControl());
    for (Color color : {White, Black}) {
        const int index = slot(color);
        Engine *engine = m_engines[index];
        m_evaluations[index].clear();
        m_lastAnalysis[index] = Analysis();
        engine->setGame(&m_game);
        engine->setPonderingEnabled(m_match.ponder(color));
        const int elo = m_match.eloLimit(m_match.currentColor(color));
        // With a limit of 0 neither the strength options nor the Elo tag are set.
        if (elo != 0 && engine->engineData().supportsFeature(EngineData::Feature(0))) {
            engine->setOption(QStringLiteral("UCI_LimitStrength"), true);
            engine->setOption(QStringLiteral("UCI_Elo"), elo);
            m_game.setTag(color == White ? TagWhiteElo : TagBlackElo, QString::number(elo));
        }
        emit engineStarted(color, engine->label());
    }
    emit notationChanged();
    updateTitle();
    emit boardChanged();
    m_clocks->setTimeControl(timeControl());
    emit gameStarted(m_engines[0]->label(), m_engines[1]->label());
    QTimer::singleShot(m_firstMoveDelayMs, Qt::PreciseTimer, this, &MatchController::nextMove);
}

void MatchController::moveShown()
{
    nextMove();
}

// Takes the game one move further; called after the first-move delay, when the view has shown a
// move, and when a pause ends. A finished game returns before the sound guard exists and so stays
// silent.
void MatchController::nextMove()
{
    if (m_game.result() != ResultUnknown)
        return;
    // Starting the sound player takes a process: it starts once the next engine has its "go".
    const auto sound = qScopeGuard([this, played = !m_game.atStart(), move = m_game.move()] {
        if (played)
            emit soundDue(MoveSound::humanMove(move));
    });
    const Color toMove = m_game.sideToMove();
    const bool adjudicate = Services::configuration()->boolValue(Configuration::engineMatchAdjudication);
    // Judged before the clock starts and before anyone is asked to move. A verdict sets the game's
    // result through gameFinished, and the test below then leaves the function.
    if (const Result verdict = Match::verdict(m_game, m_evaluations, adjudicate); verdict != ResultUnknown)
        gameFinished(verdict);
    if (m_paused || m_game.result() != ResultUnknown) {
        // A finished game's notation was brought up to date as it was saved.
        if (m_game.result() == ResultUnknown)
            emit notationChanged();
        m_clocks->stop();
        if (m_paused)
            emit statusChanged(PlayStatus::Paused);
        return;
    }
    // The clock runs before the book is asked, so waiting for a book costs the side to move its
    // own time.
    if (timeControl().isTimeEnabled())
        m_clocks->start(toMove);
    tryBook();
    // The notation grows with the game: rebuilt once the engine has its "go" and thinks meanwhile.
    emit notationChanged();
}

// Asks the book only if the side has one and at least bookWaitMs on a timed clock. Empty answers
// are tolerated through move 9; from move 10 on, a side with two misses goes straight to its
// engine.
void MatchController::tryBook()
{
    const Color toMove = m_game.sideToMove();
    const int index = slot(toMove);
    const bool ownBook = m_match.useExternalBook(m_match.currentColor(toMove));
    const bool timeLeft = !timeControl().isTimeEnabled() || m_clocks->milisecondsLeft(toMove) >= bookWaitMs;
    if (ownBook && timeLeft && (m_bookMisses[index] < 2 || m_game.moveNumber() < 10)) {
        m_bookTimeout->start();
        m_books[index]->query(m_game.position());
    } else {
        startEngine();
    }
}

void MatchController::onBookMove(const MoveDataList &moves)
{
    // The running timer marks an open query. An answer that comes after the timeout, or from the
    // book of the side not to move, is dropped, since the engine may already be thinking.
    if (!m_bookTimeout->isActive() || sender() != m_books[slot(m_game.sideToMove())])
        return;
    m_bookTimeout->stop();
    const Move move = m_game.position().checkedMove(moves.randomPlayable());
    if (move.isLegal()) {
        onMove(move);
        return;
    }
    // Only an empty answer is a miss. A list that merely yields no legal move leaves the count
    // alone, though the engine takes over in both cases.
    if (moves.isEmpty())
        ++m_bookMisses[slot(m_game.sideToMove())];
    startEngine();
}

void MatchController::startEngine()
{
    if (m_game.result() != ResultUnknown)
        return;
    const Color toMove = m_game.sideToMove();
    Engine *engine = m_engines[slot(toMove)];
    const TimeControl control = timeControl();
    const QString arguments = control.isTimeEnabled() ? m_clocks->engineTimeString(m_game.moveNumber())
                                                      : control.engineTimeString(m_game.moveNumber());
    // Set before the engine gets its "go", because onEngineMove drops an answer from any colour
    // but this one.
    m_awaitedMove = toMove;
    engine->startThinking(arguments);
    // The reference point for the time spent on this move; setComment subtracts the clock's later
    // reading from it. Time that went into a book query before this is not included.
    m_thinkStartMs = m_clocks->milisecondsLeft(toMove);
    Engine *other = m_engines[slot(oppositeColor(toMove))];
    if (other->isPonderingEnabled()) {
        // The pondering engine is told the number of its own next move: with White to move at move
        // 12 Black answers at move 12, but with Black to move there White's next move is 13.
        const int number = toMove == Black ? m_game.moveNumber() + 1 : m_game.moveNumber();
        other->ponder(control.isTimeEnabled() ? m_clocks->engineTimeString(number) : control.engineTimeString(number));
    }
}

Color MatchController::colorOf(const QObject *engine) const
{
    if (engine && engine == m_engines[0])
        return White;
    if (engine && engine == m_engines[1])
        return Black;
    return NoColor;
}

void MatchController::onEngineMove(const Move &move)
{
    // Only the search this game asked for: a stopped search or a finished game takes nothing.
    const Color color = colorOf(sender());
    if (color == NoColor || color != m_awaitedMove || m_game.result() != ResultUnknown || color != m_game.sideToMove())
        return;
    onMove(move);
}

void MatchController::onEngineInvalidMove(const QString &text)
{
    const Color color = colorOf(sender());
    if (color == NoColor || color != m_awaitedMove || m_game.result() != ResultUnknown || color != m_game.sideToMove())
        return;
    onInvalidMove(text);
}

// Book and engine moves both end here. The order matters: the clock stops first, the line is
// copied before it is cut, the move is added before its comment, and the comment reads the clock
// before moveMade.
void MatchController::onMove(Move played)
{
    m_awaitedMove = NoColor;
    const Move move = m_game.position().checkedMove(played);
    if (!move.isLegal()) {
        onInvalidMove(played.toAlgebraic());
        return;
    }
    m_clocks->stop();
    const Color mover = m_game.sideToMove();
    // A copy taken before truncateMove, so the comment and moveChosen get the line as the engine
    // sent it.
    Analysis line = m_lastAnalysis[slot(mover)];
    m_lastAnalysis[slot(mover)].truncateMove(move);
    emit moveChosen(mover, m_game.moveNumber(), line.variation().isEmpty() ? Analysis() : line);
    m_game.addMove(move);
    // The opponent's line from its previous turn is dropped, so that a book move it plays next
    // does not get an old evaluation as its comment.
    m_lastAnalysis[slot(m_game.sideToMove())] = Analysis();
    setComment(line);
    m_clocks->moveMade(m_game.moveNumber(), mover);
    emit movePlayed(move);
}

void MatchController::setComment(const Analysis &line)
{
    const int mode = Services::configuration()->intValue(Configuration::engineMatchEvaluation);
    const TimeControl control = timeControl();
    // The move is already on the board, so the mover is the side that is not to move.
    const Color mover = oppositeColor(m_game.sideToMove());
    // A move without a line, such as a book move, gets no evaluation. Mode 0 writes none, mode 1
    // comments the move itself, and other modes add the engine's line as a variation beside the
    // move and put the comment on its first move.
    if (mode != 0 && !line.variation().isEmpty()) {
        int budget;
        int used;
        if (control.isTimeEnabled()) {
            budget = m_clocks->milisecondsLeft(mover);
            // With 60000 ms at the start of thinking and 57500 ms now, 2500 ms were used. Without
            // a clock the engine's own elapsed time stands in.
            used = m_thinkStartMs - budget;
        } else {
            budget = control.moveTime();
            used = line.timeElapsed();
        }
        const QString comment = Match::moveComment(line, used, budget);
        if (mode == 1) {
            m_game.setComment(comment);
        } else {
            const unsigned short played = m_game.current();
            const unsigned short first = m_game.addVariation(m_game.previousMove(), line.variation());
            m_game.setComment(first, comment);
            // Back to the played move, since the clock comment below and the next move belong to
            // the main line.
            m_game.goToNode(played);
        }
    }
    if (Services::configuration()->boolValue(Configuration::engineMatchSaveClock) && control.isTimeEnabled()) {
        const QString clock = PgnComment::clockToString(m_clocks->milisecondsLeft(mover));
        // Appended to what is there, so in mode 1 the evaluation and the clock share one comment.
        const QString comment = m_game.comment();
        m_game.setComment(comment.isEmpty() ? clock : comment + QLatin1Char(' ') + clock);
    }
}

void MatchController::onAnalysisUpdated(const Analysis &analysis)
{
    // Filed under the colour of the engine that sent it; a pondering engine's guesses stay out.
    auto *engine = qobject_cast<Engine *>(sender());
    const Color color = colorOf(engine);
    // NoColor is tested first: it also covers a sender that is no engine, for which the pointer is
    // null and isPondering could not be called.
    if (color == NoColor || engine->isPondering() || color != m_game.sideToMove() || m_game.result() != ResultUnknown)
        return;
    m_lastAnalysis[slot(color)] = analysis;
    m_evaluations[slot(color)].add(m_game.plyCount(), analysis);
    emit analysisUpdated(color, analysis);
}

void MatchController::onInvalidMove(const QString &text)
{
    m_awaitedMove = NoColor;
    const QString note = tr("Illegal move: %1").arg(text);
    // At the start of the game there is no move to carry the comment, so the note goes before the
    // first one.
    if (m_game.atStart()) {
        m_game.setPrecomment(note);
    } else {
        const QString comment = m_game.comment();
        m_game.setComment(comment.isEmpty() ? note : comment + QLatin1Char(' ') + note);
    }
    forfeit(m_game.sideToMove(), false);
}

void MatchController::flagFell(Color color)
{
    forfeit(color, true);
}

void MatchController::forfeit(Color color, bool flagFell)
{
    if (m_game.result() != ResultUnknown)
        return;
    // The clocks stop by themselves when a flag falls.
    if (flagFell)
        m_game.addNag(color == White ? Nag(138) : Nag(139));
    else
        m_clocks->stop();
    m_awaitedMove = NoColor;
    // Must come before gameFinished, which with fewer than two started engines reports Stopped and
    // sets no timer. The next game is then started by the replacement engine's ready signal; after
    // the last game no replacement is made.
    --m_startedEngines;
    gameFinished(Match::forfeitResult(m_game.position(), color));
    if (!m_match.isLastGame())
        createEngine(color);
}

void MatchController::onEngineCrashed(Engine *engine)
{
    const Color color = colorOf(engine);
    if (color == NoColor)
        return;
    // Ending the match first makes gameFinished stop here instead of scheduling another game. A
    // crash between games finds a result already set and only reports the error.
    m_match.end();
    m_clocks->stop();
    m_awaitedMove = NoColor;
    if (m_game.result() == ResultUnknown)
        gameFinished(Match::forfeitResult(m_game.position(), color));
    emit errorOccurred(tr("Engine <b>%1</b> has unexpectedly quit.", "%1 is an engine name").arg(engine->label().toHtmlEscaped()));
}

void MatchController::adjudicate(Result result)
{
    if (m_game.result() == ResultUnknown)
        gameFinished(result);
}

void MatchController::gameFinished(Result result)
{
    // Cleared before the engines are stopped, so a best move sent in reply to the stop is ignored.
    // Stopping the book timer likewise voids an open book query.
    m_awaitedMove = NoColor;
    m_bookTimeout->stop();
    m_game.setResult(result);
    m_game.setTag(TagECO, m_game.eco());
    emit notationChanged();
    for (Engine *engine : m_engines)
        if (engine)
            engine->stop();
    // The game's number comes from its Round tag: an engine crash ends the match before this runs.
    const int number = m_game.tag(TagRound).toInt();
    m_results.add(m_match.credited(result, number));
    const QString prefix = m_match.isLastGame() ? QString()
                                                : tr("After game %1/%2: ").arg(m_match.currentGame()).arg(m_match.totalGames());
    updateTitle();
    emit subtitleChanged(prefix + title());
    SpecialDatabase(Paths::EngineGames, m_databases).appendGame(m_game);
    emit gameSaved(number);
    // Pending events run here, so other slots may be called before the tests below, which read the
    // match state as it is afterwards.
    QCoreApplication::processEvents();
    if (m_match.isLastGame() || m_startedEngines != 2)
        emit statusChanged(PlayStatus::Stopped);
    else
        QTimer::singleShot(m_nextGameDelayMs, Qt::CoarseTimer, this, &MatchController::nextGame);
}

QString MatchController::title() const
{
    QStringList parts;
    // Only counts above zero appear: three wins for the first side and nothing else give "(+3)",
    // and before any result the brackets are left out altogether.
    if (m_results[WhiteWins] > 0)
        parts << QStringLiteral("+%1").arg(m_results[WhiteWins]);
    if (m_results[BlackWins] > 0)
        parts << QStringLiteral("-%1").arg(m_results[BlackWins]);
    if (m_results[Draw] > 0)
        parts << QStringLiteral("=%1").arg(m_results[Draw]);
    const QString run = m_results[WhiteWins] + m_results[BlackWins] + m_results[Draw] > 0
                                ? QStringLiteral(" (%1)").arg(parts.join(QString()))
                                : QString();
    return QStringLiteral("%1 - %2 %3:%4%5")
        .arg(m_match.label(White), m_match.label(Black))
        .arg(m_results.score(White), 0, 'g', -1)
        .arg(m_results.score(Black), 0, 'g', -1)
        .arg(run);
}

void MatchController::updateTitle()
{
    emit titleChanged(title());
}

void MatchController::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    // Pausing interrupts nothing by itself. A move in progress is still finished and shown, and
    // nextMove then sees the flag, stops the clock and reports Paused.
    m_paused = paused;
    emit pausedChanged(paused);
    if (!paused) {
        nextMove();
        emit statusChanged(PlayStatus::Running);
        return;
    }
    const bool busy = (m_engines[0] && m_engines[0]->isBusy()) || (m_engines[1] && m_engines[1]->isBusy());
    // Each of the three tests means a move is still under way, from an engine or from a book, so
    // the view is told to expect one more; otherwise the pause is reported at once.
    if (busy || m_awaitedMove != NoColor || m_bookTimeout->isActive())
        emit notified(tr("Match will be paused after the next move"));
    else
        emit statusChanged(PlayStatus::Paused);
}
