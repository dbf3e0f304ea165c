#include "matchzereztab.h"

#include "matchevaluationexplorer.h"

#include <abstractexplorer.h>
#include <bookinterface.h>
#include <clipboard.h>
#include <clockexplorer.h>
#include <configuration.h>
#include <databaselist.h>
#include <engine.h>
#include <engineexplorer.h>
#include <explorerfactory.h>
#include <gameboardview.h>
#include <gameviewexplorer.h>
#include <movesound.h>
#include <nagset.h>
#include <os.h>
#include <pgncomment.h>
#include <services.h>
#include <specialdatabase.h>
#include <timecontrol.h>

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTimer>

namespace {

constexpr int bookWaitMs = 1000;
constexpr int firstMoveDelayMs = 1000;
constexpr int nextGameDelayMs = 5000;

} // namespace

MatchZerezTab::MatchZerezTab(QWidget *parent)
    : ZerezTab(parent)
    , m_clock(nullptr)
    , m_chart(nullptr)
    , m_books{nullptr, nullptr}
    , m_bookTimeout(new QTimer(this))
{
    boardView()->setLocked(true);
    boardView()->setCurrentMode(InteractiveBoardView::MatchMode);
    connect(boardView(), &InteractiveBoardView::animationFinished, this, &MatchZerezTab::nextMove);
    gameView()->setReadOnly(true);
    m_clock = static_cast<ClockExplorer *>(createExplorer(ExplorerType::Clock, QString(), true));
    m_clock->setForfeitWarning(false);
    connect(m_clock, &ClockExplorer::forfeited, this, &MatchZerezTab::onForfeit);
    m_chart = qobject_cast<MatchEvaluationExplorer *>(createExplorer(ExplorerType::MatchEvaluation, QString(), true));
    if (m_chart)
        connect(this, &MatchZerezTab::gameStarted, m_chart, &MatchEvaluationExplorer::startGame);
    for (BookInterface *&book : m_books) {
        book = new BookInterface(this);
        connect(book, &BookInterface::moves, this, &MatchZerezTab::onBookMove);
    }
    m_bookTimeout->setInterval(bookWaitMs);
    m_bookTimeout->setSingleShot(true);
    connect(m_bookTimeout, &QTimer::timeout, this, &MatchZerezTab::startEngine);
    m_sleepPrevented = OS::preventSleep(true);
    restoreLayout(QString());
}

MatchZerezTab::~MatchZerezTab()
{
    saveLayout(QString());
    OS::preventSleep(false);
    for (Engine *&engine : m_engines) {
        if (engine) {
            engine->disconnect(this);
            engine->deleteLater();
        }
        engine = nullptr;
    }
}

TimeControl MatchZerezTab::timeControl() const
{
    return TimeControl(m_match.timeControl());
}

// --- match flow

void MatchZerezTab::startMatch(const Match &match)
{
    m_match = match;
    m_match.start();
    m_clock->setVisible(timeControl().isTimeEnabled());
    setGame(m_match.position(1));
    gameView()->updateGame();
    updateBoard();
    createEngine(White);
    m_books[0]->setCurrentKey(m_match.book(White));
    createEngine(Black);
    m_books[1]->setCurrentKey(m_match.book(Black));
    updateTitle();
}

void MatchZerezTab::createEngine(Color color)
{
    const int index = slot(color);
    auto *engine = new Engine(m_match.engine(m_match.currentColor(color)));
    if (m_engines[index]) {
        m_engines[index]->disconnect(this);
        m_engines[index]->deleteLater();
    }
    m_engines[index] = engine;
    connect(engine, &Engine::engineReady, this, &MatchZerezTab::onEngineStarted);
    connect(engine, &Engine::bestMove, this, &MatchZerezTab::onEngineMove);
    connect(engine, &Engine::invalidBestMove, this, &MatchZerezTab::onEngineInvalidMove);
    connect(engine, &Engine::analysisUpdated, this, &MatchZerezTab::onAnalysisUpdated);
    if (!engine->run()) {
        showError(tr("Cannot run engine %1.").arg(engine->label()) + QLatin1Char('\n') + tr("Missing executable file:")
                + QLatin1Char('\n') + engine->engineData().executable());
        return;
    }
    connect(engine, &ExternalProcess::exited, this, [this, engine] { onEngineCrashed(engine); });
    engine->setGame(&m_game);
}

void MatchZerezTab::onEngineStarted()
{
    if (++m_startedEngines == 2) {
        emit statusChanged(IconPlay);
        nextGame();
    }
}

void MatchZerezTab::nextGame()
{
    if (m_startedEngines != 2)
        return;
    m_match.nextGame();
    setGame(m_match.position(-1));
    m_bookMisses[0] = m_bookMisses[1] = 0;
    m_awaitedMove = NoColor;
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
        if (elo != 0 && engine->engineData().supportsFeature(EngineData::Feature(0))) {
            engine->setOption(QStringLiteral("UCI_LimitStrength"), true);
            engine->setOption(QStringLiteral("UCI_Elo"), elo);
            m_game.setTag(color == White ? TagWhiteElo : TagBlackElo, QString::number(elo));
        }
        emit engineStarted(color, engine->label());
    }
    gameView()->updateGame();
    updateTitle();
    updateBoard();
    m_clock->setTimeControl(timeControl());
    emit gameStarted(m_engines[0]->label(), m_engines[1]->label());
    QTimer::singleShot(firstMoveDelayMs, Qt::PreciseTimer, this, &MatchZerezTab::nextMove);
}

void MatchZerezTab::nextMove()
{
    if (m_game.result() != ResultUnknown)
        return;
    // Starting the sound player takes a process: it starts once the next engine has its "go".
    const auto sound = qScopeGuard([this, played = !m_game.atStart(), move = m_game.move()] {
        if (played)
            playSound(MoveSound::humanMove(move));
    });
    const Color toMove = m_game.sideToMove();
    const bool adjudicate = Services::configuration()->boolValue(Configuration::engineMatchAdjudication);
    if (const Result verdict = Match::verdict(m_game, m_evaluations, adjudicate); verdict != ResultUnknown)
        gameFinished(verdict);
    if (m_paused || m_game.result() != ResultUnknown) {
        // A finished game's notation was brought up to date as it was saved.
        if (m_game.result() == ResultUnknown)
            gameView()->updateGame();
        m_clock->stop();
        if (m_paused)
            emit statusChanged(IconPause);
        return;
    }
    if (timeControl().isTimeEnabled())
        m_clock->start(toMove);
    tryBook();
    // The notation grows with the game: rebuilt once the engine has its "go" and thinks meanwhile.
    gameView()->updateGame();
}

void MatchZerezTab::tryBook()
{
    const Color toMove = m_game.sideToMove();
    const int index = slot(toMove);
    const bool ownBook = m_match.useExternalBook(m_match.currentColor(toMove));
    const bool timeLeft = !timeControl().isTimeEnabled() || m_clock->milisecondsLeft(toMove) >= bookWaitMs;
    if (ownBook && timeLeft && (m_bookMisses[index] < 2 || m_game.moveNumber() < 10)) {
        m_bookTimeout->start();
        m_books[index]->query(m_game.position());
    } else {
        startEngine();
    }
}

void MatchZerezTab::onBookMove(const MoveDataList &moves)
{
    if (!m_bookTimeout->isActive() || sender() != m_books[slot(m_game.sideToMove())])
        return;
    m_bookTimeout->stop();
    const Move move = m_game.position().checkedMove(moves.randomPlayable());
    if (move.isLegal()) {
        onMove(move);
        return;
    }
    if (moves.isEmpty())
        ++m_bookMisses[slot(m_game.sideToMove())];
    startEngine();
}

void MatchZerezTab::startEngine()
{
    if (m_game.result() != ResultUnknown)
        return;
    const Color toMove = m_game.sideToMove();
    Engine *engine = m_engines[slot(toMove)];
    const TimeControl control = timeControl();
    const QString arguments = control.isTimeEnabled() ? m_clock->engineTimeString(m_game.moveNumber())
                                                      : control.engineTimeString(m_game.moveNumber());
    m_awaitedMove = toMove;
    engine->startThinking(arguments);
    m_thinkStartMs = m_clock->milisecondsLeft(toMove);
    Engine *other = m_engines[slot(oppositeColor(toMove))];
    if (other->isPonderingEnabled()) {
        const int number = toMove == Black ? m_game.moveNumber() + 1 : m_game.moveNumber();
        other->ponder(control.isTimeEnabled() ? m_clock->engineTimeString(number) : control.engineTimeString(number));
    }
}

Color MatchZerezTab::colorOf(const QObject *engine) const
{
    if (engine && engine == m_engines[0])
        return White;
    if (engine && engine == m_engines[1])
        return Black;
    return NoColor;
}

void MatchZerezTab::onEngineMove(const Move &move)
{
    // Only the search this game asked for: a stopped search or a finished game takes nothing.
    const Color color = colorOf(sender());
    if (color == NoColor || color != m_awaitedMove || m_game.result() != ResultUnknown || color != m_game.sideToMove())
        return;
    onMove(move);
}

void MatchZerezTab::onEngineInvalidMove(const QString &text)
{
    const Color color = colorOf(sender());
    if (color == NoColor || color != m_awaitedMove || m_game.result() != ResultUnknown || color != m_game.sideToMove())
        return;
    onInvalidMove(text);
}

void MatchZerezTab::onMove(Move played)
{
    m_awaitedMove = NoColor;
    const Move move = m_game.position().checkedMove(played);
    if (!move.isLegal()) {
        onInvalidMove(played.toAlgebraic());
        return;
    }
    m_clock->stop();
    const Color mover = m_game.sideToMove();
    Analysis line = m_lastAnalysis[slot(mover)];
    m_lastAnalysis[slot(mover)].truncateMove(move);
    boardView()->setAnimationFactor(m_clock->animationSpeedup());
    if (m_chart)
        m_chart->addAnalysis(mover, m_game.moveNumber(), line.variation().isEmpty() ? Analysis() : line);
    m_game.addMove(move);
    m_lastAnalysis[slot(m_game.sideToMove())] = Analysis();
    setComment(line);
    m_clock->makeMove(m_game.moveNumber(), mover);
    boardView()->makeAnimatedMove(move);
}

void MatchZerezTab::setComment(const Analysis &line)
{
    const int mode = Services::configuration()->intValue(Configuration::engineMatchEvaluation);
    const TimeControl control = timeControl();
    const Color mover = oppositeColor(m_game.sideToMove());
    if (mode != 0 && !line.variation().isEmpty()) {
        int budget;
        int used;
        if (control.isTimeEnabled()) {
            budget = m_clock->milisecondsLeft(mover);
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
            m_game.goToNode(played);
        }
    }
    if (Services::configuration()->boolValue(Configuration::engineMatchSaveClock) && control.isTimeEnabled()) {
        const QString clock = PgnComment::clockToString(m_clock->milisecondsLeft(mover));
        const QString comment = m_game.comment();
        m_game.setComment(comment.isEmpty() ? clock : comment + QLatin1Char(' ') + clock);
    }
}

void MatchZerezTab::onAnalysisUpdated(const Analysis &analysis)
{
    // Filed under the colour of the engine that sent it; a pondering engine's guesses stay out.
    auto *engine = qobject_cast<Engine *>(sender());
    const Color color = colorOf(engine);
    if (color == NoColor || engine->isPondering() || color != m_game.sideToMove() || m_game.result() != ResultUnknown)
        return;
    m_lastAnalysis[slot(color)] = analysis;
    m_evaluations[slot(color)].add(m_game.plyCount(), analysis);
    emit analysisUpdated(color, analysis);
}

void MatchZerezTab::onInvalidMove(const QString &text)
{
    m_awaitedMove = NoColor;
    const QString note = tr("Illegal move: %1").arg(text);
    if (m_game.atStart()) {
        m_game.setPrecomment(note);
    } else {
        const QString comment = m_game.comment();
        m_game.setComment(comment.isEmpty() ? note : comment + QLatin1Char(' ') + note);
    }
    forfeit(m_game.sideToMove(), false);
}

void MatchZerezTab::onForfeit(Color color)
{
    forfeit(color, true);
}

void MatchZerezTab::forfeit(Color color, bool flagFell)
{
    if (m_game.result() != ResultUnknown)
        return;
    // The clock panel stops the clocks itself when a flag falls.
    if (flagFell)
        m_game.addNag(color == White ? Nag(138) : Nag(139));
    else
        m_clock->stop();
    m_awaitedMove = NoColor;
    --m_startedEngines;
    gameFinished(Match::forfeitResult(m_game.position(), color));
    if (!m_match.isLastGame())
        createEngine(color);
}

void MatchZerezTab::onEngineCrashed(Engine *engine)
{
    const Color color = colorOf(engine);
    if (color == NoColor)
        return;
    m_match.end();
    m_clock->stop();
    m_awaitedMove = NoColor;
    if (m_game.result() == ResultUnknown)
        gameFinished(Match::forfeitResult(m_game.position(), color));
    showError(tr("Engine <b>%1</b> has unexpectedly quit.", "%1 is an engine name").arg(engine->label().toHtmlEscaped()));
}

void MatchZerezTab::gameFinished(Result result)
{
    m_awaitedMove = NoColor;
    m_bookTimeout->stop();
    m_game.setResult(result);
    m_game.setTag(TagECO, m_game.eco());
    gameView()->updateGame();
    for (Engine *engine : m_engines)
        if (engine)
            engine->stop();
    // The game's number comes from its Round tag: an engine crash ends the match before this runs.
    const int number = m_game.tag(TagRound).toInt();
    m_results.add(m_match.credited(result, number));
    const QString prefix = m_match.isLastGame() ? QString()
                                                : tr("After game %1/%2: ").arg(m_match.currentGame()).arg(m_match.totalGames());
    updateTitle();
    gameView()->setSubtitle(prefix + windowTitle());
    SpecialDatabase(Paths::EngineGames, openDatabases()).appendGame(m_game);
    emit gameSaved(number);
    QCoreApplication::processEvents();
    if (m_match.isLastGame() || m_startedEngines != 2)
        emit statusChanged(FontAwesomeIcon(0));
    else
        QTimer::singleShot(nextGameDelayMs, Qt::CoarseTimer, this, &MatchZerezTab::nextGame);
}

void MatchZerezTab::updateTitle()
{
    QStringList parts;
    if (m_results[WhiteWins] > 0)
        parts << QStringLiteral("+%1").arg(m_results[WhiteWins]);
    if (m_results[BlackWins] > 0)
        parts << QStringLiteral("-%1").arg(m_results[BlackWins]);
    if (m_results[Draw] > 0)
        parts << QStringLiteral("=%1").arg(m_results[Draw]);
    const QString run = m_results[WhiteWins] + m_results[BlackWins] + m_results[Draw] > 0
                                ? QStringLiteral(" (%1)").arg(parts.join(QString()))
                                : QString();
    setWindowTitle(QStringLiteral("%1 - %2 %3:%4%5")
                           .arg(m_match.label(White), m_match.label(Black))
                           .arg(m_results.score(White), 0, 'g', -1)
                           .arg(m_results.score(Black), 0, 'g', -1)
                           .arg(run));
}

void MatchZerezTab::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    setActionChecked(ActionKey::PauseGame, paused);
    if (!paused) {
        nextMove();
        emit statusChanged(IconPlay);
        return;
    }
    const bool busy = (m_engines[0] && m_engines[0]->isBusy()) || (m_engines[1] && m_engines[1]->isBusy());
    if (busy || m_awaitedMove != NoColor || m_bookTimeout->isActive())
        notify(tr("Match will be paused after the next move"));
    else
        emit statusChanged(IconPause);
}

void MatchZerezTab::handleAction(const Action &action)
{
    switch (action.key()) {
    case ActionKey::Copy: {
        // The game as unwrapped PGN.
        Services::clipboard()->copy(m_game);
        return;
    }
    case ActionKey::ToggleMatchAnalysis:
        createExplorer(ExplorerType::Engine, QString(), false);
        return;
    case ActionKey::PauseGame:
        setPaused(action.value() != 0);
        return;
    case ActionKey::Adjudicate:
        if (m_game.result() == ResultUnknown)
            gameFinished(Result(action.value()));
        return;
    case ActionKey::ToggleMatchEvaluation:
        if (m_chart)
            m_chart->setVisible(m_chart->isHidden());
        return;
    default:
        ZerezTab::handleAction(action);
    }
}

void MatchZerezTab::configureExplorer(AbstractExplorer *explorer)
{
    auto *panel = qobject_cast<EngineExplorer *>(explorer);
    if (!panel)
        return;
    for (Color color : {White, Black})
        if (Engine *engine = m_engines[slot(color)])
            panel->setEngineName(int(color), engine->label());
    connect(this, &MatchZerezTab::analysisUpdated, panel,
            [panel](Color color, const Analysis &line) { panel->setAnalysis(int(color), line); });
    connect(this, &MatchZerezTab::engineStarted, panel,
            [panel](Color color, const QString &name) { panel->setEngineName(int(color), name); });
}
