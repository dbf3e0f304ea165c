// Three ways a database tab plays through its game instead of editing it: guessing the moves
// (the puzzle panel judges), the replay at a fixed pace, and the electronic board.
#include "databasezereztab.h"

#include <gameviewexplorer.h>

#include <configuration.h>
#include <eboarddiscovery.h>
#include <gameboardview.h>
#include <services.h>

#include <QApplication>
#include <QTimer>

// The board widget holds the mode, so there is no separate flag here to keep in step with it.
bool DatabaseZerezTab::isPuzzleMode() const
{
    return boardView()->currentMode() == InteractiveBoardView::PuzzleMode;
}

void DatabaseZerezTab::actionStatusChanged(ZerezTab *, ActionKey key, bool on)
{
    // The signal arrives for every checkable action, and only the puzzle switch matters here.
    // Hiding the coming moves and changing the board mode go together, or the notation would give
    // the answer away.
    if (key != ActionKey::TogglePuzzleMode)
        return;
    gameView()->hideNextMoves(on);
    boardView()->setCurrentMode(on ? InteractiveBoardView::PuzzleMode : InteractiveBoardView::DatabaseMode);
}

void DatabaseZerezTab::guessNextMove(int reply)
{
    // In puzzle mode a move on the board leaves the game where it is, so a correct guess is
    // stepped over here. A non-zero reply then also plays the answer that follows it.
    m_game.forward();
    updateBoard();
    if (reply != 0)
        moveBy(1);
}

void DatabaseZerezTab::wrongGuess(Move move)
{
    // The handler has to disconnect itself after one run, but the handle exists only once
    // connect() has returned. Both sides therefore share it through a pointer; otherwise each
    // later animation would repeat the message.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(boardView(), &InteractiveBoardView::animationFinished, this, [this, connection] {
        disconnect(*connection);
        notify(tr("This is not a correct move"));
    });
    boardView()->showAnimatedMove(move);
}

void DatabaseZerezTab::toggleReplay(bool on)
{
    setActionChecked(ActionKey::ReplayCurrentGame, on);
    // The old timer goes in either case, so a call with true while a replay runs starts over with
    // the current delay, which configure() relies on.
    delete m_replayTimer;
    m_replayTimer = nullptr;
    if (!on)
        return;
    m_replayTimer = new QTimer(this);
    m_replayTimer->setSingleShot(true);
    // The setting is in seconds: 2 gives 2000 ms, while 0 gives the minimum of 100 ms.
    m_replayTimer->setInterval(qMax(100, Services::configuration()->intValue(Configuration::advancedReplayDelay) * 1000));
    connect(m_replayTimer, &QTimer::timeout, this, &DatabaseZerezTab::replayMove);
    m_replayTimer->start();
}

void DatabaseZerezTab::replayMove()
{
    EboardDiscovery *boards = EboardDiscovery::instance();
    const bool linked = boards && boards->receiver() == this;
    // With a linked electronic board the replay waits until the pieces have caught up, and it also
    // pauses while the window is inactive. A held move only starts the timer again, so nothing is
    // skipped.
    if ((!linked || boards->eBoardInSync()) && window()->isActiveWindow())
        handleAction(Action(ActionKey::MoveForward));
    else if (m_replayTimer)
        m_replayTimer->start();
}

void DatabaseZerezTab::connectEboard()
{
    EboardDiscovery *boards = EboardDiscovery::instance();
    if (!boards)
        return;
    if (boards->receiver() == this) {
        boards->setReceiver(nullptr);
        return;
    }
    boards->setReceiver(this);
    // The connection below reports later changes only, so the present position is sent by hand
    // first.
    boards->setPosition(position(), m_game.move());
    connect(this, &ZerezTab::positionChanged, boards,
        [this, boards](const Board &board) { boards->setPosition(board, m_game.move()); });
    connect(boards, &EboardDiscovery::moveMade, this, [this](Move move) {
        onMoveMade(move);
        // Moves made on the electronic board always continue the main line.
        if (!m_game.isMainline())
            modifyGame(Action(ActionKey::PromoteToMainLine));
    });
    connect(boards, &EboardDiscovery::resultSet, this, [this](Result result) { onEboardResult(int(result)); });
    connect(boards, &EboardDiscovery::positionChanged, this, &DatabaseZerezTab::onEboardPosition);
    connect(boards, &EboardDiscovery::takeback, this, [this] { handleAction(Action(ActionKey::MoveBackward)); });
}

void DatabaseZerezTab::onEboardResult(int result)
{
    m_game.setResult(Result(result));
    m_game.setModified(true);
    pushUndo();
    refreshAfterEdit();
}

void DatabaseZerezTab::onEboardPosition(const Board &board)
{
    if (!goToPosition(board))
        if (EboardDiscovery *boards = EboardDiscovery::instance())
            boards->sync();
}
