/*
 * Runs an engine match inside a tab: the tab builds and wires the panels, while a MatchController
 * decides what happens. A move goes round a loop: the controller's movePlayed starts the animation
 * on the board, and the board's animationFinished calls moveShown on the controller. The clock
 * panel closes a second loop, since the controller works on its clocks and the panel reports a
 * fallen flag back through flagFell. The controller also works on the tab's own m_game. User
 * actions reach it through handleAction, and startMatch sets it going.
 */
#include "matchzereztab.h"

#include "matchevaluationexplorer.h"
#include "playstatusicon.h"

#include <abstractexplorer.h>
#include <clipboard.h>
#include <clockexplorer.h>
#include <engine.h>
#include <engineexplorer.h>
#include <explorerfactory.h>
#include <gameboardview.h>
#include <gameviewexplorer.h>
#include <os.h>
#include <services.h>
#include <timecontrol.h>

MatchZerezTab::MatchZerezTab(QWidget *parent)
    : ZerezTab(parent)
{
    boardView()->setLocked(true);
    boardView()->setCurrentMode(InteractiveBoardView::MatchMode);
    gameView()->setReadOnly(true);
    // The clock panel has to exist before the controller, which is constructed on its clocks.
    // While these two panels are created m_play is still null, a state configureExplorer allows
    // for.
    m_clock = static_cast<ClockExplorer *>(createExplorer(ExplorerType::Clock, QString(), true));
    m_clock->setForfeitWarning(false);
    m_chart = qobject_cast<MatchEvaluationExplorer *>(createExplorer(ExplorerType::MatchEvaluation, QString(), true));
    m_play = new MatchController(m_game, m_clock->clocks(), ZerezTab::openDatabases(), this);
    showController();
    connect(boardView(), &InteractiveBoardView::animationFinished, m_play, &MatchController::moveShown);
    connect(m_clock, &ClockExplorer::forfeited, m_play, &MatchController::flagFell);
    OS::preventSleep(true);
    restoreLayout(QString());
}

MatchZerezTab::~MatchZerezTab()
{
    // The layout is saved first, while the panels and the controller still exist.
    saveLayout(QString());
    OS::preventSleep(false);
    // The match goes first, its engines with it: nothing of it reaches the tab any more.
    m_play->disconnect(this);
    // The controller is a child of the tab, so QObject would delete it too, but only after this
    // class's members are gone. Deleting it here ends the match earlier.
    delete m_play;
}

void MatchZerezTab::showController()
{
    // The chart comes from a qobject_cast and may be null, so its links are optional here, as is
    // its toggle in handleAction.
    if (m_chart) {
        connect(m_play, &MatchController::gameStarted, m_chart, &MatchEvaluationExplorer::startGame);
        connect(m_play, &MatchController::moveChosen, m_chart, &MatchEvaluationExplorer::addAnalysis);
    }
    // The move is animated the quicker the shorter the mover's time.
    connect(m_play, &MatchController::moveChosen, this, [this] { boardView()->setAnimationFactor(m_clock->animationSpeedup()); });
    connect(m_play, &MatchController::movePlayed, boardView(), &GameBoardView::makeAnimatedMove);
    connect(m_play, &MatchController::notationChanged, gameView(), &GameViewExplorer::updateGame);
    connect(m_play, &MatchController::subtitleChanged, gameView(), &GameViewExplorer::setSubtitle);
    connect(m_play, &MatchController::boardChanged, this, &ZerezTab::updateBoard);
    connect(m_play, &MatchController::titleChanged, this, &QWidget::setWindowTitle);
    connect(m_play, &MatchController::pausedChanged, this, [this](bool paused) { setActionChecked(ActionKey::PauseGame, paused); });
    connect(m_play, &MatchController::soundDue, this, &ZerezTab::playSound);
    connect(m_play, &MatchController::notified, this, &ZerezTab::notify);
    connect(m_play, &MatchController::errorOccurred, this, &ZerezTab::showError);
    connect(m_play, &MatchController::statusChanged, this, [this](PlayStatus status) { emit statusChanged(playStatusIcon(status)); });
}

void MatchZerezTab::startMatch(const Match &match)
{
    // Without a time-based control there is nothing for the clock to show, so the panel is hidden
    // before the match starts.
    m_clock->setVisible(TimeControl(match.timeControl()).isTimeEnabled());
    m_play->startMatch(match);
}

void MatchZerezTab::handleAction(const Action &action)
{
    switch (action.key()) {
    case ActionKey::Copy:
        // The game as unwrapped PGN.
        Services::clipboard()->copy(m_game);
        return;
    case ActionKey::ToggleMatchAnalysis:
        createExplorer(ExplorerType::Engine, QString(), false);
        return;
    case ActionKey::PauseGame:
        // The action's value carries the wanted state, with nonzero meaning pause. The menu's
        // check mark follows from pausedChanged, so it shows what the controller did.
        m_play->setPaused(action.value() != 0);
        return;
    case ActionKey::Adjudicate:
        // The value is cast straight to Result, so whoever raises this action must put a Result in
        // it.
        m_play->adjudicate(Result(action.value()));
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
    if (!panel || !m_play)
        return;
    // An engine that is already running has its name filled in now; one that starts later is named
    // through engineStarted below. The colour's integer value is the panel's line index.
    for (Color color : {White, Black})
        if (Engine *engine = m_play->engine(color))
            panel->setEngineName(int(color), engine->label());
    connect(m_play, &MatchController::analysisUpdated, panel,
        [panel](Color color, const Analysis &line) { panel->setAnalysis(int(color), line); });
    connect(m_play, &MatchController::engineStarted, panel,
        [panel](Color color, const QString &name) { panel->setEngineName(int(color), name); });
}
