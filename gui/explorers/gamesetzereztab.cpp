/*
 * Shows one game of a set on a locked board with read-only notation, beside the panel that lists
 * the set. Shortcuts, list actions and random choice lead to loadGame(), which opens the game at
 * the set's position and selects it in the list. Stepping and random choice follow the panel's
 * filter, not the full set.
 */
#include "gamesetzereztab.h"

#include <shortcutmap.h>

#include <gamesetexplorer.h>
#include <gameviewexplorer.h>

#include <database.h>
#include <gameboardview.h>
#include <randomgame.h>

#include <QShortcut>
#include <QUrl>

GameSetZerezTab::GameSetZerezTab(const GameSet &set, QWidget *parent)
    : ZerezTab(parent)
    , m_set(set)
{
    GameBoardView *board = boardView();
    connect(board, &GameBoardView::moveBy, this, &ZerezTab::moveBy);
    connect(board, &InteractiveBoardView::animationFinished, this, &ZerezTab::updateBoard);
    board->setCurrentMode(InteractiveBoardView::DatabaseMode);
    board->setLocked(true);
    gameView()->setReadOnly(true);
    connect(gameView(), &GameViewExplorer::clicked, this, &GameSetZerezTab::onGameLinkClicked);
    connect(gameView(), &AbstractExplorer::actionRequested, this, &GameSetZerezTab::handleAction);

    // The panel must exist before the first loadGame(), which selects the game in it.
    m_panel = new GameSetExplorer(this, set.database());
    m_panel->setGameset(set);
    connect(m_panel, &AbstractExplorer::actionRequested, this, &GameSetZerezTab::handleAction);
    addWidget(m_panel);
    setSizes({4500, 1500});
    if (!set.isEmpty())
        loadGame(set.first());
    addShortcuts();
    updateBoard();
}

// Defined here, where RandomGame is a complete type, as the owning pointer m_random needs that to
// destroy it.
GameSetZerezTab::~GameSetZerezTab() = default;

void GameSetZerezTab::addShortcuts()
{
    // Stands in when the application has no shortcut map, and is built once for all tabs.
    static const ShortcutMap stored;
    const ShortcutMap *map = ShortcutMap::application() ? ShortcutMap::application() : &stored;
    auto add = [this, map](ActionKey key, std::function<void()> run) {
        const QKeySequence keys = map->shortcut(Action(key));
        if (keys.isEmpty())
            return;
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, run);
    };
    // The lambdas read m_gameId when the key is pressed, so each step starts from the game then
    // shown.
    for (ActionKey key : {ActionKey::LoadNextGame, ActionKey::LoadPreviousGame, ActionKey::LoadFirstGame, ActionKey::LoadLastGame})
        add(key, [this, key] { loadGame(m_panel->nextPrevious(int(m_gameId), Action(key).delta())); });
    for (ActionKey key : {ActionKey::LoadRandomGame, ActionKey::ShowFilterInformation, ActionKey::ResetFilter,
             ActionKey::SelectAllGames, ActionKey::ToggleCurrentGame})
        add(key, [this, key] { handleAction(Action(key)); });
    add(ActionKey::FlipBoard, [this] { boardView()->setFlipped(!isFlipped()); });
}

void GameSetZerezTab::loadGame(int id)
{
    // Ignores numbers that name no game and the game already shown. As m_gameId is set before the
    // list selection, a request for the same game coming back from the list ends here.
    if (id <= 0 || quint32(id) == m_gameId)
        return;
    m_gameId = quint32(id);
    m_game = m_set.database()->game(id);
    Board searched;
    unsigned short node = 0;
    // The set's description is tried as a FEN. If it is none, or the main line never reaches that
    // position, the game opens at its start.
    if (searched.fromFen(m_set.description().description())) {
        node = m_game.findMainlinePosition(searched);
        if (node == Game::NoNode)
            node = 0;
    }
    m_game.goToNode(node);
    gameView()->updateGame();
    updateBoard();
    m_panel->selectGame(id);
}

void GameSetZerezTab::loadRandomGame()
{
    const GameSet filter = m_panel->filter();
    if (filter.isEmpty())
        return;
    // The generator is kept between calls, but its size is renewed because the filter may have
    // changed.
    if (!m_random)
        m_random = std::make_unique<RandomGame>(int(filter.size()));
    else
        m_random->setSize(int(filter.size()));
    loadGame(filter.value(m_random->next()));
}

void GameSetZerezTab::onGameLinkClicked(const QUrl &url)
{
    if (url.scheme() != QLatin1String("move"))
        return;
    bool ok = false;
    const uint number = url.path().toUInt(&ok);
    // "move:12" goes to node 12. The range is checked before the cast, which would otherwise wrap
    // 65541 to node 5; such numbers and unreadable ones lead to the start.
    const unsigned short node = ok && number < 65536 ? (unsigned short)number : 0;
    m_game.goToNode(node);
    updateBoard();
}

GameSet GameSetZerezTab::selectedGames() const
{
    return m_panel->selectedGames();
}

void GameSetZerezTab::handleAction(const Action &action)
{
    switch (action.key()) {
    case ActionKey::ResetFilter:
    case ActionKey::ShowFilterInformation:
    case ActionKey::SelectAllGames:
    case ActionKey::ToggleCurrentGame:
        m_panel->handleAction(action);
        break;
    case ActionKey::LoadGameByNumberInternal:
        loadGame(action.value());
        break;
    case ActionKey::LoadRandomGame:
        loadRandomGame();
        break;
    default:
        ZerezTab::handleAction(action);
        break;
    }
}
