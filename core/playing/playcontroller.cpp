/*
 * Drives a game between the user and a chess engine as a chain of signals, with no thread or loop
 * of its own. A user move goes through playerMove and makeMove, then engineOrBookMove asks the
 * book or the engine, whose answer comes back through onEngineMove into makeMove. The engine's
 * move is finished in moveShown, where its time is booked and the user's clock starts. The side to
 * move, the result, the pause flag and m_resignState decide whether an event still counts, so late
 * answers are dropped. Results pass through setResult, which also stores and rates the game.
 */
#include "playcontroller.h"

#include <bookinterface.h>
#include <clocks.h>
#include <configuration.h>
#include <eboarddiscovery.h>
#include <engine.h>
#include <enginelist.h>
#include <formatpgn.h>
#include <helperrequest.h>
#include <movedata.h>
#include <movesound.h>
#include <paths.h>
#include <pgncomment.h>
#include <pgnstandard.h>
#include <playerrating.h>
#include <services.h>
#include <specialdatabase.h>
#include <timecontrol.h>

#include <QDir>
#include <QSaveFile>

#include <utility>

namespace {

// The engine never resigns before this many plies of the game were played against it.
constexpr int resignationPlies = 10;
// Severe time pressure, by the colour whose flag fell.
constexpr int timePressureNag[2] = {138, 139};
// A hint from the engine's own line only for an engine this strong; below, the helper's.
constexpr int engineHintRating = 2200;

AbstractConfiguration *config()
{
    return Services::configuration();
}

Result winFor(Color color)
{
    return color == White ? WhiteWins : BlackWins;
}

} // namespace

PlayController::PlayController(Game &game, Clocks *clocks, DatabaseList *databases, QObject *parent)
    : QObject(parent)
    , m_game(game)
    , m_clocks(clocks)
    , m_databases(databases)
    , m_book(new BookInterface(this))
    , m_hintRequest(new HelperRequest(this))
    , m_random(QRandomGenerator::securelySeeded())
{
    // Until a strength limit is applied the engine plays at full strength.
    m_evaluations.setEngineElo(2800);
    connect(m_book, &BookInterface::moves, this, &PlayController::onBookMove);
    connect(m_hintRequest, &HelperRequest::received, this, &PlayController::hintReceived);
}

PlayController::~PlayController()
{
    // A receiver that another game has installed in the meantime stays in place.
    if (isEboardReceiver())
        EboardDiscovery::instance()->setReceiver(nullptr);
    // The engine goes first, so that its end is no longer the game's business.
    if (m_engine)
        m_engine->disconnect(this);
}

bool PlayController::isTournamentMode() const
{
    return config()->boolValue(Configuration::tournamentMode);
}

bool PlayController::isRunning() const
{
    // m_resignState is 0 while the engine may still resign, 1 when it may not, and 2 when it has
    // resigned but the user can play on. In state 2 a result is already set, yet the game counts
    // as running so that playerMove accepts the next move.
    return m_game.result() == ResultUnknown || m_resignState == 2;
}

bool PlayController::isPlayerToMove() const
{
    return m_game.sideToMove() == playerColor() && isRunning();
}

bool PlayController::isEngineToMove() const
{
    return m_game.sideToMove() != playerColor() && isRunning();
}

int PlayController::engineRating() const
{
    bool ok = false;
    const int elo = m_game.tag(playerColor() == Black ? QStringLiteral("WhiteElo") : QStringLiteral("BlackElo")).toInt(&ok);
    return ok && elo > 0 ? elo : 2800;
}

void PlayController::setPlayerColor(Color color)
{
    m_playerColor = color;
    emit sidesChanged(color);
}

void PlayController::refreshNotation()
{
    emit notationChanged();
    // Each notation change rewrites the tournament file, so the file follows the game move by
    // move.
    if (isTournamentMode())
        saveLiveGame();
}

void PlayController::lockForEngine()
{
    emit engineTurnBegan();
}

// --- the game's course

bool PlayController::start(const Game &game, const EngineData &engineData)
{
    const bool tournament = isTournamentMode();
    // m_game is a reference, so this overwrites the caller's own game. Play goes on from its last
    // move, and m_startPly keeps that ply as the floor for takeback and as the zero point for
    // counting plies played here.
    m_game = game;
    m_game.goToNode(m_game.lastMove());
    m_startPly = m_game.plyCount();
    // State 1 from the outset keeps the engine from resigning in tournament mode.
    m_resignState = tournament ? 1 : 0;
    m_recorded = false;

    m_clocks->setTimeControl(TimeControl(m_game.tag(QStringLiteral("TimeControl"))));
    for (const Color color : {White, Black}) {
        const QString tag = color == White ? QStringLiteral("WhiteClock") : QStringLiteral("BlackClock");
        // Times are in milliseconds and follow the time control so that they have the last word. A
        // missing, unreadable or zero tag gives 0 and leaves the clock as the time control set it.
        // The tags are removed because they serve only to resume and would otherwise be saved with
        // the game.
        if (const int ms = m_game.tag(tag).toInt(); ms != 0) {
            m_clocks->setTime(color, ms);
            m_game.removeTag(tag);
        }
    }

    // Any value but "White", a missing tag included, gives the user Black.
    setPlayerColor(m_game.tag(QStringLiteral("Human")) == QLatin1String("White") ? White : Black);
    m_game.removeTag(QStringLiteral("Human"));

    const QString engineElo = m_playerColor == White ? QStringLiteral("BlackElo") : QStringLiteral("WhiteElo");
    const QString playerElo = m_playerColor == White ? QStringLiteral("WhiteElo") : QStringLiteral("BlackElo");
    // A missing or unreadable Elo becomes 0, which onEngineStarted takes as no strength limit. For
    // the user's side, no positive Elo means that the game is not rated.
    m_engineElo = m_game.tag(engineElo).toInt();
    m_rated = m_game.tag(playerElo).toInt() > 0;

    // The engine is created and its signals are connected before run(), so its readiness cannot be
    // missed.
    startEngine(engineData);
    m_evaluations.clear();
    refreshNotation();
    emit boardChanged();

    if (!m_engine->run()) {
        emit errorOccurred(tr("Cannot run engine %1.\nMissing executable file:\n%2").arg(engineData.label(), engineData.executable()));
        return false;
    }
    m_engine->setGame(&m_game);
    // In tournament mode a game that starts with the engine to move waits for the arbiter.
    if (tournament && isEngineToMove())
        pause(true);
    return true;
}

bool PlayController::start(const Game &game)
{
    const Color player = game.tag(QStringLiteral("Human")) == QLatin1String("White") ? White : Black;
    const QString name = game.tag(player == White ? QStringLiteral("Black") : QStringLiteral("White"));
    EngineList engines;
    engines.restore(EngineList::settingsGroup);
    if (engines.isEmpty())
        return false;
    const int index = engines.indexOf(name);
    return start(game, engines.at(index >= 0 ? index : 0));
}

void PlayController::startEngine(const EngineData &data)
{
    if (m_engine) {
        // On purpose: the old engine's end is not the game's.
        m_engine->disconnect(this);
        m_engine->deleteLater();
    }
    m_engine = new Engine(data, this);
    connect(m_engine, &Engine::bestMove, this, &PlayController::onEngineMove);
    connect(m_engine, &Engine::invalidBestMove, this, &PlayController::onInvalidMove);
    connect(m_engine, &Engine::engineReady, this, &PlayController::onEngineStarted);
    connect(m_engine, &Engine::analysisUpdated, this, &PlayController::engineAnalysis);
    connect(m_engine, &ExternalProcess::exited, this, &PlayController::onEngineExited);
    emit engineCreated(m_engine->label());
}

void PlayController::onEngineStarted()
{
    // Without an Elo or without the engine's support for a limit, m_evaluations keeps the 2800
    // given in the constructor.
    if (m_engineElo != 0 && m_engine->engineData().supportsFeature(EngineData::StrengthLimit)) {
        m_engine->setOption(QStringLiteral("UCI_LimitStrength"), true);
        m_engine->setOption(QStringLiteral("UCI_Elo"), m_engineElo);
        m_evaluations.setEngineElo(m_engineElo);
    }
    const QString book = config()->textValue(Configuration::gamePlayBook);
    m_book->setCurrentKey(book);
    const bool internal = book == QLatin1String("internal:");
    m_engine->setOption(QStringLiteral("OwnBook"), internal);
    // A limit of 0 lies below every move number from 1 on, so engineOrBookMove goes straight to
    // the engine. This holds both for no book and for the engine using its own.
    if (book.isEmpty() || internal)
        m_bookLimit = 0;
    m_engine->setPonderingEnabled(m_game.tag(QStringLiteral("Ponder")) == QLatin1String("1"));
    m_game.removeTag(QStringLiteral("Ponder"));

    // The engine's turn, also when the user moved before the engine was ready.
    if (isEngineToMove() && !m_paused) {
        // The clock already runs if the user moved before the engine was ready, because playerMove
        // started it then.
        if (!m_clocks->isClockRunning())
            m_clocks->start(m_game.sideToMove());
        if (m_engine->isRunning())
            engineOrBookMove();
    } else if (isPlayerToMove() && !m_paused && !m_clocks->isClockRunning()) {
        // A chess clock runs for the side to move from the start on, the user's too; but not
        // before the user sees the board (a game resumed at start-up behind another tab).
        if (m_viewShown)
            m_clocks->start(playerColor());
        else
            m_userClockWaits = true;
        emit boardLocked(false);
    }
    emit boardChanged();
    emit statusChanged(PlayStatus::Running);
}

void PlayController::viewShown()
{
    // Both flags are spent at the first showing, even if the clock then does not start, so a later
    // showing cannot start it. The turn, pause and clock are checked again because the game may
    // have moved on since the clock was put off.
    if (!std::exchange(m_viewShown, true) && std::exchange(m_userClockWaits, false) && isPlayerToMove() && !m_paused
        && !m_clocks->isClockRunning())
        m_clocks->start(playerColor());
}

void PlayController::engineOrBookMove()
{
    // Until the engine is ready neither it nor its book is asked: its readiness asks for the move.
    if (m_engine && m_engine->state() < Engine::Ready) {
        lockForEngine();
        return;
    }
    // m_bookLimit is the last move number at which the book is asked: with a limit of 12, move 12
    // still queries it and move 13 goes to the engine. The initial 9999 means practically no
    // limit.
    if (m_bookLimit < m_game.moveNumber()) {
        engineMove();
        return;
    }
    lockForEngine();
    m_book->query(m_game.position());
}

void PlayController::onBookMove(const MoveDataList &moves)
{
    // The answer comes by signal, so the turn may have passed or the game may have ended since the
    // query.
    if (!isEngineToMove() || m_game.moveNumber() > m_bookLimit)
        return;
    if (config()->intValue(Configuration::gamePlayLimit) != 0) {
        const int games = qBound(0, moves.totalGames(), 15);
        // The fewer games the book knows and the weaker the engine, the sooner it leaves the book.
        // With Elo 1600, k is 8; 5 games give 40, so draws of 41 to 99 end the book, 59 in 100.
        // With 15 games the product is 120 and no draw can end it. The limit becomes the current
        // move number, so this book move is still played and the next one is the engine's.
        const int k = m_engineElo != 0 ? m_engineElo / 200 : 10;
        const int r = int(m_random.bounded(100));
        if (k * games < r)
            m_bookLimit = m_game.moveNumber();
    }
    const Move move = moves.randomMove(m_random);
    // A book is outside input: a move that is not legal here is no book move.
    const Move legal = move.moveIsZero() ? Move() : m_game.position().checkedMove(Move::decode(quint16(move.toInt())));
    if (!legal.moveIsZero())
        onEngineMove(legal);
    else
        engineMove();
}

void PlayController::engineMove()
{
    if (!m_engine)
        return;
    lockForEngine();
    const QString times = m_clocks->engineTimeString(m_game.moveNumber());
    // A pondering engine is told the move actually played along with the clock times; otherwise a
    // new search starts.
    if (m_engine->isPondering())
        m_engine->stopPondering(m_game.move(), times);
    else
        m_engine->startThinking(times);
}

void PlayController::onEngineMove(Move move)
{
    // An engine told to stop still sends a best move under UCI. After a pause or a takeback that
    // answer arrives here and must not be played.
    if (!isEngineToMove() || move.moveIsZero() || m_paused)
        return;
    // The clock stops before the move is made, so that makeMove can note the engine's remaining
    // time. The move itself is booked on the clock later, in moveShown.
    m_clocks->stop();
    emit engineMoved(move);
    makeMove(move);
}

void PlayController::playerMove(Move move)
{
    if (m_game.sideToMove() != playerColor() || !isRunning() || m_clocks->isForfeited()
        || !m_game.position().isMoveValid(move) || move.isNullMove())
        return;
    m_hint = Move();
    // Moving on after the engine's resignation withdraws the result. This comes before makeMove,
    // whose status check would otherwise still find the game decided. State 1 keeps the engine
    // from resigning a second time.
    if (m_resignState == 2) {
        m_game.setResult(ResultUnknown);
        refreshNotation();
        m_resignState = 1;
    }
    m_clocks->stop();
    if (!isTournamentMode())
        emit moveToJudge(move);
    const Color mover = m_game.sideToMove();
    makeMove(move);
    // The line belonged to the position before the user's move and would be stale as a source for
    // hints.
    m_analysis = Analysis();
    // False when the move ended the game, so neither the clock nor the engine starts again.
    if (isEngineToMove()) {
        m_clocks->moveMade(m_game.moveNumber(), mover);
        m_clocks->start(m_game.sideToMove());
        engineOrBookMove();
    }
}

void PlayController::makeMove(Move move)
{
    // A new move makes the moves taken back unplayable. This is why replay adds its moves directly
    // and does not come through here.
    m_takenBack.clear();
    m_hint = Move();
    // Both values are read before addMove, which passes the turn to the other side.
    const bool engineMoved = isEngineToMove();
    const Color mover = m_game.sideToMove();
    m_game.addMove(move);
    if (config()->boolValue(Configuration::gamePlaySaveClock) && m_clocks->timeControl().isTimeEnabled())
        m_game.appendComment(PgnComment::clockToString(m_clocks->milisecondsLeft(mover)));
    // Counted from where play began: for a game resumed at ply 20, plies 21 to 23 are still short
    // and ply 24 is not.
    emit shortGameChanged(m_game.plyCount() - m_startPly < 4);
    // Once the engine's own move is taken off its line, the rest starts with the reply it expects,
    // which requestHint can offer.
    m_analysis.truncateMove(move);

    Game::Status status;
    if (engineMoved) {
        emit engineMovePlayed(move);
        if (isTournamentMode()) {
            emit pendingChanged(true);
            // Tournament mode has no animation to wait for, so the step that the view otherwise
            // triggers is run here. It may start the user's clock even on a final position; the
            // status check after it stops the clock again.
            moveShown();
        }
        status = checkGameStatus();
    } else {
        emit soundDue(MoveSound::humanMove(move));
        emit boardChanged();
        if (isTournamentMode())
            emit pendingChanged(false);
        status = checkGameStatus();
        refreshNotation();
    }

    if (status == Game::GoingOn || status == Game::ResultGiven) {
        // The turn has passed, so the side now to move is the opponent of the mover, and the
        // proposal is that the mover loses. If the mover's position is no longer hopeless, the
        // same proposal is withdrawn, while one in favour of the other colour stands.
        const Result proposal = m_game.sideToMove() == White ? WhiteWins : BlackWins;
        if (m_evaluations.isResignable(m_game.position(), mover))
            proposeResult(proposal);
        else if (m_saveResult == proposal)
            proposeResult(ResultUnknown);
    } else {
        showFinalGameMessage(status);
    }
    emit moveMade(move);
}

// More than a query: a finished position stops the clocks, sets the result and proposes it. A
// result the game already carries is not set again, which avoids a second stop notice.
Game::Status PlayController::checkGameStatus()
{
    const Game::Status status = m_game.status();
    if (status == Game::GoingOn)
        return status;
    m_clocks->stop();
    const Result result = m_game.resultFromStatus(status);
    if (result != m_game.result())
        setResult(result);
    proposeResult(result);
    return status;
}

void PlayController::showFinalGameMessage(Game::Status status)
{
    switch (status) {
    case Game::Checkmate:
        // The side to move is the one that has been mated.
        emit notified(m_game.sideToMove() == playerColor() ? tr("Checkmate: you lost.") : tr("Checkmate: you won."));
        break;
    case Game::Stalemate:
        emit notified(tr("Draw: stalemate."));
        break;
    case Game::InsufficientMaterial:
        emit notified(tr("Draw: no mating material."));
        break;
    case Game::ThreefoldRepetition:
        emit notified(tr("Draw: threefold repetition."));
        break;
    case Game::FiftyMoveRule:
        emit notified(tr("Draw: 50 moves rule."));
        break;
    default:
        break;
    }
}

void PlayController::moveShown()
{
    // The move may have ended the game or been taken back while it was being shown. Then no turn
    // of the user begins.
    if (!isPlayerToMove())
        return;
    refreshNotation();
    emit boardChanged();
    // A running clock means that this engine move was already handled, as when replay has it shown
    // again; booking it twice would upset the clocks.
    if (m_clocks->isClockRunning(playerColor()))
        return;
    // makeMove clears the hint, so one that is set is newer than the engine's last move. What was
    // shown is the hint, and only its sound is due.
    if (!m_hint.moveIsZero()) {
        emit soundDue(MoveSound::computerMove(m_hint));
        return;
    }
    emit soundDue(MoveSound::computerMove(m_game.move()));
    m_clocks->moveMade(m_game.moveNumber(), engineColor());
    // At least ten plies must have been played since the start: a game resumed at ply 30 allows
    // resignation from ply 40.
    if (m_resignState == 0 && m_game.plyCount() - m_startPly >= resignationPlies
        && m_evaluations.isResignable(m_game.position(), engineColor())) {
        // Set before setResult, so that isRunning stays true while the result is announced.
        // setResult stores and rates the game now, and playing on leads to no second record or
        // rating.
        m_resignState = 2;
        emit notified(tr("The computer resigned, but make a move to keep playing."));
        setResult(winFor(playerColor()));
        return;
    }
    if (isPlayerToMove()) {
        // Starting the clock here, after the display, keeps the animation off the user's time.
        m_clocks->start(playerColor());
        if (m_engine && m_engine->isPonderingEnabled()) {
            // The times must fit the engine's next turn, after the user's reply. With Black to
            // move at move 12 the engine answers as White at move 13; with White to move it
            // answers as Black, still at move 12.
            const int number = m_game.moveNumber() + (m_game.sideToMove() == Black ? 1 : 0);
            m_engine->ponder(m_clocks->engineTimeString(number));
        }
    }
    emit attentionNeeded();
}

// ResultUnknown only clears the result and refreshes the notation. Any other result also stops the
// game and reaches the database and the rating, which guard themselves against a second call.
void PlayController::setResult(Result result)
{
    m_game.setResult(result);
    refreshNotation();
    if (result == ResultUnknown)
        return;
    emit statusChanged(PlayStatus::Stopped);
    recordFinishedGame();
}

// Changes what close() would save an unfinished game with, not the result of the game itself.
void PlayController::proposeResult(Result result)
{
    m_saveResult = result;
    emit resultProposed(result);
}

void PlayController::engineAnalysis(const Analysis &analysis)
{
    m_analysis = analysis;
    // Filed under the ply count so that takeback can cut off the evaluations of moves that no
    // longer exist.
    m_evaluations.add(m_game.plyCount(), analysis);
    emit analysisUpdated(0, analysis);
}

bool PlayController::refusedAsFinished()
{
    // A resignation the user may still play on from counts as finished too, until that move.
    if (m_game.status() != Game::ResultGiven)
        return false;
    emit notified(tr("This game is finished."));
    return true;
}

void PlayController::resign()
{
    if (refusedAsFinished())
        return;
    m_clocks->stop();
    const Result result = winFor(engineColor());
    proposeResult(result);
    setResult(result);
    emit notified(tr("You resigned (%1).").arg(PgnStandard::resultToString(result)));
}

void PlayController::flagFell(Color color)
{
    if (isTournamentMode())
        return;
    // A clock still running means an illegal engine move, not lost time, so the time pressure mark
    // is left to a forfeited clock.
    if (m_clocks->isClockRunning(color))
        m_clocks->stop();
    else if (m_clocks->isForfeited(color))
        m_game.addNag(Nag(timePressureNag[color == Black ? 1 : 0]));
    const Color other = oppositeColor(color);
    // If the other side has no way to win the position, the loss on time becomes a draw.
    const Result result = m_game.position().canSideWin(other) ? winFor(other) : Draw;
    proposeResult(result);
    setResult(result);
}

void PlayController::onInvalidMove(const QString &text)
{
    if (!isEngineToMove())
        return;
    const QString comment = tr("Illegal move: %1").arg(text);
    // At the start there is no move to carry the comment, so it goes before the first move, or on
    // the current node if there is none.
    if (m_game.atStart())
        m_game.setPrecomment(m_game.nextMove() != Game::NoNode ? m_game.nextMove() : m_game.current(), comment);
    else
        m_game.appendComment(comment);
    refreshNotation();
    // The engine's clock still runs: it stops, and no flag fell.
    flagFell(engineColor());
}

void PlayController::onEngineExited()
{
    // A game that has ended is not the engine's any more: its end changes nothing.
    if (!isRunning())
        return;
    const QString comment = tr("Engine has unexpectedly quit.");
    m_clocks->stop();
    if (m_game.atStart())
        m_game.setPrecomment(comment);
    else
        m_game.setComment(comment);
    const Result result = winFor(playerColor());
    // If a resignation was still open to play on, state 2 would keep isRunning true. With the
    // engine gone, the game has to end with its result.
    m_resignState = 1;
    proposeResult(result);
    setResult(result);
}

void PlayController::setPaused(bool paused)
{
    if (!refusedAsFinished())
        pause(paused);
}

void PlayController::pause(bool paused)
{
    if (paused == m_paused)
        return;
    // Set before the engine is stopped, so that the best move it sends in reply is dropped by
    // onEngineMove. On resuming, the flag is already false when a new move is asked for.
    m_paused = paused;
    if (paused) {
        emit boardLocked(true);
        if (m_engine && m_engine->isBusy())
            m_engine->stop();
        m_clocks->stop();
        emit statusChanged(PlayStatus::Paused);
    } else {
        resumeGame();
        emit statusChanged(PlayStatus::Running);
    }
}

void PlayController::resumeGame()
{
    if (!isEngineToMove())
        emit boardLocked(false);
    else
        engineOrBookMove();
    // After an edit or a pause the clocks go on only if the game does; a finished game keeps them
    // still.
    if (isRunning())
        m_clocks->resume();
}

void PlayController::forceMove()
{
    if (refusedAsFinished())
        return;
    if (m_engine && isEngineToMove())
        m_engine->send(QStringLiteral("stop"));
}

void PlayController::takeback()
{
    // The user may have browsed back, and moves are taken off the end of the game.
    m_game.goToNode(m_game.lastMove());
    if (m_game.atStart())
        return;
    if (m_engine) {
        if (isEngineToMove())
            m_engine->stop();
        else if (m_engine->isPondering())
            m_engine->stopPondering(Move(), QString());
    }
    // Never behind the position the game was started from: its moves are not the user's.
    const int wanted = isPlayerToMove() ? 2 : 1;
    const int n = qMin(wanted, m_game.plyCount() - m_startPly);
    if (n <= 0)
        return;
    for (int i = 0; i < n; ++i) {
        // The latest move is appended first: taking back A, B leaves B, A. replay takes from the
        // end of the list and so plays A before B.
        m_takenBack.append(m_game.move());
        m_game.takeback(1);
    }
    m_hint = Move();
    if (m_resignState == 2)
        m_resignState = 1;
    // Going back before the point where the book was left opens it again: a limit of 8 at move 7
    // becomes 9999, at move 8 it stays. A limit of 0, for no book, is never raised.
    if (m_bookLimit > m_game.moveNumber())
        m_bookLimit = 9999;
    m_analysis = Analysis();
    m_evaluations.truncate(m_game.plyCount());
    emit boardChanged();
    refreshNotation();
    m_clocks->takeback(n);
    if (isPlayerToMove() || !isRunning())
        emit boardLocked(false);
    else
        engineOrBookMove();
    m_clocks->start(m_game.sideToMove());
    proposeResult(ResultUnknown);
    emit statusChanged(PlayStatus::Running);
    emit takebackExecuted();
}

void PlayController::replay()
{
    if (isEngineToMove() && isRunning())
        return;
    if (m_takenBack.isEmpty()) {
        if (isPlayerToMove() && !m_game.atStart())
            emit engineMoveReplayed(m_game.move());
        return;
    }
    m_game.goToNode(m_game.lastMove());
    int count = 0;
    // Up to two plies are replayed at a time, which mirrors the most that one takeback removes.
    while (count < 2 && !m_takenBack.isEmpty()) {
        m_game.addMove(m_takenBack.takeLast());
        ++count;
    }
    m_clocks->replay(count);
    checkGameStatus();
    refreshNotation();
    emit boardChanged();
    m_analysis = Analysis();
    // checkGameStatus may just have restored the end of the game, in which case nobody's clock
    // starts.
    if (m_game.result() != ResultUnknown)
        return;
    if (isEngineToMove()) {
        m_clocks->moveMade(m_game.moveNumber(), playerColor());
        engineOrBookMove();
    }
    m_clocks->start(m_game.sideToMove());
}

void PlayController::swapSides()
{
    // The names and Elo tags change colour along with the players, so engineRating still finds the
    // engine's Elo under its new colour.
    setPlayerColor(engineColor());
    emit boardChanged();
    const QString white = m_game.tag(QStringLiteral("White"));
    m_game.setTag(QStringLiteral("White"), m_game.tag(QStringLiteral("Black")));
    m_game.setTag(QStringLiteral("Black"), white);
    const QString whiteElo = m_game.tag(QStringLiteral("WhiteElo"));
    const QString blackElo = m_game.tag(QStringLiteral("BlackElo"));
    // Both tags go before either is set, so that a missing one stays missing. With only WhiteElo
    // 1600, the swap leaves only BlackElo 1600.
    m_game.removeTag(QStringLiteral("WhiteElo"));
    m_game.removeTag(QStringLiteral("BlackElo"));
    if (!blackElo.isEmpty())
        m_game.setTag(QStringLiteral("WhiteElo"), blackElo);
    if (!whiteElo.isEmpty())
        m_game.setTag(QStringLiteral("BlackElo"), whiteElo);
    refreshNotation();
    if (isEngineToMove()) {
        m_clocks->stop();
        m_clocks->start(m_game.sideToMove());
        engineOrBookMove();
    } else if (isRunning()) {
        emit boardLocked(false);
    }
}

void PlayController::beginPositionEdit()
{
    m_clocks->stop();
}

void PlayController::endPositionEdit(const Board *edited)
{
    // Null means that the edit was given up: the game resumes unchanged.
    if (edited) {
        m_game.setStartingBoard(*edited);
        m_game.setResult(ResultUnknown);
        m_takenBack.clear();
        m_startPly = 0;
        // An open resignation, state 2, becomes 1, while 0 stays 0 and lets the engine resign from
        // the new position.
        m_resignState = isTournamentMode() ? 1 : qMin(m_resignState, 1);
        refreshNotation();
        m_evaluations.truncate(m_game.plyCount());
        emit boardChanged();
    }
    resumeGame();
}

bool PlayController::allowsBrowsing()
{
    // Asking has the side effects of checkGameStatus: on a finished position the clocks stop and
    // the result may be set.
    return checkGameStatus() != Game::GoingOn;
}

// --- help for the user

void PlayController::requestHint()
{
    if (refusedAsFinished())
        return;
    if (!isPlayerToMove()) {
        emit notified(tr("It is not your turn to move."));
        return;
    }
    if (engineRating() > engineHintRating) {
        Analysis line = m_analysis;
        // The stored line may still begin with the move just played. The hint is the move after
        // it, and it must be legal here, or the helper is asked instead.
        if (!m_game.atStart() && line.move() == m_game.move())
            line.truncateMove(line.move());
        if (!line.isEmpty() && m_game.position().isMoveValid(line.move())) {
            showHint(line.move());
            return;
        }
    }
    m_hintRequest->query(HelperRequest::HintMove, m_game.position());
}

void PlayController::hintReceived(const QList<QString> &lines)
{
    const Move move = HelperResponse::bestMove(lines, m_game.position());
    // The helper answers later, when it may no longer be the user's turn.
    if (!move.moveIsZero() && isPlayerToMove())
        showHint(move);
}

void PlayController::showHint(Move move)
{
    if (move.moveIsZero()) {
        m_hint = Move();
        return;
    }
    m_hint = move;
    emit hintShown(move);
}

void PlayController::offerDraw()
{
    if (refusedAsFinished())
        return;
    if (m_evaluations.isDrawish(m_game.position(), engineColor())) {
        m_game.setResult(Draw);
        proposeResult(Draw);
        setResult(Draw);
        m_clocks->stop();
        emit notified(tr("Draw agreed"));
        return;
    }
    // The clock stands still while the refusal is announced.
    m_clocks->stop();
    emit notified(tr("The computer wants to play further"));
    m_clocks->resume();
}

// --- keeping the game

void PlayController::saveGame()
{
    // One record per game: a game stored when it ended is not stored again on closing.
    if (m_recorded || !m_game.isModified())
        return;
    m_game.setTag(TagECO, m_game.eco());
    SpecialDatabase(Paths::PlayedGames, m_databases).appendGame(m_game);
    // Cleared after the tag and the append, since changing the tag can itself mark the game as
    // modified.
    m_game.setModified(false);
    m_recorded = true;
    emit gameSaved();
}

void PlayController::rateGame()
{
    if (!m_rated || m_game.result() == ResultUnknown)
        return;
    // Cleared before the record is touched, so that a second call for the same game adds nothing.
    m_rated = false;
    const QString name = m_game.tag(playerColor() == White ? QStringLiteral("White") : QStringLiteral("Black"));
    PlayerRating record = PlayerRatingList::restore(name);
    record.addResult(m_game.result(), playerColor(), engineRating());
    PlayerRatingList::save(record);
}

void PlayController::recordFinishedGame()
{
    saveGame();
    rateGame();
}

void PlayController::close(bool saveUnfinished)
{
    // A game with a result was already stored and rated by setResult. An unfinished one is rated
    // only if it is saved with a decided result; with ResultUnknown it is stored without a rating.
    if (m_game.result() != ResultUnknown)
        return;
    if (saveUnfinished) {
        m_game.setResult(m_saveResult);
        saveGame();
    }
    if (m_game.result() != ResultUnknown)
        rateGame();
    m_game.clear();
}

void PlayController::storeForResume()
{
    if (m_game.result() != ResultUnknown) {
        recordFinishedGame();
        config()->setValue(Configuration::gamePlayGame, QString());
        return;
    }
    // Without a White tag there is no game to resume, and emptying the setting keeps an older one
    // from coming back.
    if (m_game.tag(QStringLiteral("White")).isEmpty()) {
        config()->setValue(Configuration::gamePlayGame, QString());
        return;
    }
    // The resume tags go into a copy, so the live game does not carry them. start() reads them and
    // takes them out again; a clock with 125 seconds left is stored as 125000.
    Game stored = m_game;
    stored.setTag(QStringLiteral("WhiteClock"), QString::number(m_clocks->milisecondsLeft(White)));
    stored.setTag(QStringLiteral("BlackClock"), QString::number(m_clocks->milisecondsLeft(Black)));
    stored.setTag(QStringLiteral("Human"), playerColor() == White ? QStringLiteral("White") : QStringLiteral("Black"));
    if (m_engine && m_engine->isPonderingEnabled())
        stored.setTag(QStringLiteral("Ponder"), QStringLiteral("1"));
    FormatPgn format;
    config()->setValue(Configuration::gamePlayGame, format.saveGame(stored));
}

void PlayController::saveLiveGame()
{
    const QString folder = Paths::liveDatabaseDirectory();
    QDir().mkpath(folder);
    // QSaveFile replaces the old file only on commit, so a reader finds either the previous game
    // or the new one, never half of it. If the file cannot be opened, this update is skipped.
    QSaveFile file(folder + QStringLiteral("/tournament.pgn"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    FormatPgn format;
    file.write(format.saveGame(m_game).toUtf8());
    file.commit();
}

// --- the electronic board

bool PlayController::isEboardReceiver() const
{
    // Games that never linked to a board leave the process's board alone.
    return m_eboardLinked && m_eboardOwner && EboardDiscovery::instance()->receiver() == m_eboardOwner;
}

void PlayController::syncEboard()
{
    EboardDiscovery::instance()->setPosition(m_game.position(), m_game.atStart() ? Move() : m_game.move());
}

void PlayController::alertEboard()
{
    syncEboard();
    EboardDiscovery::instance()->notify();
}

void PlayController::toggleEboard(QObject *owner)
{
    EboardDiscovery *boards = EboardDiscovery::instance();
    if (isEboardReceiver()) {
        // Unlinking leaves the connections in place; their receiver checks make them do nothing
        // until the board is linked again.
        boards->setReceiver(nullptr);
        return;
    }
    m_eboardOwner = owner;
    boards->setReceiver(owner);
    // Each link is made once per game; the receiver check keeps a detached game deaf.
    const bool linked = std::exchange(m_eboardLinked, true);
    syncEboard();
    if (linked)
        return;
    connect(boards, &EboardDiscovery::moveMade, this, [this](Move move) {
        if (!isEboardReceiver())
            return;
        playerMove(move);
        // Runs even if playerMove refused the move, so that the board is told the position that
        // really holds.
        syncEboard();
    });
    connect(boards, &EboardDiscovery::takeback, this, [this] {
        if (!isEboardReceiver())
            return;
        takeback();
        // takeback can return without announcing anything when there is nothing to take back, so
        // the board is brought up to date here as well.
        syncEboard();
    });
    connect(boards, &EboardDiscovery::positionChanged, this, [this] {
        if (isEboardReceiver())
            EboardDiscovery::instance()->sync();
    });
    connect(boards, &EboardDiscovery::inSync, this, [this] {
        if (isEboardReceiver() && m_game.result() != ResultUnknown)
            EboardDiscovery::instance()->showResult(m_game.result());
    });
    connect(boards, &EboardDiscovery::resultSet, this, [this](Result result) {
        if (isEboardReceiver())
            setResult(result);
    });
    connect(this, &PlayController::takebackExecuted, this, [this] {
        if (isEboardReceiver())
            syncEboard();
    });
    // engineMoved is emitted before the move enters the game, so the board is shown the move while
    // the game still holds the old position.
    connect(this, &PlayController::engineMoved, boards, [this](const Move &move) {
        if (isEboardReceiver())
            EboardDiscovery::instance()->showMove(move);
    });
}
