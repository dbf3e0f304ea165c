/*
 * Ties a PlayController to the board, notation, clock and save panels of one tab. The user's moves
 * and commands reach the controller as calls, and its signals come back as changes of the view;
 * both work on the same m_game. The constructor makes the clock panel first, because the
 * controller runs on that panel's clocks, and connects everything before start() sets a game
 * going. The destructor cuts the controller off from the tab before deleting it.
 */
#include "playzereztab.h"

#include "clockexplorer.h"
#include "coachexplorer.h"
#include "engineexplorer.h"
#include "explorerfactory.h"
#include "gameviewexplorer.h"
#include "playstatusicon.h"
#include "saveexplorer.h"
#include "shellmessages.h"

#include <configuration.h>
#include <engine.h>
#include <enginedialog.h>
#include <formatpgn.h>
#include <gameboardview.h>
#include <modifierquery.h>
#include <os.h>
#include <services.h>
#include <setupdialog.h>
#include <tooldock.h>

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QUrl>

namespace {

AbstractConfiguration *config()
{
    return Services::configuration();
}

} // namespace

PlayZerezTab::PlayZerezTab(QWidget *parent)
    : ZerezTab(parent)
{
    boardView()->setCurrentMode(InteractiveBoardView::PlayMode);
    gameView()->setReadOnly(true);
    // The static casts rely on createExplorer returning exactly these classes for the two types.
    // Both panels must exist before showController, which connects to m_save and uses m_clock.
    m_clock = static_cast<ClockExplorer *>(createExplorer(ExplorerType::Clock, QString(), false));
    m_save = static_cast<SaveExplorer *>(createExplorer(ExplorerType::Save, QString(), false));
    m_play = new PlayController(m_game, m_clock->clocks(), ZerezTab::openDatabases(), this);
    showController();

    connect(boardView(), &GameBoardView::moveMade, m_play, [this](Move move) { m_play->playerMove(move); });
    connect(boardView(), &InteractiveBoardView::animationFinished, m_play, &PlayController::moveShown);
    // Each change of position decides the lock anew, so pieces can be moved only while it is the
    // player's turn.
    connect(this, &ZerezTab::positionChanged, this, [this] {
        boardView()->setLocked(!m_play->isPlayerToMove());
        emit gameModified();
    });
    connect(gameView(), &GameViewExplorer::clicked, this, &PlayZerezTab::browseGame);
    connect(gameView(), &GameViewExplorer::showTag, this, &PlayZerezTab::showEngine);
    connect(m_clock, &ClockExplorer::forfeited, m_play, &PlayController::flagFell);
    connect(m_save, &SaveExplorer::resultChosen, m_play, &PlayController::setSaveResult);

    // Alt held while the first play tab of a run is made: tournament mode for the run.
    if (ModifierQuery::altHeld())
        config()->setValue(Configuration::tournamentMode, true);
    // Asked after the Alt check, which may just have switched the setting on.
    const bool tournament = m_play->isTournamentMode();
    setWindowTitle(tournament ? tr("Playing game") + QStringLiteral(" [TM]") : tr("Playing game"));
    m_clock->setForfeitWarning(!tournament);
    // Paired with the call in the destructor: the machine may sleep again once the tab is gone.
    OS::preventSleep(true);

    // Without a saved layout the coach comes back when it was open last time.
    if (!restoreLayout(QString()) && config()->boolValue(Configuration::gamePlayCoach))
        createExplorer(ExplorerType::Coach, QString(), false);
    // Finds the coach whether the layout or the line above brought it. m_coach is a QPointer, so
    // it turns null by itself when the panel is destroyed.
    if (auto *coach = toolDock()->findChild<CoachExplorer *>())
        m_coach = coach;
}

PlayZerezTab::~PlayZerezTab()
{
    saveLayout(QString());
    emit statusChanged(NoIcon);
    OS::preventSleep(false);
    // The game goes first, its engine with it: nothing of it reaches the tab any more.
    m_play->disconnect(this);
    // Deleted by hand although the tab is its parent: QWidget's destructor would delete it only
    // after this class and ZerezTab had been torn down.
    delete m_play;
}

// Called once, from the constructor: a second call would double the connections and run each slot
// twice per signal.
void PlayZerezTab::showController()
{
    connect(m_play, &PlayController::notationChanged, gameView(), &GameViewExplorer::updateGame);
    connect(m_play, &PlayController::boardChanged, this, &ZerezTab::updateBoard);
    connect(m_play, &PlayController::boardLocked, boardView(), &GameBoardView::setLocked);
    connect(m_play, &PlayController::engineTurnBegan, this, [this] {
        boardView()->setLocked(true);
        boardView()->setAnimationFactor(m_clock->animationSpeedup());
    });
    // In tournament mode the engine's move stands on the board at once, pending.
    connect(m_play, &PlayController::engineMovePlayed, this, [this](const Move &move) {
        if (!m_play->isTournamentMode())
            boardView()->makeAnimatedMove(move);
    });
    connect(m_play, &PlayController::pendingChanged, boardView(), &GameBoardView::setPending);
    // The game already contains the move, so the board is first set back to the position before
    // it; otherwise there would be nothing to animate. Factor 1 undoes the speed taken from the
    // clock at the engine's turn.
    connect(m_play, &PlayController::engineMoveReplayed, this, [this](const Move &move) {
        boardView()->setBoard(m_game.position(m_game.previousMove()));
        boardView()->setAnimationFactor(1);
        boardView()->makeAnimatedMove(move);
    });
    connect(m_play, &PlayController::hintShown, boardView(), &GameBoardView::showAnimatedMove);
    connect(m_play, &PlayController::soundDue, this, &ZerezTab::playSound);
    connect(m_play, &PlayController::notified, this, &ZerezTab::notify);
    connect(m_play, &PlayController::errorOccurred, this, &ZerezTab::showError);
    connect(m_play, &PlayController::statusChanged, this, [this](PlayStatus status) { emit statusChanged(playStatusIcon(status)); });
    connect(m_play, &PlayController::sidesChanged, this, &PlayZerezTab::showSides);
    connect(m_play, &PlayController::shortGameChanged, m_save, &SaveExplorer::setShortGame);
    connect(m_play, &PlayController::resultProposed, m_save, &SaveExplorer::setResult);
    // The coach is looked up at each move, as its panel can come and go during a game.
    connect(m_play, &PlayController::moveToJudge, this, [this](const Move &move) {
        if (m_coach)
            m_coach->checkMove(move);
    });
    // A duration of 0 keeps the alert up until the window becomes active; an active window gets
    // none.
    connect(m_play, &PlayController::attentionNeeded, this, [this] { QApplication::alert(window(), 0); });
    connect(m_play, &PlayController::moveMade, this, &ZerezTab::moveMade);
}

bool PlayZerezTab::start(const Game &game, const EngineData &engine)
{
    return showStart(m_play->start(game, engine));
}

bool PlayZerezTab::start(const Game &game)
{
    return showStart(m_play->start(game));
}

// Runs after a failed start too: the clock's visibility follows the time control either way, while
// the tournament look needs a started game. A game that starts paused also gets its pause action
// checked, so the button agrees with the controller.
bool PlayZerezTab::showStart(bool started)
{
    m_clock->setVisible(m_clock->timeControl().isTimeEnabled());
    if (started && m_play->isTournamentMode()) {
        boardView()->setAutoFillBackground(true);
        if (m_play->isPaused())
            setActionChecked(ActionKey::PauseGame, true);
    }
    return started;
}

// applyOrientation asks the controller for the colour instead of taking the argument, so the
// controller must already hold the new one when it emits sidesChanged.
void PlayZerezTab::showSides(Color player)
{
    m_clock->setPlayerColor(player);
    applyOrientation();
    if (m_coach && !m_play->isTournamentMode())
        m_coach->setPlayerColor(player);
}

void PlayZerezTab::applyOrientation()
{
    // The inequality acts as an exclusive or: the player's own side is at the bottom, and the
    // setting reverses that. Black with the setting off gives a flipped board, Black with it on an
    // unflipped one, White with it on a flipped one.
    boardView()->setFlipped((m_play->playerColor() == Black) != config()->boolValue(Configuration::gamePlayBoardFlip));
}

// Agrees to every reason; only Closing ends the game in the controller, which is told whether the
// save panel counts it as saved.
bool PlayZerezTab::queryClose(CloseReason reason)
{
    // When the application quits, an unfinished game stays for the next start (saveSettings).
    if (reason == Closing)
        m_play->close(m_save->isGameSaved());
    return true;
}

void PlayZerezTab::saveSettings()
{
    m_play->storeForResume();
}

void PlayZerezTab::swapPlayers()
{
    if (ShellMessages::yesNoQuestion(tr("Do you want to switch sides?"), tr("Question")))
        m_play->swapSides();
}

void PlayZerezTab::editPosition()
{
    // Begin and end must stay paired, so a cancelled dialog also reaches endPositionEdit, with
    // null for no change. The edited board is a local, so the pointer holds only during that call.
    m_play->beginPositionEdit();
    SetupDialog dialog(this);
    dialog.setPosition(m_game.position());
    dialog.setFlipped(boardView()->isFlipped());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    const Board edited = dialog.position();
    m_play->endPositionEdit(accepted ? &edited : nullptr);
}

void PlayZerezTab::browseGame(const QUrl &url)
{
    if (!m_play->allowsBrowsing())
        return;
    // A link move:17 leads to node 17; a path that is no number reads as 0. The game moves first,
    // as updateBoard shows where it stands.
    if (url.scheme() == QLatin1String("move")) {
        m_game.goToNode((unsigned short)(url.path().toInt()));
        updateBoard();
    }
}

void PlayZerezTab::showEngine(const QString &tag)
{
    // The tag clicked is compared with the engine's colour, so the user's own name and the other
    // tags open nothing.
    const QString engineSide = m_play->engineColor() == White ? QStringLiteral("White") : QStringLiteral("Black");
    if (!m_play->engine() || tag != engineSide)
        return;
    EngineDialog dialog(this);
    dialog.setReadOnly(true);
    dialog.setEngineData(m_play->engine()->engineData(), EngineDialog::CurrentSettings);
    dialog.exec();
}

void PlayZerezTab::handleAction(const Action &action)
{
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
        m_play->toggleEboard(this);
        return;
    case ActionKey::SetupBoard:
        editPosition();
        return;
    case ActionKey::ToggleCoach:
        createExplorer(ExplorerType::Coach, QString(), false);
        // Read back from the panels present after the call, so the stored value is right whether
        // the action opened or closed the coach. The constructor uses it when there is no saved
        // layout.
        config()->setValue(Configuration::gamePlayCoach, !factory()->explorers(ExplorerType::Coach).isEmpty());
        return;
    case ActionKey::OfferADraw:
        m_play->offerDraw();
        return;
    case ActionKey::PlayLastMoveAgain:
        m_play->replay();
        return;
    case ActionKey::ShowHint:
        m_play->requestHint();
        return;
    case ActionKey::PlayMove:
        m_play->forceMove();
        return;
    case ActionKey::PauseGame:
        m_play->setPaused(action.value() != 0);
        return;
    case ActionKey::Resign:
        m_play->resign();
        return;
    case ActionKey::SwapColors:
        swapPlayers();
        return;
    case ActionKey::TakeBackMove:
        m_play->takeback();
        return;
    // The move travels packed in the action's integer value and is then treated like one made on
    // the board.
    case ActionKey::MoveWasUpdated:
        m_play->playerMove(Move::fromInt(action.value()));
        return;
    default:
        ZerezTab::handleAction(action);
    }
}

// Only watches: whatever the controller does here, the event still goes on to the base class. Qt
// sends WindowBlocked when a modal dialog shuts the window off and WindowUnblocked when it is
// released, and only the tab receiving the electronic board's moves reacts to them.
bool PlayZerezTab::event(QEvent *event)
{
    // Events of the construction come before the game exists.
    if (m_play) {
        if (event->type() == QEvent::Show)
            m_play->viewShown();
        if (m_play->isEboardReceiver()) {
            if (event->type() == QEvent::WindowUnblocked)
                m_play->syncEboard();
            else if (event->type() == QEvent::WindowBlocked)
                m_play->alertEboard();
        }
    }
    return ZerezTab::event(event);
}

// Uses m_play unchecked for engine and coach panels, so these may be created only once the
// controller exists.
void PlayZerezTab::configureExplorer(AbstractExplorer *panel)
{
    if (auto *engines = qobject_cast<EngineExplorer *>(panel)) {
        // The multi-engine panel: line 0 is the engine of the game.
        if (m_play->engine())
            engines->setEngineName(0, m_play->engine()->label());
        else
            connect(m_play, &PlayController::engineCreated, engines, [engines](const QString &label) { engines->setEngineName(0, label); });
        connect(m_play, &PlayController::analysisUpdated, engines, &EngineExplorer::setAnalysis);
        return;
    }
    if (auto *coach = qobject_cast<CoachExplorer *>(panel)) {
        // A coach opened in mid-game gets the colour and position at once, instead of waiting for
        // the next change of sides.
        m_coach = coach;
        coach->setPlayerColor(m_play->playerColor());
        connect(coach, &CoachExplorer::refutation, this, [this](const Move &move) { boardView()->showAnimatedMove(move); });
        coach->setPosition(m_game.position());
    }
}
