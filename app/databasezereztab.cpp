/*
 * Keeps one game of a database open for viewing and editing, together with the board, the notation
 * and the game list. Loading a game fills m_game and starts a new undo list; an edit changes
 * m_game, stores a snapshot with pushUndo() and redraws through refreshAfterEdit(). m_undoIndex
 * marks the shown snapshot and m_savedIndex the one recorded at the last load or save, and undo
 * and redo compare the two to set the modified flag. Before another game is loaded,
 * queryChangeGame() may have the present one saved. Saving passes the game to the Database, whose
 * change signals schedule the write to disk.
 */
#include "databasezereztab.h"

#include "clipboard.h"
#include "editheaderdialog.h"
#include "shellmessages.h"

#include <gamelistexplorer.h>
#include <gamemodifier.h>
#include <gameviewexplorer.h>

#include <annotator.h>
#include <configuration.h>
#include <database.h>
#include <eboarddiscovery.h>
#include <exporter.h>
#include <filtermodel.h>
#include <flipplayer.h>
#include <livedatabase.h>
#include <nagset.h>
#include <pgncomment.h>
#include <progressmanager.h>
#include <progressoperation.h>
#include <randomgame.h>
#include <gameboardview.h>
#include <gamehistory.h>
#include <headerproposal.h>
#include <modifierquery.h>
#include <movesound.h>
#include <paths.h>
#include <pgnstandard.h>
#include <services.h>
#include <setupdialog.h>
#include <specialdatabase.h>
#include <sessions.h>
#include <tooldock.h>

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

// The order matters: the board and notation are connected and the game list exists before the
// first setCurrentGame(), which uses all of them.
DatabaseZerezTab::DatabaseZerezTab(Database *database, QWidget *parent)
    : ZerezTab(parent)
    , m_database(database)
    , m_history(new GameHistory)
    , m_flip(std::make_unique<FlipPlayer>(database->configuration(Database::ConfigFlipPlayers).toStringList()))
{
    // The tab owns the database from here on. As a child object it is deleted after the
    // destructor's body has run, so that body can still use it.
    database->setParent(this);
    connect(this, &ZerezTab::actionChecked, this, &DatabaseZerezTab::actionStatusChanged);
    connect(database, &Database::cleaned, this, &DatabaseZerezTab::cleaningFinished);
    connect(database, &Database::cleanupFailed, this, &DatabaseZerezTab::cleaningFailed);
    // Games SQLite cannot read, found by the index worker: the file is damaged and stays unchanged.
    connect(database, &Database::damaged, this, &ZerezTab::showError);
    // A played or engine game kept while the database was busy, which it then could not store.
    connect(PendingGames::of(database), &PendingGames::appendFailed, this, &ZerezTab::showError);
    connect(database, &Database::gameChanged, this, &DatabaseZerezTab::scheduleDatabaseSave);
    connect(database, &Database::gamesChanged, this, &DatabaseZerezTab::scheduleDatabaseSave);
    connect(database, &Database::sizeChanged, this, &DatabaseZerezTab::scheduleDatabaseSave);

    GameBoardView *board = boardView();
    board->setCurrentMode(InteractiveBoardView::DatabaseMode);
    connect(board, &GameBoardView::moveBy, this, &ZerezTab::moveBy);
    connect(board, &GameBoardView::moveMade, this, &DatabaseZerezTab::onBoardMoveMade);
    // An animation may have shown a move that is not in the game, as after a wrong guess, so the
    // board is set back to the game's own position. A step backward plays the sound for an empty
    // move.
    connect(board, &InteractiveBoardView::animationFinished, this, [this](bool forward) {
        displayCurrentBoard();
        playSound(MoveSound::replayMove(forward ? m_game.move() : Move()));
    });
    connect(board, &InteractiveBoardView::highlightsChanged, this, &DatabaseZerezTab::transferHighlights);
    connect(board, &BoardView::positionChanged, this, [this](const Board &shown) {
        m_bestMove.setPosition(shown);
        boardView()->setBestMove(m_bestMove.bestMove());
        // Undo and redo return to the node where the user was.
        if (m_undoIndex < m_undo.size())
            m_undo[m_undoIndex] = m_game;
        NagSet::clearKeyboardEntry();
        // The replay timer fires once, and this starts it for the next move, so the delay counts
        // from the moment a position is shown. A step made by hand restarts the wait as well.
        if (m_replayTimer)
            m_replayTimer->start();
    });
    connect(gameView(), &GameViewExplorer::clicked, this, &DatabaseZerezTab::onGameLinkClicked);
    connect(gameView(), &AbstractExplorer::actionRequested, this, &DatabaseZerezTab::executeAction);
    connect(gameView(), &GameViewExplorer::showTag, this, &DatabaseZerezTab::showTag);

    m_gameList = new GameListExplorer(this);
    connect(m_gameList, &GameListExplorer::filterChanged, this, &DatabaseZerezTab::updateSearchPosition);
    connect(m_gameList, &GameListExplorer::search, this, &DatabaseZerezTab::quickSearch);
    connect(m_gameList, &GameListExplorer::maximized, this, &DatabaseZerezTab::maximizeGameList);
    addWidget(m_gameList);
    m_gameList->settingsFromText(Sessions().value(database->filename(), DatabaseSection::GameList));
    setActionChecked(ActionKey::ToggleGameList, true);
    setSizes({5000, 1000});

    setWindowTitle(database->name());
    setWindowFilePath(database->filename());
    m_history->restoreSettings(database, database->filename());
    const int last = m_history->last().game;
    // The remembered number can exceed the size if the database has shrunk: 40 in a database of 30
    // games opens game 1. Without any games, 0 opens an empty one.
    if (last > 0 && last <= database->size())
        setCurrentGame(last, Revisit);
    else if (database->size() > 0)
        setCurrentGame(1, Record);
    else
        setCurrentGame(0, Record);
    if (!restoreLayout(database->filename()))
        restoreLayout(QString());
    Services::configuration()->recentFiles().addFilename(database->filename(), int(database->size()));
    if (database->isReadOnly())
        showWarning(tr("This database is read-only"));
}

DatabaseZerezTab::~DatabaseZerezTab()
{
    // A live relay keeps nothing across runs.
    if (!qobject_cast<LiveDatabase *>(m_database))
        Sessions().setValue(m_database->filename(), DatabaseSection::GameList, m_gameList->settingsToText());
    // An export reads the database on a thread of its own, some without an operation that the
    // wait below would see: each ends before the database goes.
    qDeleteAll(findChildren<Exporter *>(Qt::FindDirectChildrenOnly));
    // The database is still alive here and is deleted later as a child of the tab, so operations
    // that use it must have ended by then.
    ProgressOperation::manager()->waitFor(m_database);
    delete m_replayTimer;
    delete m_history;
}

GameSet DatabaseZerezTab::filter() const
{
    return m_gameList->filter();
}

// Runs when the filter changes. Only a position search with a readable FEN leaves a position
// behind; otherwise a default Board replaces the old one, so that games no longer open at a
// position searched for earlier.
void DatabaseZerezTab::updateSearchPosition()
{
    const FilterDescription description = filter().description();
    Board board;
    if (description.type() == FilterDescription::Position && board.fromFen(description.description()))
        m_searchPosition = board;
    else
        m_searchPosition = Board();
}

unsigned short DatabaseZerezTab::currentPosition(int game) const
{
    // A key of 0 means that no position was searched. The lookup runs in m_game and not in the
    // numbered game, so m_game must be loaded before this is called.
    if (m_searchPosition.getKey() != 0) {
        const unsigned short node = m_game.findMainlinePosition(m_searchPosition);
        if (node != Game::NoNode)
            return node;
    }
    return filter().position(game);
}

void DatabaseZerezTab::executeAction(const Action &action)
{
    // An action tied to a move goes to that move first, because handleAction() works on the
    // current node.
    if (action.hasMoveId()) {
        m_game.goToNode(action.moveId());
        updateBoard();
    }
    handleAction(action);
}

void DatabaseZerezTab::onMoveMade(Move move)
{
    // Moves from this side come without keyboard modifiers, so the present ones are asked for
    // here; the board sends its own.
    onBoardMoveMade(move, ModifierQuery::current());
}

bool DatabaseZerezTab::guessMove(Move move)
{
    // Only the next move of the current line counts as right. At the end of a line every guess is
    // refused, and a refused guess leaves the game where it was.
    if (m_game.atLineEnd() || !(m_game.move(m_game.nextMove()) == move))
        return false;
    m_game.forward();
    updateBoard();
    return true;
}

bool DatabaseZerezTab::goToPosition(const Board &board)
{
    // If no node matches, the current one stays and the caller decides what to do; for the
    // electronic board that is a sync.
    const unsigned short node = m_game.findPosition(board, ComparePlacement);
    if (node == Game::NoNode)
        return false;
    m_game.goToNode(node);
    updateBoard();
    return true;
}

void DatabaseZerezTab::transferHighlights()
{
    // At the start of a line there is no move yet to carry a comment, so the highlights go into
    // the text before the first move.
    const bool atLineStart = m_game.atLineStart();
    const QString comment = atLineStart ? m_game.precomment() : m_game.comment();
    const QString updated = PgnComment::updateHighlight(comment, boardView()->highlightString());
    // Without this return, a signal that brings no new highlights would still add an undo step and
    // mark the game as modified.
    if (updated == comment)
        return;
    if (atLineStart)
        m_game.setPrecomment(updated);
    else
        m_game.setComment(updated);
    m_game.setModified(true);
    pushUndo();
    refreshAfterEdit();
}

void DatabaseZerezTab::configure()
{
    // Switching the replay to its present state builds a new timer, which reads the changed delay.
    if (m_replayTimer)
        toggleReplay(isActionChecked(ActionKey::ReplayCurrentGame));
    ZerezTab::configure();
}

void DatabaseZerezTab::bestMoveChanged(Move move, int priority, int source)
{
    // The position is set first, so that the suggestion is weighed against others for the same
    // position. The board is touched only if update() takes it.
    m_bestMove.setPosition(position());
    if (m_bestMove.update(move, priority, source))
        boardView()->setBestMove(m_bestMove.bestMove());
}

void DatabaseZerezTab::configureExplorer(AbstractExplorer *panel)
{
    connect(panel, &AbstractExplorer::bestMoveChanged, this, &DatabaseZerezTab::bestMoveChanged);
    connect(panel, &AbstractExplorer::filterSelected, m_gameList, &GameListExplorer::setFilter);
    // The tree panel offers its games for merging into the current game.
    if (panel->metaObject()->indexOfSignal("pasteGames(GameSet)") >= 0)
        connect(panel, SIGNAL(pasteGames(GameSet)), this, SLOT(mergeGames(GameSet)));
}

QString DatabaseZerezTab::filename() const
{
    return m_database->filename();
}

int DatabaseZerezTab::selectedGameCount() const
{
    return m_gameList->selectedCount();
}

bool DatabaseZerezTab::queryChangeMove()
{
    // The first panel that refuses ends the round, and those after it are not asked.
    for (AbstractExplorer *panel : toolDock()->findChildren<AbstractExplorer *>())
        if (!panel->queryChangePosition(AbstractExplorer::ChangeMove))
            return false;
    return true;
}

bool DatabaseZerezTab::queryChangeGame()
{
    for (AbstractExplorer *panel : toolDock()->findChildren<AbstractExplorer *>())
        if (!panel->queryChangePosition(AbstractExplorer::ChangeGame))
            return false;
    // The panels are asked before the game itself, so a refusal there spares the user the question
    // about saving.
    return queryClose(Closing);
}

void DatabaseZerezTab::resetUndo()
{
    // The loaded game is snapshot 0, both shown and saved, so undo has nothing to do until the
    // first edit.
    m_undo = {m_game};
    m_undoIndex = 0;
    m_savedIndex = 0;
}

void DatabaseZerezTab::pushUndo()
{
    // Call this after the edit, since a snapshot holds the resulting state. Steps that were undone
    // are dropped: with four snapshots and index 1, the last two go, the new one is added as the
    // third and the index becomes 2.
    while (m_undo.size() > m_undoIndex + 1)
        m_undo.removeLast();
    m_undo.append(m_game);
    m_undoIndex = int(m_undo.size()) - 1;
}

void DatabaseZerezTab::refreshAfterEdit()
{
    gameView()->updateGame();
    updateBoard();
    emit gameModified();
}

// Loads a game by its number, counted from 1, while 0 clears the tab for a new one. Revisit opens
// the node kept in the history; Record opens at the searched position, if any, and adds the game
// to the history.
void DatabaseZerezTab::setCurrentGame(int number, HistoryMode mode)
{
    // 0 always counts as a change, so that a new empty game can replace another one not yet saved.
    const bool changes = number == 0 || number != m_gameId;
    if (!changes) {
        // The same game still goes to its opening node: the one the history remembers, or
        // the searched position's.
        const unsigned short before = m_game.current();
        m_game.goToNode(mode == Revisit ? (unsigned short)(m_history->move(number)) : currentPosition(number));
        if (m_game.current() != before)
            updateBoard();
        if (m_gameList->isMaximized() && m_gameList->isVisible())
            handleAction(Action(ActionKey::ToggleGameList, 0));
        return;
    }
    if (!queryChangeGame()) {
        // The list may already have moved to the refused game, so its selection goes back to the
        // open one.
        if (number != m_gameId)
            m_gameList->selectGame(m_gameId);
        return;
    }
    if (number != 0) {
        // The game is loaded before its number is set, because setGameId() takes the history title
        // from the tags in m_game and its signal tells others that the game has changed.
        m_game = m_database->game(number);
        m_game.setModified(false);
        setGameId(number, mode);
        // The action's number is the wanted state: 0 turns a flipped board back, 1 flips it.
        if (m_flip->flip(isFlipped(), m_game.tag(QStringLiteral("White")), m_game.tag(QStringLiteral("Black"))))
            handleAction(Action(ActionKey::FlipBoard, isFlipped() ? 0 : 1));
        m_gameList->selectGame(number);
    } else {
        m_game.clear();
        m_game.setModified(false);
        if (m_gameId != 0) {
            m_gameId = 0;
            emit currentGameChanged(0);
        }
    }
    // The node is chosen before resetUndo(), so that the first snapshot already stands at the
    // opening node and undo returns there.
    if (mode == Revisit)
        m_game.goToNode((unsigned short)(m_history->move(number)));
    else
        m_game.goToNode(currentPosition(number));
    resetUndo();
    refreshAfterEdit();
    // A maximized list takes the place of the board, so opening a game closes it.
    if (m_gameList->isMaximized() && m_gameList->isVisible())
        handleAction(Action(ActionKey::ToggleGameList, 0));
}

void DatabaseZerezTab::setGameId(int number, HistoryMode mode)
{
    if (number == m_gameId)
        return;
    m_gameId = number;
    // A revisited game comes from the history itself and is not added again.
    if (number != 0 && mode == Record)
        m_history->addGame(number, QStringLiteral("%1 - %2 %3").arg(m_game.tag(QStringLiteral("White")),
                                       m_game.tag(QStringLiteral("Black")), m_game.tag(QStringLiteral("Result"))));
    emit currentGameChanged(number);
}

// True means that the open game may be left. An unmodified game passes without a question.
bool DatabaseZerezTab::queryClose(CloseReason)
{
    if (!m_game.isModified()) {
        rememberNode();
        return true;
    }
    // The WorkBase is saved without asking. If it is read-only, the user can only give up the
    // changes or stay.
    if (Paths::isSpecialDatabase(Paths::WorkBase, m_database->filename())) {
        if (m_database->isReadOnly())
            return ShellMessages::question(
                tr("The changes will be lost.\nThe WorkBase database is read-only. Please check the file "
                   "permissions for:\n%1")
                    .arg(Paths::databasePath(Paths::WorkBase)),
                tr("Abandon changes"), tr("Cancel"), tr("Question"));
        autoSaveGame();
        rememberNode();
        return true;
    }
    rememberNode();
    // QTabWidget keeps its pages in an inner stack, so the tab widget is the grandparent. The tab
    // is brought to the front so that the user sees which game the question is about.
    if (auto *tabs = qobject_cast<QTabWidget *>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        if (tabs->currentWidget() != this)
            tabs->setCurrentWidget(this);
    const int answer = ShellMessages::yesNoCancel(
        tr("Current game in database %1 was modified.\nDo you want to save it?").arg(windowTitle()), tr("Question"));
    if (answer == ShellMessages::Yes) {
        // Saving can fail or be cancelled in the header editor. The modified flag is then still
        // set, and the game stays open.
        saveOrAddGame(Save);
        return !m_game.isModified();
    }
    if (answer == ShellMessages::No) {
        // The edits are still in m_game, but with the flag cleared the next query does not ask
        // about them again.
        m_game.setModified(false);
        return true;
    }
    return false;
}

bool DatabaseZerezTab::canWrite(const QString &operation) const
{
    if (m_database->canWrite(operation))
        return true;
    ShellMessages::error(m_database->writeLockReason(), tr("Error"));
    return false;
}

bool DatabaseZerezTab::editGameHeader(const QString &title, const QString &objectName)
{
    EditHeaderDialog dialog(m_database, m_gameId, this);
    if (!objectName.isEmpty())
        dialog.setObjectName(objectName);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    TagList proposed = m_game.tags();
    if (proposed.value(QStringLiteral("Date"), QString()).isEmpty())
        proposed.setValue(QStringLiteral("Date"), QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    if (Services::configuration()->boolValue(Configuration::advancedOverwriteEco)
        || proposed.value(QStringLiteral("ECO"), QString()).isEmpty())
        proposed.setValue(QStringLiteral("ECO"), m_game.eco());
    dialog.setTags(proposed);
    if (dialog.objectName() == QLatin1String("SaveDialog")) {
        // A game being saved: the helper judges its final position to preset the result.
        Game final = m_game;
        // A copy is moved to the end, so the user's own node stays where it was.
        final.goToEnd();
        dialog.evaluate(final.position());
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const TagList edited = dialog.tags();
    if (edited != proposed) {
        m_game.setTags(edited);
        // The result exists both as a tag and as a value of the game, and the two are changed
        // together.
        m_game.setResult(PgnStandard::stringToResult(edited.value(QStringLiteral("Result"), QString())));
        m_game.setModified(true);
        pushUndo();
        refreshAfterEdit();
    }
    return true;
}

void DatabaseZerezTab::setupBoard()
{
    SetupDialog dialog(this);
    dialog.setPosition(m_game.position());
    dialog.setFlipped(isFlipped());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // At the start the game keeps its moves from the changed position; elsewhere it becomes a
    // new game from the position.
    if (m_game.atStart())
        m_game.updateStartingBoard(dialog.position());
    else
        m_game.setStartingBoard(dialog.position());
    m_game.setModified(true);
    pushUndo();
    refreshAfterEdit();
}

// Returns true only once the database has taken the game. Save replaces a game that has a number;
// a game without one, and every SaveAsNew, goes through the header editor and is appended.
// Cancelling the editor writes nothing to the database.
bool DatabaseZerezTab::saveOrAddGame(SaveMode mode)
{
    if (m_database->isReadOnly() && m_database->canBeMoved()) {
        ShellMessages::error(tr("Current database is read-only. Please choose another location."), tr("Error"));
        const QString name = ShellMessages::saveFile(
            tr("PGN database (*.pgn)"), tr("Save as"), QStringLiteral("Databases"), Paths::databaseDirectory());
        // An empty name means that the file dialog was cancelled. The database then stays
        // read-only and the check below ends the save.
        if (!name.isEmpty() && !m_database->setNewFilename(name))
            ShellMessages::error(tr("Cannot save database in new place."), tr("Error"));
        setWindowTitle(m_database->name());
        // Asks the database directly, because the tab's own canWrite() would show another error
        // box after the one above.
        if (!m_database->canWrite(QStringLiteral("save game")))
            return false;
        Services::configuration()->recentFiles().addFilename(m_database->filename(), int(m_database->size()));
    }
    if (!canWrite(QStringLiteral("save game")))
        return false;
    bool replace = false;
    if (mode == SaveAsNew) {
        if (!editGameHeader(tr("Save game as"), QStringLiteral("SaveAsDialog")))
            return false;
    } else if (m_gameId != 0) {
        replace = true;
    } else if (!editGameHeader(tr("Save game"), QStringLiteral("SaveDialog"))) {
        return false;
    }
    if (Services::configuration()->boolValue(Configuration::advancedOverwriteEco) || m_game.tag(QStringLiteral("ECO")).isEmpty())
        m_game.setTag(QStringLiteral("ECO"), m_game.eco());
    bool saved;
    if (replace) {
        saved = m_database->replace(m_gameId, m_game);
    } else {
        saved = m_database->appendGame(m_game);
        if (saved) {
            // An appended game is the last one, so its number is the new size: after 30 games it
            // becomes game 31.
            setGameId(int(m_database->size()), Record);
            m_gameList->selectGame(m_gameId);
        }
    }
    if (!saved) {
        // A refused save keeps the saved state where it was, so undo cannot mark the changes saved.
        showError(tr("The game could not be saved in %1.").arg(m_database->name()));
        return false;
    }
    m_game.setModified(false);
    // The snapshot is replaced as well, because the ECO code may have been added after it was
    // taken and redo would otherwise bring back the game without it.
    if (m_undoIndex < m_undo.size())
        m_undo[m_undoIndex] = m_game;
    gameView()->updateHeader();
    m_savedIndex = m_undoIndex;
    emit gameSaved();
    return true;
}

void DatabaseZerezTab::autoSaveGame()
{
    // Saved without the header editor: the date and a name come from the game itself.
    TagGuesser().fill(&m_game);
    // The filled tags go into the present snapshot too, or an undo followed by a redo would lose
    // them.
    if (m_undoIndex < m_undo.size())
        m_undo[m_undoIndex] = m_game;
    bool saved;
    if (m_gameId != 0) {
        saved = m_database->replace(m_gameId, m_game);
    } else {
        saved = m_database->appendGame(m_game);
        if (saved)
            setGameId(int(m_database->size()), Record);
    }
    if (!saved)
        return;
    m_game.setModified(false);
    m_gameList->selectGame(m_gameId);
    gameView()->updateHeader();
    m_savedIndex = m_undoIndex;
    emit gameSaved();
}

void DatabaseZerezTab::undo()
{
    if (m_undoIndex <= 0)
        return;
    --m_undoIndex;
    m_game = m_undo[m_undoIndex];
    // The flag stored in a snapshot can be out of date, so it is worked out anew. Load (0), edit
    // (1) and save put m_savedIndex at 1: undo to 0 then counts as modified, and redo to 1 does
    // not.
    m_game.setModified(m_undoIndex != m_savedIndex);
    refreshAfterEdit();
}

void DatabaseZerezTab::redo()
{
    // The last snapshot is the newest state, so there is nothing to redo from it.
    if (m_undoIndex >= m_undo.size() - 1)
        return;
    ++m_undoIndex;
    m_game = m_undo[m_undoIndex];
    m_game.setModified(m_undoIndex != m_savedIndex);
    refreshAfterEdit();
}

void DatabaseZerezTab::onBoardMoveMade(Move move, Qt::KeyboardModifiers modifiers)
{
    // Moves from the board, the panels and the electronic board all pass here, and one that the
    // position does not allow is dropped without a message.
    if (!m_game.position().isMoveValid(move) || m_game.position().isIllegalMove(move))
        return;
    // Sent before the puzzle check, so that listeners hear of a guess although the game itself is
    // not changed in that mode.
    emit moveMade(move);
    if (isPuzzleMode()) {
        playSound(MoveSound::replayMove(move));
        return;
    }
    GameModifier modifier(&m_game, this);
    QString sound;
    // Only a move that changed the game gets an undo step and the sound of a new move; otherwise
    // it sounds like a replayed one. The board is updated below in both cases.
    if (modifier.addMove(move, modifiers)) {
        pushUndo();
        gameView()->updateGame();
        emit gameModified();
        sound = MoveSound::humanMove(move);
    } else {
        sound = MoveSound::replayMove(move);
    }
    playSound(sound);
    updateBoard();
}

void DatabaseZerezTab::modifyGame(const Action &action)
{
    if (isPuzzleMode()) {
        showWarning(tr("You are guessing moves"));
        return;
    }
    GameModifier modifier(&m_game, this);
    connect(&modifier, &GameModifier::notify, this, &ZerezTab::notify);
    // An action that changed nothing leaves no undo step behind.
    if (modifier.execute(action)) {
        pushUndo();
        refreshAfterEdit();
    }
}

void DatabaseZerezTab::onCurrentGameModified()
{
    pushUndo();
    refreshAfterEdit();
}

void DatabaseZerezTab::moveTo(unsigned short node)
{
    // The next move is taken as an ordinary single step and not as a jump.
    if (node == m_game.nextMove()) {
        moveBy(1);
        return;
    }
    // Node 0 is the start of the game and has no move of its own, so it is let through separately.
    // The panels are asked only if the node really changes.
    if (!m_game.hasMove(node) && node != 0)
        return;
    if (node != m_game.current() && !queryChangeMove())
        return;
    m_game.goToNode(node);
    updateBoard();
}

void DatabaseZerezTab::onGameLinkClicked(const QUrl &url)
{
    bool ok = false;
    const uint number = url.path().toUInt(&ok);
    // A link such as move:12 leads to node 12. Text that is no number, or one above 65535, would
    // not fit a node and gives 0, the start.
    const unsigned short node = ok && number <= 0xFFFF ? (unsigned short)number : 0;
    if (url.scheme() == QLatin1String("move")) {
        moveTo(node);
    } else if (url.scheme() == QLatin1String("precmt") || url.scheme() == QLatin1String("cmt")) {
        // The node is reached first, because the comment editor works on the current one.
        moveTo(node);
        modifyGame(Action(url.scheme() == QLatin1String("cmt") ? ActionKey::EditComment : ActionKey::EditPrecomment));
    }
}

void DatabaseZerezTab::scheduleDatabaseSave()
{
    // Only modified, writable databases of up to 1000 games are written after each change; one
    // with 1001 games waits for saveSettings(). A pending save covers all changes made before it
    // runs.
    if (m_savePending || m_database->isNative() || !m_database->isModified() || m_database->size() > 1000
        || !m_database->canWrite(QStringLiteral("save")))
        return;
    m_savePending = true;
    // The zero delay lets the running change finish before the file is written. With the tab as
    // context, the call is dropped if the tab is deleted first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the save, so that a change signalled during it can schedule another one.
        m_savePending = false;
        m_database->save();
    });
}

QString DatabaseZerezTab::settings() const
{
    return isFlipped() ? QStringLiteral("flipped=1") : QString();
}

void DatabaseZerezTab::restoreSettings(const QString &text)
{
    // Only the flipped state is ever stored, so this can turn the board round but never back.
    if (text.contains(QLatin1String("flipped=1")) && !isFlipped())
        handleAction(Action(ActionKey::FlipBoard, 1));
}

// The history keeps the shown node of a game for its next visit; the special databases,
// which collect new games, reopen theirs at the start.
void DatabaseZerezTab::rememberNode()
{
    for (const Paths::SpecialType type : {Paths::WorkBase, Paths::PlayedGames, Paths::EngineGames})
        if (Paths::isSpecialDatabase(type, m_database->filename()))
            return;
    // Filed under the current number, so it has to run before m_gameId moves on to another game.
    m_history->setMove(m_gameId, m_game.currentEncoderId());
}

void DatabaseZerezTab::saveSettings()
{
    // The node must be in the history before the history is written. Unsaved edits of the open
    // game are not stored here; queryClose() deals with those.
    rememberNode();
    m_history->saveSettings(m_database->filename());
    // This also writes the larger databases that are not saved after each change.
    if (m_database->isModified() && m_database->canWrite(QStringLiteral("quit")))
        m_database->save();
    saveLayout(m_database->filename());
    Services::configuration()->recentFiles().addFilename(m_database->filename(), int(m_database->size()));
}
