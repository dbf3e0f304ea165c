#include "playzereztab.h"

#include "clockexplorer.h"
#include "coachexplorer.h"
#include "explorerfactory.h"
#include "gameviewexplorer.h"
#include "saveexplorer.h"
#include "shellmessages.h"

#include <bookinterface.h>
#include <configuration.h>
#include <eboarddiscovery.h>
#include <engine.h>
#include <enginedialog.h>
#include <formatpgn.h>
#include <gameboardview.h>
#include <helperrequest.h>
#include <modifierquery.h>
#include <movedata.h>
#include <movesound.h>
#include <os.h>
#include <pgncomment.h>
#include <services.h>
#include <setupdialog.h>
#include <tooldock.h>

#include <QApplication>
#include <QClipboard>
#include <QUrl>

namespace {

// The engine never resigns before this many plies of the game were played against it.
constexpr int resignationPlies = 10;
// Severe time pressure, by the colour whose flag fell.
constexpr int timePressureNag[2] = {138, 139};

AbstractConfiguration *config()
{
    return Services::configuration();
}

Result winFor(Color color)
{
    return color == White ? WhiteWins : BlackWins;
}

} // namespace

PlayZerezTab::PlayZerezTab(QWidget *parent)
    : ZerezTab(parent)
    , m_random(QRandomGenerator::securelySeeded())
{
    // Until a strength limit is applied the engine plays at full strength.
    m_evaluations.setEngineElo(2800);
    boardView()->setCurrentMode(InteractiveBoardView::PlayMode);
    gameView()->setReadOnly(true);

    connect(boardView(), &GameBoardView::moveMade, this, [this](Move move) { onPlayerMove(move); });
    connect(boardView(), &InteractiveBoardView::animationFinished, this, [this] { onEngineMoveShown(); });
    connect(this, &ZerezTab::positionChanged, this, [this] {
        boardView()->setLocked(!isPlayerToMove());
        emit gameModified();
    });
    connect(gameView(), &GameViewExplorer::clicked, this, &PlayZerezTab::browseGame);
    connect(gameView(), &GameViewExplorer::showTag, this, &PlayZerezTab::showEngine);

    m_clock = static_cast<ClockExplorer *>(createExplorer(ExplorerType::Clock, QString(), false));
    m_save = static_cast<SaveExplorer *>(createExplorer(ExplorerType::Save, QString(), false));
    connect(m_clock, &ClockExplorer::forfeited, this, &PlayZerezTab::onForfeit);

    // Alt held while the first play tab of a run is made: tournament mode for the run.
    if (ModifierQuery::altHeld())
        config()->setValue(Configuration::tournamentMode, true);
    setWindowTitle(isTournamentMode() ? tr("Playing game") + QStringLiteral(" [TM]") : tr("Playing game"));

    m_book = new BookInterface(this);
    connect(m_book, &BookInterface::moves, this, &PlayZerezTab::onBookMove);
    m_hintRequest = new HelperRequest(this);
    connect(m_hintRequest, &HelperRequest::received, this, &PlayZerezTab::hintReceived);
    OS::preventSleep(true);

    // Without a saved layout the coach comes back when it was open last time.
    if (!restoreLayout(QString()) && config()->boolValue(Configuration::gamePlayCoach))
        createExplorer(ExplorerType::Coach, QString(), false);
    if (auto *coach = toolDock()->findChild<CoachExplorer *>())
        m_coach = coach;
}

PlayZerezTab::~PlayZerezTab()
{
    saveLayout(QString());
    emit statusChanged(NoIcon);
    OS::preventSleep(false);
    if (isEboardReceiver())
        EboardDiscovery::instance()->setReceiver(nullptr);
    // The engine goes first, so that its end is no longer the game's business.
    if (m_engine)
        m_engine->disconnect(this);
}

Color PlayZerezTab::playerColor() const
{
    return m_clock->playerColor();
}

Color PlayZerezTab::engineColor() const
{
    return m_clock->engineColor();
}

bool PlayZerezTab::isTournamentMode() const
{
    return config()->boolValue(Configuration::tournamentMode);
}

bool PlayZerezTab::isRunning() const
{
    return m_game.result() == ResultUnknown || m_resignState == 2;
}

bool PlayZerezTab::isPlayerToMove() const
{
    return m_game.sideToMove() == playerColor() && isRunning();
}

bool PlayZerezTab::isEngineToMove() const
{
    return m_game.sideToMove() != playerColor() && isRunning();
}

int PlayZerezTab::engineRating() const
{
    bool ok = false;
    const int elo = m_game.tag(playerColor() == Black ? QStringLiteral("WhiteElo") : QStringLiteral("BlackElo")).toInt(&ok);
    return ok && elo > 0 ? elo : 2800;
}

void PlayZerezTab::applyOrientation()
{
    boardView()->setFlipped((playerColor() == Black) != config()->boolValue(Configuration::gamePlayBoardFlip));
}

void PlayZerezTab::refreshNotation()
{
    gameView()->updateGame();
    if (isTournamentMode())
        saveLiveGame();
}

void PlayZerezTab::lockBoard()
{
    boardView()->setLocked(true);
    boardView()->setAnimationFactor(m_clock->animationSpeedup());
}

bool PlayZerezTab::start(const Game &game, const EngineData &engineData)
{
    const bool tournament = isTournamentMode();
    m_game = game;
    m_game.goToNode(m_game.lastMove());
    m_startPly = m_game.plyCount();
    m_resignState = tournament ? 1 : 0;

    const TimeControl control(m_game.tag(QStringLiteral("TimeControl")));
    m_clock->setTimeControl(control);
    m_clock->setVisible(control.isTimeEnabled());
    for (const Color color : {White, Black}) {
        const QString tag = color == White ? QStringLiteral("WhiteClock") : QStringLiteral("BlackClock");
        if (const int ms = m_game.tag(tag).toInt(); ms != 0) {
            m_clock->setTime(color, ms);
            m_game.removeTag(tag);
        }
    }

    const Color player = m_game.tag(QStringLiteral("Human")) == QLatin1String("White") ? White : Black;
    m_clock->setPlayerColor(player);
    m_clock->setForfeitWarning(!tournament);
    applyOrientation();
    if (m_coach && !tournament)
        m_coach->setPlayerColor(player);
    m_game.removeTag(QStringLiteral("Human"));

    const QString engineElo = player == White ? QStringLiteral("BlackElo") : QStringLiteral("WhiteElo");
    const QString playerElo = player == White ? QStringLiteral("WhiteElo") : QStringLiteral("BlackElo");
    m_engineElo = m_game.tag(engineElo).toInt();
    m_rated = m_game.tag(playerElo).toInt() > 0;

    startEngine(engineData);
    m_evaluations.clear();
    refreshNotation();
    updateBoard();

    if (!m_engine->run()) {
        showError(tr("Cannot run engine %1.\nMissing executable file:\n%2").arg(engineData.label(), engineData.executable()));
        return false;
    }
    m_engine->setGame(&m_game);
    if (tournament) {
        boardView()->setAutoFillBackground(true);
        if (isEngineToMove()) {
            setPaused(true);
            setActionChecked(ActionKey::PauseGame, true);
        }
    }
    return true;
}

void PlayZerezTab::startEngine(const EngineData &record)
{
    if (m_engine) {
        // On purpose: the old engine's end is not the game's.
        m_engine->disconnect(this);
        m_engine->deleteLater();
    }
    m_engine = new Engine(record, this);
    connect(m_engine, &Engine::bestMove, this, &PlayZerezTab::onEngineMove);
    connect(m_engine, &Engine::invalidBestMove, this, &PlayZerezTab::onInvalidMove);
    connect(m_engine, &Engine::engineReady, this, &PlayZerezTab::onEngineStarted);
    connect(m_engine, &Engine::analysisUpdated, this, &PlayZerezTab::engineAnalysis);
    connect(m_engine, &ExternalProcess::exited, this, &PlayZerezTab::onEngineExited);
    emit engineCreated(m_engine->label());
}

void PlayZerezTab::onEngineStarted()
{
    if (m_engineElo != 0 && m_engine->engineData().supportsFeature(EngineData::StrengthLimit)) {
        m_engine->setOption(QStringLiteral("UCI_LimitStrength"), true);
        m_engine->setOption(QStringLiteral("UCI_Elo"), m_engineElo);
        m_evaluations.setEngineElo(m_engineElo);
    }
    const QString book = config()->textValue(Configuration::gamePlayBook);
    m_book->setCurrentKey(book);
    const bool internal = book == QLatin1String("internal:");
    m_engine->setOption(QStringLiteral("OwnBook"), internal);
    if (book.isEmpty() || internal)
        m_bookLimit = 0;
    m_engine->setPonderingEnabled(m_game.tag(QStringLiteral("Ponder")) == QLatin1String("1"));
    m_game.removeTag(QStringLiteral("Ponder"));

    if (isEngineToMove() && !m_paused && !m_clock->isClockRunning()) {
        m_clock->start(m_game.sideToMove());
        if (m_engine->isRunning())
            engineOrBookMove();
    } else if (isPlayerToMove() && !m_paused && !m_clock->isClockRunning()) {
        // A chess clock runs for the side to move from the start on, the user's too; but not
        // before the user sees the board (a game resumed at start-up behind another tab).
        if (m_everShown)
            m_clock->start(playerColor());
        else
            m_userClockWaits = true;
        boardView()->setLocked(false);
    }
    updateBoard();
    emit statusChanged(IconPlay);
}

void PlayZerezTab::engineOrBookMove()
{
    if (m_bookLimit < m_game.moveNumber()) {
        engineMove();
        return;
    }
    lockBoard();
    m_book->query(m_game.position());
}

void PlayZerezTab::onBookMove(const MoveDataList &moves)
{
    if (!isEngineToMove() || m_game.moveNumber() > m_bookLimit)
        return;
    if (config()->intValue(Configuration::gamePlayLimit) != 0) {
        const int games = qBound(0, moves.totalGames(), 15);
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

void PlayZerezTab::engineMove()
{
    if (!m_engine)
        return;
    lockBoard();
    const QString times = m_clock->engineTimeString(m_game.moveNumber());
    if (m_engine->isPondering())
        m_engine->stopPondering(m_game.move(), times);
    else
        m_engine->startThinking(times);
}

void PlayZerezTab::onEngineMove(Move move)
{
    if (!isEngineToMove() || move.moveIsZero() || m_paused)
        return;
    m_clock->stop();
    emit engineMoved(move);
    makeMove(move);
}

void PlayZerezTab::onPlayerMove(Move move)
{
    if (m_game.sideToMove() != playerColor() || !isRunning() || m_clock->isForfeited()
        || !m_game.position().isMoveValid(move) || move.isNullMove())
        return;
    m_hint = Move();
    if (m_resignState == 2) {
        m_game.setResult(ResultUnknown);
        refreshNotation();
        m_resignState = 1;
    }
    m_clock->stop();
    if (m_coach && !isTournamentMode())
        m_coach->checkMove(move);
    const Color mover = m_game.sideToMove();
    makeMove(move);
    m_analysis = Analysis();
    if (isEngineToMove()) {
        m_clock->makeMove(m_game.moveNumber(), mover);
        m_clock->start(m_game.sideToMove());
        engineOrBookMove();
    }
}

void PlayZerezTab::makeMove(Move move)
{
    m_takenBack.clear();
    m_hint = Move();
    const bool engineMoved = isEngineToMove();
    const Color mover = m_game.sideToMove();
    m_game.addMove(move);
    if (config()->boolValue(Configuration::gamePlaySaveClock) && m_clock->timeControl().isTimeEnabled())
        m_game.appendComment(PgnComment::clockToString(m_clock->milisecondsLeft(mover)));
    m_save->setShortGame(m_game.plyCount() - m_startPly < 4);
    m_analysis.truncateMove(move);

    Game::Status status;
    if (engineMoved) {
        if (isTournamentMode()) {
            boardView()->setPending(true);
            onEngineMoveShown();
        } else {
            boardView()->makeAnimatedMove(move);
        }
        status = checkGameStatus();
    } else {
        playSound(MoveSound::humanMove(move));
        updateBoard();
        if (isTournamentMode())
            boardView()->setPending(false);
        status = checkGameStatus();
        refreshNotation();
    }

    if (status == Game::GoingOn || status == Game::ResultGiven) {
        const Result proposal = m_game.sideToMove() == White ? WhiteWins : BlackWins;
        if (m_evaluations.isResignable(m_game.position(), mover))
            m_save->setResult(proposal);
        else if (m_save->result() == proposal)
            m_save->setResult(ResultUnknown);
    } else {
        showFinalGameMessage(status);
    }
    emit moveMade(move);
}

Game::Status PlayZerezTab::checkGameStatus()
{
    const Game::Status status = m_game.status();
    if (status == Game::GoingOn)
        return status;
    m_clock->stop();
    const Result result = m_game.resultFromStatus(status);
    if (result != m_game.result())
        setResult(result);
    m_save->setResult(result);
    return status;
}

void PlayZerezTab::showFinalGameMessage(Game::Status status)
{
    switch (status) {
    case Game::Checkmate:
        notify(m_game.sideToMove() == playerColor() ? tr("Checkmate: you lost.") : tr("Checkmate: you won."));
        break;
    case Game::Stalemate:
        notify(tr("Draw: stalemate."));
        break;
    case Game::InsufficientMaterial:
        notify(tr("Draw: no mating material."));
        break;
    case Game::ThreefoldRepetition:
        notify(tr("Draw: threefold repetition."));
        break;
    case Game::FiftyMoveRule:
        notify(tr("Draw: 50 moves rule."));
        break;
    default:
        break;
    }
}

void PlayZerezTab::onEngineMoveShown()
{
    if (!isPlayerToMove())
        return;
    refreshNotation();
    updateBoard();
    if (m_clock->isClockRunning(playerColor()))
        return;
    if (!m_hint.moveIsZero()) {
        playSound(MoveSound::computerMove(m_hint));
        return;
    }
    playSound(MoveSound::computerMove(m_game.move()));
    m_clock->makeMove(m_game.moveNumber(), engineColor());
    if (m_resignState == 0 && m_game.plyCount() - m_startPly >= resignationPlies
        && m_evaluations.isResignable(m_game.position(), engineColor())) {
        m_resignState = 2;
        notify(tr("The computer resigned, but make a move to keep playing."));
        setResult(winFor(playerColor()));
        return;
    }
    if (isPlayerToMove()) {
        m_clock->start(playerColor());
        if (m_engine && m_engine->isPonderingEnabled()) {
            const int number = m_game.moveNumber() + (m_game.sideToMove() == Black ? 1 : 0);
            m_engine->ponder(m_clock->engineTimeString(number));
        }
    }
    QApplication::alert(window(), 0);
}

void PlayZerezTab::setResult(Result result)
{
    m_game.setResult(result);
    refreshNotation();
    if (result != ResultUnknown)
        emit statusChanged(NoIcon);
}

void PlayZerezTab::engineAnalysis(const Analysis &analysis)
{
    m_analysis = analysis;
    m_evaluations.add(m_game.plyCount(), analysis);
    emit analysisUpdated(0, analysis);
}

void PlayZerezTab::resign()
{
    m_clock->stop();
    const Result result = winFor(engineColor());
    m_save->setResult(result);
    setResult(result);
}

void PlayZerezTab::onForfeit(Color color)
{
    if (isTournamentMode())
        return;
    if (m_clock->isClockRunning(color))
        m_clock->stop();
    else if (m_clock->clocks()->isForfeited(color))
        m_game.addNag(Nag(timePressureNag[color == Black ? 1 : 0]));
    const Color other = oppositeColor(color);
    const Result result = m_game.position().canSideWin(other) ? winFor(other) : Draw;
    m_save->setResult(result);
    setResult(result);
}

void PlayZerezTab::onInvalidMove(const QString &text)
{
    if (!isEngineToMove())
        return;
    const QString comment = tr("Illegal move: %1").arg(text);
    if (m_game.atStart())
        m_game.setPrecomment(m_game.nextMove() != Game::NoNode ? m_game.nextMove() : m_game.current(), comment);
    else
        m_game.appendComment(comment);
    refreshNotation();
    onForfeit(engineColor());
}

void PlayZerezTab::onEngineExited()
{
    // A game that has ended is not the engine's any more: its end changes nothing.
    if (!isRunning())
        return;
    const QString comment = tr("Engine has unexpectedly quit.");
    m_clock->stop();
    if (m_game.atStart())
        m_game.setPrecomment(comment);
    else
        m_game.setComment(comment);
    const Result result = winFor(playerColor());
    m_resignState = 1;
    m_save->setResult(result);
    setResult(result);
}

void PlayZerezTab::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (paused) {
        boardView()->setLocked(true);
        if (m_engine && m_engine->isBusy())
            m_engine->stop();
        m_clock->stop();
        emit statusChanged(IconPause);
    } else {
        resumeGame();
        emit statusChanged(IconPlay);
    }
}

void PlayZerezTab::resumeGame()
{
    if (!isEngineToMove())
        boardView()->setLocked(false);
    else
        engineOrBookMove();
    if (isRunning())
        m_clock->resume();
}

void PlayZerezTab::forceMove()
{
    if (m_engine && isEngineToMove())
        m_engine->send(QStringLiteral("stop"));
}

void PlayZerezTab::takeback()
{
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
        m_takenBack.append(m_game.move());
        m_game.takeback(1);
    }
    m_hint = Move();
    if (m_resignState == 2)
        m_resignState = 1;
    if (m_bookLimit > m_game.moveNumber())
        m_bookLimit = 9999;
    m_analysis = Analysis();
    m_evaluations.truncate(m_game.plyCount());
    updateBoard();
    refreshNotation();
    m_clock->takeback(n);
    if (isPlayerToMove() || !isRunning())
        boardView()->setLocked(false);
    else
        engineOrBookMove();
    m_clock->start(m_game.sideToMove());
    m_save->setResult(ResultUnknown);
    emit statusChanged(IconPlay);
    emit takebackExecuted();
}

void PlayZerezTab::replay()
{
    if (isEngineToMove() && isRunning())
        return;
    if (m_takenBack.isEmpty()) {
        replayEngineMove();
        return;
    }
    m_game.goToNode(m_game.lastMove());
    int count = 0;
    while (count < 2 && !m_takenBack.isEmpty()) {
        m_game.addMove(m_takenBack.takeLast());
        ++count;
    }
    m_clock->replay(count);
    checkGameStatus();
    refreshNotation();
    updateBoard();
    m_analysis = Analysis();
    if (m_game.result() != ResultUnknown)
        return;
    if (isEngineToMove()) {
        m_clock->makeMove(m_game.moveNumber(), playerColor());
        engineOrBookMove();
    }
    m_clock->start(m_game.sideToMove());
}

void PlayZerezTab::replayEngineMove()
{
    if (!isPlayerToMove() || m_game.atStart())
        return;
    boardView()->setBoard(m_game.position(m_game.previousMove()));
    boardView()->setAnimationFactor(1);
    boardView()->makeAnimatedMove(m_game.move());
}

void PlayZerezTab::swapPlayers()
{
    if (!ShellMessages::yesNoQuestion(tr("Do you want to switch sides?"), tr("Question")))
        return;
    m_clock->setPlayerColor(engineColor());
    applyOrientation();
    updateBoard();
    const QString white = m_game.tag(QStringLiteral("White"));
    m_game.setTag(QStringLiteral("White"), m_game.tag(QStringLiteral("Black")));
    m_game.setTag(QStringLiteral("Black"), white);
    const QString whiteElo = m_game.tag(QStringLiteral("WhiteElo"));
    const QString blackElo = m_game.tag(QStringLiteral("BlackElo"));
    m_game.removeTag(QStringLiteral("WhiteElo"));
    m_game.removeTag(QStringLiteral("BlackElo"));
    if (!blackElo.isEmpty())
        m_game.setTag(QStringLiteral("WhiteElo"), blackElo);
    if (!whiteElo.isEmpty())
        m_game.setTag(QStringLiteral("BlackElo"), whiteElo);
    refreshNotation();
    if (m_coach && !isTournamentMode())
        m_coach->setPlayerColor(playerColor());
    if (isEngineToMove()) {
        m_clock->stop();
        m_clock->start(m_game.sideToMove());
        engineOrBookMove();
    } else if (isRunning()) {
        boardView()->setLocked(false);
    }
}

void PlayZerezTab::onEditPosition()
{
    m_clock->stop();
    SetupDialog dialog(this);
    dialog.setPosition(m_game.position());
    dialog.setFlipped(boardView()->isFlipped());
    if (dialog.exec() == QDialog::Accepted) {
        m_game.setStartingBoard(dialog.position());
        m_game.setResult(ResultUnknown);
        m_takenBack.clear();
        m_startPly = 0;
        m_resignState = isTournamentMode() ? 1 : qMin(m_resignState, 1);
        refreshNotation();
        m_evaluations.truncate(m_game.plyCount());
        updateBoard();
    }
    resumeGame();
}

void PlayZerezTab::browseGame(const QUrl &url)
{
    if (checkGameStatus() == Game::GoingOn)
        return;
    if (url.scheme() == QLatin1String("move")) {
        m_game.goToNode((unsigned short)(url.path().toInt()));
        updateBoard();
    }
}

void PlayZerezTab::showEngine(const QString &tag)
{
    const QString engineSide = engineColor() == White ? QStringLiteral("White") : QStringLiteral("Black");
    if (!m_engine || tag != engineSide)
        return;
    EngineDialog dialog(this);
    dialog.setReadOnly(true);
    dialog.setEngineData(m_engine->engineData(), EngineDialog::CurrentSettings);
    dialog.exec();
}

void PlayZerezTab::handleAction(const Action &action)
{
    const int key = int(action.key());
    // A resignation the user may still play on from counts as finished too, until that move.
    if (m_game.status() == Game::ResultGiven && (key == 139 || (key >= 141 && key <= 144))) {
        notify(tr("This game is finished."));
        return;
    }
    switch (action.key()) {
    case ActionKey::FlipBoard:
        config()->toggleBoolValue(Configuration::gamePlayBoardFlip);
        applyOrientation();
        return;
    case ActionKey::Copy: {
        FormatPgn format;
        format.setMaxLineLength(0);
        QApplication::clipboard()->setText(format.saveGame(m_game));
        return;
    }
    case ActionKey::ToggleMatchAnalysis:
        createExplorer(ExplorerType::Engine, QString(), false);
        return;
    case ActionKey::ToggleEvaluationChart:
        createExplorer(ExplorerType::Evaluation, QString(), false);
        return;
    case ActionKey::ConnectEBoard:
        connectEboard();
        return;
    case ActionKey::SetupBoard:
        onEditPosition();
        return;
    case ActionKey::ToggleCoach:
        createExplorer(ExplorerType::Coach, QString(), false);
        config()->setValue(Configuration::gamePlayCoach, !factory()->explorers(ExplorerType::Coach).isEmpty());
        return;
    case ActionKey::OfferADraw:
        checkDrawOffer();
        return;
    case ActionKey::PlayLastMoveAgain:
        replay();
        return;
    case ActionKey::ShowHint:
        requestHint();
        return;
    case ActionKey::PlayMove:
        forceMove();
        return;
    case ActionKey::PauseGame:
        setPaused(action.value() != 0);
        return;
    case ActionKey::Resign:
        resign();
        return;
    case ActionKey::SwapColors:
        swapPlayers();
        return;
    case ActionKey::TakeBackMove:
        takeback();
        return;
    case ActionKey::MoveWasUpdated:
        onPlayerMove(Move::fromInt(action.value()));
        return;
    default:
        ZerezTab::handleAction(action);
    }
}
