// The actions a database tab handles: the dispatch under the database's locks and the handlers
// that are not part of the current game's life, of the work on many games or of the replay.
#include "databasezereztab.h"

#include "clipboard.h"
#include "editheaderdialog.h"
#include "shellmessages.h"

#include <abstractexplorer.h>
#include <explorerfactory.h>
#include <gamelistexplorer.h>
#include <gameviewexplorer.h>

#include <annotationdialog.h>
#include <annotator.h>
#include <configuration.h>
#include <database.h>
#include <databasegamesource.h>
#include <databaseprotection.h>
#include <edittags.h>
#include <exportdialog.h>
#include <exporter.h>
#include <filtermodel.h>
#include <flipplayer.h>
#include <gameboardview.h>
#include <gamehistory.h>
#include <log.h>
#include <managedatabasedialog.h>
#include <printout.h>
#include <quicksearch.h>
#include <randomgame.h>
#include <services.h>
#include <tooldock.h>

#include <QPrinter>

#include <memory>


// Sends an action to the handler of its group once mayRun has let it pass. Groups without a case
// go to the base class, and so do unknown keys in the handlers, except in the Editing group, where
// they end in modifyGame. The management dialog and the duplicates panel send their requests
// through here as well.
void DatabaseZerezTab::handleAction(const Action &action)
{
    if (!mayRun(action))
        return;
    switch (action.group()) {
    case ActionGroup::Application:
        handleApplicationAction(action);
        return;
    case ActionGroup::Database:
        handleDatabaseAction(action);
        return;
    case ActionGroup::Game:
        handleGameAction(action);
        return;
    case ActionGroup::Eboard:
        connectEboard();
        return;
    case ActionGroup::Editing:
        handleEditingAction(action);
        return;
    case ActionGroup::Notification:
        handleNotification(action);
        return;
    default:
        ZerezTab::handleAction(action);
    }
}

// Tests the database's locks by group: Database actions need read access, Game actions need both
// read and write access. A refusal shows the lock's reason and ends the action. The other groups
// pass untested, so the current game can still be stepped through and edited on the board while
// the database is locked.
bool DatabaseZerezTab::mayRun(const Action &action)
{
    const ActionGroup group = action.group();
    if ((group == ActionGroup::Database || group == ActionGroup::Game) && !m_database->canRead()) {
        notify(m_database->readLockReason());
        return false;
    }
    if (group == ActionGroup::Game) {
        m_database->checkWriteAccess();
        if (!m_database->canWrite(action.text())) {
            notify(m_database->writeLockReason());
            return false;
        }
    }
    return true;
}

void DatabaseZerezTab::handleApplicationAction(const Action &action)
{
    switch (action.key()) {
    case ActionKey::Copy: copyGames(); break;
    case ActionKey::ToggleEvaluationChart: createExplorer(ExplorerType::Evaluation, QString(), false); break;
    case ActionKey::PrintCurrentGame: printGame(); break;
    default: ZerezTab::handleAction(action); break;
    }
}

// The games of the database: the list and its filter, searches, panels over the games, loading
// a game, the puzzle mode, pasting and printing.
void DatabaseZerezTab::handleDatabaseAction(const Action &action)
{
    // The meaning of value() depends on the key: for the switches 0 is off and anything else on,
    // for the loading keys it is a game number, and for RetryCurrentPuzzle a move packed into an
    // int. Whoever builds an Action has to fill it in accordingly.
    switch (action.key()) {
    case ActionKey::ExportDatabase: exportGames(); break;
    case ActionKey::SetFlipPlayers: updateFlipPlayers(); break;
    case ActionKey::FindHeader: findHeader(); break;
    case ActionKey::FindPosition: findPosition(); break;
    case ActionKey::ShowTournamentTable: showCrossTable(); break;
    case ActionKey::QuickSearch: openQuickSearch(); break;
    case ActionKey::ResetFilter: resetFilter(); break;
    case ActionKey::ReverseFilter: m_gameList->setFilter(filter().complement()); break;
    case ActionKey::ShowFilterInformation:
    case ActionKey::SelectAllGames:
    case ActionKey::ClearGameSelection:
    case ActionKey::ReverseGameSelection:
    // The whole action is passed on, since the list has to tell these five keys apart itself.
    case ActionKey::ToggleCurrentGame: m_gameList->handleAction(action); break;
    case ActionKey::ShowDeletedGames: showDeletedGames(); break;
    case ActionKey::ToggleGameList: showGameList(action.value() != 0); break;
    case ActionKey::ViewTree: createExplorer(ExplorerType::Tree, QString(), false); break;
    case ActionKey::ViewExtraTree: createExplorer(ExplorerType::Tree, QString(), true); break;
    case ActionKey::ShowPlayerDialog: showPlayerOfGame(); break;
    case ActionKey::HideMoves: hideMoves(action.value() != 0); break;
    case ActionKey::TogglePuzzleMode: togglePuzzleMode(); break;
    case ActionKey::GoToTheNextPuzzleMove: moveBy(2); break;
    case ActionKey::ShowTheNextPuzzle: guessNextMove(action.value()); break;
    case ActionKey::RetryCurrentPuzzle: wrongGuess(Move::fromInt(action.value())); break;
    case ActionKey::LoadGameByNumberInternal:
    case ActionKey::LoadGameFromHistory: loadGameOfAction(action); break;
    case ActionKey::LoadNextGame: loadNextPreviousGame(1); break;
    case ActionKey::LoadPreviousGame: loadNextPreviousGame(-1); break;
    // The huge step aims at the first game of the filter, and its positive twin at the last. Being
    // larger than 1, it also gets past the fallback in loadNextPreviousGame for a tab whose game
    // has no number.
    case ActionKey::LoadFirstGame: loadNextPreviousGame(-1000000000); break;
    case ActionKey::LoadLastGame: loadNextPreviousGame(1000000000); break;
    case ActionKey::LoadRandomGame: loadRandomGame(); break;
    case ActionKey::LoadPreviousGameInHistory: loadGameInHistory(-1); break;
    case ActionKey::LoadNextGameInHistory: loadGameInHistory(1); break;
    case ActionKey::LoadGameByNumber: askGameNumber(); break;
    case ActionKey::Paste: paste(); break;
    case ActionKey::PrintGamesInFilter: printFilter(); break;
    case ActionKey::ShowThreat: showThreat(); break;
    case ActionKey::ReplayCurrentGame: toggleReplay(action.value() != 0); break;
    case ActionKey::ClearSearchHistory: m_history->clear(); break;
    // The analysis panels and their lines are the base's.
    default: ZerezTab::handleAction(action); break;
    }
}

// Work on the database's file: new, saved and marked games, imports, clean-ups and analyses.
void DatabaseZerezTab::handleGameAction(const Action &action)
{
    switch (action.key()) {
    // Number 0 stands for a game that is not in the database.
    case ActionKey::NewGame: setCurrentGame(0, Record); break;
    case ActionKey::SaveGame: saveOrAddGame(Save); break;
    case ActionKey::SaveAsNewGame: saveOrAddGame(SaveAsNew); break;
    case ActionKey::AnalyzeGame: annotateGames(); break;
    case ActionKey::CleanupDatabase: cleanup(Cleanup); break;
    case ActionKey::ImportDatabase: importFiles(); break;
    case ActionKey::ManageDatabase: manageDatabase(); break;
    case ActionKey::ReorderDatabase: cleanup(Reorder); break;
    case ActionKey::EditCommonTags: editCommonTags(); break;
    case ActionKey::FindDuplicates: findDuplicates(); break;
    // The singular keys work on the current game, the plural ones on the selection in the list.
    case ActionKey::DeleteGame: toggleGame(Delete); break;
    case ActionKey::DeleteGames: toggleGames(Delete); break;
    case ActionKey::RestoreGame: toggleGame(Restore); break;
    case ActionKey::RestoreGames: toggleGames(Restore); break;
    case ActionKey::RestoreAllGames: restoreAllGames(); break;
    case ActionKey::DeleteOrRestoreGames: deleteOrRestoreGames(); break;
    default: ZerezTab::handleAction(action); break;
    }
}

// The current game: the board, its moves and the moves through it; every other editing key
// changes the game itself.
void DatabaseZerezTab::handleEditingAction(const Action &action)
{
    switch (action.key()) {
    case ActionKey::SetupBoard: setupBoard(); break;
    case ActionKey::InsertBestMove: insertBestMove(); break;
    // A null move is entered as if it had been played on the board without a modifier key, so it
    // takes the same path as a move made by hand.
    case ActionKey::InsertNullMove: onBoardMoveMade(m_game.position().createNullMove(), Qt::NoModifier); break;
    case ActionKey::Redo: redo(); break;
    case ActionKey::RemoveHighlights: removeHighlights(); break;
    case ActionKey::Undo: undo(); break;
    case ActionKey::EditGameHeader: editGameHeader(QString(), QString()); break;
    case ActionKey::MoveForward:
    case ActionKey::MoveBackward:
    case ActionKey::Move5MovesForward:
    case ActionKey::Move5MovesBackward:
    case ActionKey::MoveToTheStartOfTheGame:
    // The signed distance comes from the action itself, so one call serves all six keys.
    case ActionKey::MoveToTheEndOfTheGame: moveBy(action.delta()); break;
    // Node numbers in a game are unsigned short, so the int of the action is narrowed here.
    case ActionKey::MoveTo: moveTo((unsigned short)action.value()); break;
    case ActionKey::ExitVariation: exitVariation(); break;
    // The variation choices are the base's.
    case ActionKey::MoveForwardWithPopup:
    case ActionKey::EnterVariation: ZerezTab::handleAction(action); break;
    // A key not listed above is taken as a change to the game, so a new editing key that only
    // moves through it needs a case of its own.
    default: modifyGame(action); break;
    }
}

// What panels report: the game they changed, the move they made, their engines.
void DatabaseZerezTab::handleNotification(const Action &action)
{
    switch (action.key()) {
    case ActionKey::GameWasUpdated: gameUpdated(); break;
    case ActionKey::MoveWasUpdated: onMoveMade(Move::fromInt(action.value())); break;
    default: ZerezTab::handleAction(action); break;
    }
}

void DatabaseZerezTab::updateFlipPlayers()
{
    // The database's own list, as the management dialog has just stored it.
    m_flip->update(m_database->configuration(Database::ConfigFlipPlayers).toStringList());
}

// The search is part of the game list, so the list has to be visible first. Its entry is checked
// by hand because the list is not opened through showGameList here.
void DatabaseZerezTab::openQuickSearch()
{
    m_gameList->setVisible(true);
    m_gameList->toggleSearch();
    setActionChecked(ActionKey::ToggleGameList, true);
}

// A full filter is left alone, which spares the list from being given the same games again.
void DatabaseZerezTab::resetFilter()
{
    if (!filter().isFull())
        m_gameList->setFilter(GameSet::allGames(m_database));
}

// Hiding the list passes false to maximizeGameList, so the board and the tool dock come back even
// if the list was maximized. Showing it again applies the maximized state the list still holds.
void DatabaseZerezTab::showGameList(bool on)
{
    m_gameList->setVisible(on);
    setActionChecked(ActionKey::ToggleGameList, on);
    maximizeGameList(on && m_gameList->isMaximized());
}

// Refused in puzzle mode. The mark is taken back there because a checkable entry flips its own
// mark when chosen, before the action arrives here.
void DatabaseZerezTab::hideMoves(bool on)
{
    if (isPuzzleMode()) {
        showWarning(tr("Close Puzzle explorer first"));
        setActionChecked(ActionKey::HideMoves, false);
        return;
    }
    setActionChecked(ActionKey::HideMoves, on);
    gameView()->hideNextMoves(on);
}

// Hidden moves and puzzle mode exclude each other, as in hideMoves, so that entry loses its mark
// before the panel is created.
void DatabaseZerezTab::togglePuzzleMode()
{
    if (isActionChecked(ActionKey::HideMoves))
        setActionChecked(ActionKey::HideMoves, false);
    createExplorer(ExplorerType::Puzzle, QString(), false);
}

// Loads the game whose number is the action's value. A text that is not a valid FEN leaves
// m_searchPosition as it was, and the game is loaded all the same. The position must be stored
// before setCurrentGame, since that call opens the game.
void DatabaseZerezTab::loadGameOfAction(const Action &action)
{
    // The position a search found the game by, for the game to open at.
    if (!action.data().isEmpty()) {
        Board board;
        if (board.fromFen(action.data()))
            m_searchPosition = board;
    }
    setCurrentGame(action.value(), action.key() == ActionKey::LoadGameFromHistory ? Revisit : Record);
}

// The history is asked from the current game's number; an answer of 0 or less means that there is
// nothing further in that direction.
void DatabaseZerezTab::loadGameInHistory(int step)
{
    const int game = step < 0 ? m_history->back(m_gameId) : m_history->forward(m_gameId);
    if (game > 0)
        setCurrentGame(game, Revisit);
    else
        notify(tr("No more games in history"));
}

// The upper bound is at least 1, so an empty database still gives a valid range; with 250 games it
// runs from 1 to 250. Answering with the current number does nothing, so the game on the board is
// not loaded over itself.
void DatabaseZerezTab::askGameNumber()
{
    const int answer = ShellMessages::number(
        tr("Load Game"), tr("Game number:"), m_gameId, 1, int(qMax<qint64>(1, m_database->size())));
    if (answer >= 1 && answer != m_gameId)
        setCurrentGame(answer, Record);
}

// Passing the move is not legal in check, so the threat is asked for only when the king is not
// attacked.
void DatabaseZerezTab::showThreat()
{
    if (position().inCheck())
        notify(tr("The king is in check"));
    else
        boardView()->showThreat();
}

// A selection in the list takes precedence over the current game, even if it consists of one other
// game.
void DatabaseZerezTab::deleteOrRestoreGames()
{
    if (m_gameList->selectedCount() > 0)
        toggleGames(Toggle);
    else
        toggleGame(Toggle);
}

// With nothing highlighted it returns early, so transferHighlights runs only after the board has
// really changed.
void DatabaseZerezTab::removeHighlights()
{
    if (boardView()->highlightString().isEmpty())
        return;
    boardView()->setHighligths(QString());
    transferHighlights();
}

// Inside a variation the game leaves it; on the main line the same key steps one move back
// instead, and at the start of the game only the board is refreshed.
void DatabaseZerezTab::exitVariation()
{
    if (!m_game.isMainline())
        m_game.exitVariation();
    else if (!m_game.atStart())
        m_game.backward();
    updateBoard();
}

// An unmodified game gets no undo entry, but the view is refreshed in both cases because the
// current node may have moved.
void DatabaseZerezTab::gameUpdated()
{
    // A panel changed the game (a line inserted) or only its current node.
    if (m_game.isModified())
        pushUndo();
    refreshAfterEdit();
}

// Announces the annotator as a running engine; removeRunningEngine takes that back when the
// annotator reports that it has finished. The qualified call goes straight to the base class, past
// mayRun and the dispatch of this class.
void DatabaseZerezTab::addRunningEngine()
{
    ZerezTab::handleAction(Action(ActionKey::EngineHasStarted));
}

void DatabaseZerezTab::removeRunningEngine()
{
    ZerezTab::handleAction(Action(ActionKey::EngineHasStopped));
}

// With nothing selected, or only the current game, m_game itself is copied, so edits that are not
// saved yet go along. Any other selection is handed over as a GameSet. The notice speaks of copied
// games up to 100 and of marked ones from 101 on.
void DatabaseZerezTab::copyGames()
{
    const GameSet selected = m_gameList->selectedGames();
    if (selected.isEmpty() || (selected.size() == 1 && selected.first() == m_gameId)) {
        Services::clipboard()->copy(m_game);
        notify(tr("Current game copied to clipboard"));
        return;
    }
    Services::clipboard()->copy(selected);
    const int n = int(selected.size());
    if (n > 100)
        notify(tr("%Ln games marked for copying", nullptr, n));
    else
        notify(tr("%Ln games copied to clipboard", nullptr, n));
}

// Prints m_game as it stands in the tab, unsaved edits included. Leaving the print dialog ends the
// work without a message.
void DatabaseZerezTab::printGame()
{
    QPrinter printer;
    if (!ShellMessages::print(&printer, this))
        return;
    Printout printout;
    if (!printout.printGame(&printer, m_game))
        showError(printout.errorString());
}

// The filter is read once, so the number in the question and the games printed agree. 20 games are
// printed without the question; 21 is the first number that asks.
void DatabaseZerezTab::printFilter()
{
    const GameSet set = filter();
    if (set.size() > 20
        && !ShellMessages::yesNoQuestion(tr("Are you sure you want to print %n games?", nullptr, int(set.size())), tr("Question")))
        return;
    QPrinter printer;
    if (!ShellMessages::print(&printer, this))
        return;
    Printout printout;
    if (!printout.printFilter(&printer, DatabaseGameSource(set)))
        showError(printout.errorString());
}

// Asks for scope, format and file, then hands the work to an Exporter. The selection becomes a
// scope, and the preset one, only if there is a selection. The exporter is deleted through its own
// finished signal and the game sources are held by shared pointers, so neither depends on this
// function's stack.
void DatabaseZerezTab::exportGames()
{
    ExportDialog dialog(filter(), this);
    const GameSet selected = m_gameList->selectedGames();
    if (!selected.isEmpty()) {
        dialog.addScope(ExportDialog::Selection, int(selected.size()));
        dialog.setCurrentScope(ExportDialog::Selection);
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    auto *exporter = new Exporter(this);
    connect(exporter, &Exporter::finished, exporter, &QObject::deleteLater);
    connect(exporter, &Exporter::failed, this, &ZerezTab::showError);
    const auto format = ::ExportFormat(dialog.format());
    switch (dialog.scope()) {
    case ExportDialog::CurrentGame:
        exporter->exportGame(format, m_game, dialog.filename());
        break;
    case ExportDialog::Selection:
        exporter->exportGames(format, std::make_shared<DatabaseGameSource>(selected), dialog.filename());
        break;
    case ExportDialog::Filter:
        exporter->exportGames(format, std::make_shared<DatabaseGameSource>(filter()), dialog.filename());
        break;
    case ExportDialog::WholeDatabase:
        // The whole database is taken in the order of the list, so the exported file follows its
        // current sorting.
        exporter->exportGames(format, std::make_shared<DatabaseGameSource>(m_gameList->sortedDatabase()), dialog.filename());
        break;
    }
}

void DatabaseZerezTab::showDeletedGames()
{
    // A QSet has no order of its own, so the numbers are sorted to list the games as they stand in
    // the database.
    QList<int> games = m_database->deletedGames().values();
    std::sort(games.begin(), games.end());
    m_gameList->setFilter(GameSet(m_database, games));
}

// Sets the deletion flag of the current game; game 0 is not stored and has none. Toggle takes the
// opposite of the stored flag, while the other modes set a fixed value, whatever it was. If the
// database refuses, neither the header nor the notice changes.
void DatabaseZerezTab::toggleGame(MarkMode mode)
{
    if (m_gameId == 0)
        return;
    const bool flag = mode == Toggle ? !m_database->isDeleted(m_gameId) : mode == Delete;
    if (!m_database->toggleDeleted(m_gameId, flag))
        return;
    // m_game is a separate copy, so its flag is read back from the database before the header is
    // drawn.
    m_game.setDeleted(m_database->isDeleted(m_gameId));
    gameView()->updateHeader();
    notify(m_database->isDeleted(m_gameId) ? tr("Current game marked for deletion") : tr("Current game restored"));
}

// Gives the whole selection one flag. Toggle does not flip the games one by one: unless the check
// state is Qt::Checked all of them are flagged, so a partly checked selection ends up flagged as a
// whole.
void DatabaseZerezTab::toggleGames(MarkMode mode)
{
    const GameSet selected = m_gameList->selectedGames();
    if (selected.isEmpty()) {
        showWarning(tr("No games selected"));
        return;
    }
    const bool flag = mode == Toggle ? m_gameList->selectionCheckState() != Qt::Checked : mode == Delete;
    if (!m_database->toggleDeleted(selected, flag))
        return;
    // The current game may or may not be part of the selection, so its flag is read back and not
    // simply set to the new one.
    if (m_gameId != 0)
        m_game.setDeleted(m_database->isDeleted(m_gameId));
    gameView()->updateHeader();
    const int n = int(selected.size());
    notify(flag ? tr("%Ln games marked for deletion", nullptr, n) : tr("%Ln games restored", nullptr, n));
}

// The number is taken before the flags are cleared, since the notice could not count them
// afterwards. Without flagged games nothing is written or reported.
void DatabaseZerezTab::restoreAllGames()
{
    const int n = int(m_database->deletedGames().size());
    if (n > 0 && m_database->toggleAllDeleted(false)) {
        if (m_gameId != 0)
            m_game.setDeleted(false);
        gameView()->updateHeader();
        notify(tr("%Ln games restored", nullptr, n));
    }
}

// Opens the management dialog unless the database cannot be changed at the moment. The tests run
// from the missing index over the read-only file to the write lock, and the first that applies
// supplies the message. The dialog is not modal: the calls at the end also bring one that is
// already open to the front.
void DatabaseZerezTab::manageDatabase()
{
    QString refusal;
    if (!m_database->isIndexAvailable())
        refusal = DatabaseProtection::lockMessage(DatabaseProtection::Indexing);
    else if (m_database->isReadOnly())
        refusal = DatabaseProtection::lockMessage(DatabaseProtection::FilePermission);
    else if (!m_database->canWrite(QStringLiteral("manage")))
        refusal = m_database->writeLockReason();
    if (!refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }
    ManageDatabaseDialog *dialog = manageDialog();
    // Set at each opening, because the dialog is kept while the sorting of the list may change.
    // The default order leaves nothing to reorder by.
    dialog->setSortingAllowed(!m_gameList->isDefaultSortOrder());
    dialog->show();
    dialog->activateWindow();
    dialog->raise();
}

// Creates the dialog at first use and keeps it as a child of the tab, so its signal is connected
// once. A key requested there becomes an Action without a value and goes through handleAction,
// where the lock tests apply to it as to any other command.
ManageDatabaseDialog *DatabaseZerezTab::manageDialog()
{
    if (!m_manageDialog) {
        m_manageDialog = new ManageDatabaseDialog(m_database, this);
        connect(m_manageDialog, &ManageDatabaseDialog::actionRequested, this,
            [this](ActionKey key) { handleAction(Action(key)); });
    }
    return m_manageDialog;
}

// Edits the tags shared by the selected games and needs at least two of them. The dialog starts
// with the tags found in common; once it is accepted, its tags are given to the helper first,
// because both updateTags calls work from what the helper holds.
void DatabaseZerezTab::editCommonTags()
{
    const GameSet set = m_gameList->selectedGames();
    if (set.isEmpty()) {
        showWarning(tr("No games selected"));
        return;
    }
    if (set.size() == 1) {
        showWarning(tr("Only one game selected"));
        return;
    }
    EditTags tags;
    const TagList common = tags.findCommonTags(set);
    EditHeaderDialog dialog(m_database, set.first(), this);
    dialog.showIndividualTags(false);
    dialog.setWindowTitle(tr("Edit common tags"));
    dialog.setTags(common);
    if (dialog.exec() != QDialog::Accepted)
        return;
    tags.setCommonTags(dialog.tags());
    tags.updateTags(set);
    // The tab keeps its own copy of the current game, so the change made to the stored games is
    // repeated on m_game.
    if (set.contains(m_gameId)) {
        tags.updateTags(&m_game);
        gameView()->updateHeader();
    }
}

// Starts an analysis of the games in the chosen scope, after asking whether a running one may be
// stopped. Each way out lies before addRunningEngine: if it were called earlier, a cancelled
// dialog would leave an engine announced that no finished signal takes back.
void DatabaseZerezTab::annotateGames()
{
    if (m_annotator && m_annotator->isBusy()
        && !ShellMessages::question(tr("This will stop previous analysis. Are you sure?"), tr("Stop analysis"),
            tr("Cancel"), tr("Question")))
        return;
    AnnotationDialog dialog(this);
    const GameSet selected = m_gameList->selectedGames();
    // Without a selection that scope is not offered, so the empty set cannot be chosen below.
    if (selected.isEmpty())
        dialog.hideScope(AnnotationDialog::SelectedGames);
    else
        dialog.setScope(AnnotationDialog::SelectedGames);
    if (dialog.exec() != QDialog::Accepted)
        return;
    GameSet set(m_database);
    switch (dialog.scope()) {
    case AnnotationDialog::FilteredGames: set = filter(); break;
    case AnnotationDialog::SelectedGames: set = selected; break;
    case AnnotationDialog::CurrentGame: set = GameSet::singleGame(m_database, m_gameId); break;
    }
    // The reload after annotating replaces the tab's game: a modified current game is settled
    // first, whatever the scope.
    if ((dialog.scope() == AnnotationDialog::CurrentGame || set.contains(m_gameId)) && !queryClose(Closing))
        return;
    addRunningEngine();
    annotator()->analyze(dialog.configuration(), set);
    notify(tr("Started analysis of %n games", nullptr, int(set.size())));
}

// Created at first use and kept, so the signals are connected once; connecting them at each
// analysis would repeat the notices and the engine's removal.
Annotator *DatabaseZerezTab::annotator()
{
    if (!m_annotator) {
        m_annotator = new Annotator(this);
        connect(m_annotator, &Annotator::gameAnnotated, this, &DatabaseZerezTab::onGameModified);
        connect(m_annotator, &Annotator::finished, this, [this](const QString &text) {
            notify(text);
            removeRunningEngine();
        });
    }
    return m_annotator;
}

// Reloads the current game after its stored version has changed and tries to keep the board at the
// position shown. Reports about other games are ignored, as is number 0.
void DatabaseZerezTab::onGameModified(int number)
{
    if (number != m_gameId || number == 0)
        return;
    // The state before the reload is kept as an undo entry, because m_game is replaced below.
    pushUndo();
    const Board shown = position();
    const unsigned short node = m_game.current();
    m_game = m_database->game(number);
    // A node number may mean another place in the reloaded game. It counts only if the node exists
    // and its position has the same key and side to move; node 0 is the start and needs no move.
    // Otherwise the position is searched for in the whole game, and if that fails too the game
    // stays at the node it was loaded with.
    const Board atNode = m_game.hasMove(node) || node == 0 ? m_game.position(node) : Board();
    if ((m_game.hasMove(node) || node == 0) && atNode.getKey() == shown.getKey()
        && atNode.sideToMove() == shown.sideToMove()) {
        m_game.goToNode(node);
    } else {
        const unsigned short found = m_game.findPosition(shown, ComparePlacementAndSide);
        if (found != Game::NoNode)
            m_game.goToNode(found);
    }
    m_game.setModified(false);
    // The saved mark is set one past the current index, so from index 4 it becomes 5, ahead of the
    // pushUndo that stores the reloaded game.
    m_savedIndex = m_undoIndex + 1;
    pushUndo();
    gameView()->updateGame();
    updateBoard();
}

void DatabaseZerezTab::insertBestMove()
{
    if (m_bestMove.isValid())
        onBoardMoveMade(m_bestMove.bestMove(), Qt::NoModifier);
    else
        notify(tr("No suggestions from explorers"));
}

// Steps through the filter from the current game; an answer of 0 or less means there is no such
// game, and nothing happens. A game with number 0 has no place to step from, so a single step
// opens item 0 of the history or, if that is empty, the first game of the filter.
void DatabaseZerezTab::loadNextPreviousGame(int step)
{
    const GameSet set = filter();
    if (m_gameId != 0 || qAbs(step) > 1) {
        const int game = set.nextPrevious(m_gameId, step);
        if (game > 0)
            setCurrentGame(game, Record);
        return;
    }
    if (m_history->size() > 0)
        setCurrentGame(m_history->item(0).game, Record);
    else if (!set.isEmpty())
        setCurrentGame(set.first(), Record);
}

void DatabaseZerezTab::loadRandomGame()
{
    const GameSet set = filter();
    if (set.isEmpty())
        return;
    // The generator is kept between calls, but its size is set each time because the filter may
    // have changed. Its result is a place in the filter, not a game number.
    if (!m_random)
        m_random = std::make_unique<RandomGame>();
    m_random->setSize(int(set.size()));
    setCurrentGame(set.value(m_random->next()), Record);
}

void DatabaseZerezTab::maximizeGameList(bool on)
{
    toolDock()->setVisible(!on);
    boardView()->setVisible(!on);
    // Lets the layout take in the dock and the board shown again before stretchBoard works with
    // their sizes. Other pending events run here too, so slots may be called in the middle of this
    // method.
    QCoreApplication::processEvents();
    if (!on)
        stretchBoard();
}
