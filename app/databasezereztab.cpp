#include "databasezereztab.h"

#include "clipboard.h"
#include "editheaderdialog.h"
#include "shellmessages.h"

#include <gamelistexplorer.h>
#include <gamemodifier.h>
#include <gameviewexplorer.h>

#include <configuration.h>
#include <database.h>
#include <gameboardview.h>
#include <gamehistory.h>
#include <movesound.h>
#include <paths.h>
#include <pgnstandard.h>
#include <services.h>
#include <setupdialog.h>
#include <sessions.h>
#include <tooldock.h>

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

DatabaseZerezTab::DatabaseZerezTab(Database *database, QWidget *parent)
    : ZerezTab(parent)
    , m_database(database)
    , m_history(new GameHistory)
{
    database->setParent(this);
    connect(database, &Database::gameChanged, this, &DatabaseZerezTab::scheduleDatabaseSave);
    connect(database, &Database::gamesChanged, this, &DatabaseZerezTab::scheduleDatabaseSave);
    connect(database, &Database::sizeChanged, this, &DatabaseZerezTab::scheduleDatabaseSave);

    GameBoardView *board = boardView();
    board->setCurrentMode(InteractiveBoardView::DatabaseMode);
    connect(board, &GameBoardView::moveBy, this, &ZerezTab::moveBy);
    connect(board, &GameBoardView::moveMade, this, &DatabaseZerezTab::onBoardMoveMade);
    connect(board, &InteractiveBoardView::animationFinished, this, [this](bool forward) {
        displayCurrentBoard();
        playSound(MoveSound::replayMove(forward ? m_game.move() : Move()));
    });
    connect(board, &BoardView::positionChanged, this, [this] {
        // Undo and redo return to the node where the user was.
        if (m_undoIndex < m_undo.size())
            m_undo[m_undoIndex] = m_game;
    });
    connect(gameView(), &GameViewExplorer::clicked, this, &DatabaseZerezTab::openLink);
    connect(gameView(), &GameViewExplorer::showTag, this, &DatabaseZerezTab::showTag);
    connect(gameView(), &AbstractExplorer::actionRequested, this, &DatabaseZerezTab::handleAction);

    m_gameList = new GameListExplorer(this);
    // A maximized list fills the tab: the board and the dock give way.
    connect(m_gameList, &GameListExplorer::maximized, this, [this](bool on) { upperSplitter()->setVisible(!on); });
    addWidget(m_gameList);
    setActionChecked(ActionKey::ToggleGameList, true);
    setSizes({5000, 1000});

    setWindowTitle(database->name());
    setWindowFilePath(database->filename());
    m_history->restoreSettings(database, database->filename());
    const int last = m_history->last().game;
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
    delete m_history;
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
    return queryClose(Closing);
}

void DatabaseZerezTab::resetUndo()
{
    m_undo = {m_game};
    m_undoIndex = 0;
    m_savedIndex = 0;
}

void DatabaseZerezTab::pushUndo()
{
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

void DatabaseZerezTab::setCurrentGame(int number, HistoryMode mode)
{
    const bool changes = number == 0 || number != m_gameId;
    if (!changes)
        return;
    if (!queryChangeGame()) {
        if (number != m_gameId)
            m_gameList->selectGame(m_gameId);
        return;
    }
    if (number != 0) {
        m_game = m_database->game(number);
        m_game.setModified(false);
        setGameId(number, mode);
        m_gameList->selectGame(number);
    } else {
        m_game.clear();
        m_game.setModified(false);
        if (m_gameId != 0) {
            m_gameId = 0;
            emit currentGameChanged(0);
        }
    }
    if (mode == Revisit)
        m_game.goToNode((unsigned short)(m_history->move(number)));
    else
        m_game.goToStart();
    resetUndo();
    refreshAfterEdit();
}

void DatabaseZerezTab::setGameId(int number, HistoryMode mode)
{
    if (number == m_gameId)
        return;
    m_gameId = number;
    if (number != 0 && mode == Record)
        m_history->addGame(number, QStringLiteral("%1 - %2 %3").arg(m_game.tag(QStringLiteral("White")),
                                       m_game.tag(QStringLiteral("Black")), m_game.tag(QStringLiteral("Result"))));
    emit currentGameChanged(number);
}

bool DatabaseZerezTab::queryClose(CloseReason)
{
    if (!m_game.isModified()) {
        m_history->setMove(m_gameId, m_game.currentEncoderId());
        return true;
    }
    if (Paths::isSpecialDatabase(Paths::WorkBase, m_database->filename())) {
        if (m_database->isReadOnly())
            return ShellMessages::question(
                tr("The changes will be lost.\nThe WorkBase database is read-only. Please check the file "
                   "permissions for:\n%1")
                    .arg(Paths::databasePath(Paths::WorkBase)),
                tr("Abandon changes"), tr("Cancel"), tr("Question"));
        autoSaveGame();
        m_history->setMove(m_gameId, m_game.currentEncoderId());
        return true;
    }
    m_history->setMove(m_gameId, m_game.currentEncoderId());
    if (auto *tabs = qobject_cast<QTabWidget *>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        if (tabs->currentWidget() != this)
            tabs->setCurrentWidget(this);
    const int answer = ShellMessages::yesNoCancel(
        tr("Current game in database %1 was modified.\nDo you want to save it?").arg(windowTitle()), tr("Question"));
    if (answer == ShellMessages::Yes) {
        saveOrAddGame(Save);
        return !m_game.isModified();
    }
    if (answer == ShellMessages::No) {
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
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const TagList edited = dialog.tags();
    if (edited != proposed) {
        m_game.setTags(edited);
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

bool DatabaseZerezTab::saveOrAddGame(SaveMode mode)
{
    if (m_database->isReadOnly() && m_database->canBeMoved()) {
        ShellMessages::error(tr("Current database is read-only. Please choose another location."), tr("Error"));
        const QString name = ShellMessages::saveFile(
            tr("PGN database (*.pgn)"), tr("Save as"), QStringLiteral("Databases"), Paths::databaseDirectory());
        if (!name.isEmpty() && !m_database->setNewFilename(name))
            ShellMessages::error(tr("Cannot save database in new place."), tr("Error"));
        setWindowTitle(m_database->name());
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
    if (m_undoIndex < m_undo.size())
        m_undo[m_undoIndex] = m_game;
    gameView()->updateHeader();
    m_savedIndex = m_undoIndex;
    emit gameSaved();
    return true;
}

void DatabaseZerezTab::autoSaveGame()
{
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
    m_game.setModified(m_undoIndex != m_savedIndex);
    refreshAfterEdit();
}

void DatabaseZerezTab::redo()
{
    if (m_undoIndex >= m_undo.size() - 1)
        return;
    ++m_undoIndex;
    m_game = m_undo[m_undoIndex];
    m_game.setModified(m_undoIndex != m_savedIndex);
    refreshAfterEdit();
}

void DatabaseZerezTab::onBoardMoveMade(Move move, Qt::KeyboardModifiers modifiers)
{
    if (!m_game.position().isMoveValid(move) || m_game.position().isIllegalMove(move))
        return;
    emit moveMade(move);
    GameModifier modifier(&m_game, this);
    QString sound;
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
    GameModifier modifier(&m_game, this);
    connect(&modifier, &GameModifier::notify, this, &ZerezTab::notify);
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
    if (node == m_game.nextMove()) {
        moveBy(1);
        return;
    }
    if (!m_game.hasMove(node) && node != 0)
        return;
    if (node != m_game.current() && !queryChangeMove())
        return;
    m_game.goToNode(node);
    updateBoard();
}

void DatabaseZerezTab::openLink(const QUrl &url)
{
    bool ok = false;
    const uint number = url.path().toUInt(&ok);
    const unsigned short node = ok && number <= 0xFFFF ? (unsigned short)number : 0;
    if (url.scheme() == QLatin1String("move")) {
        moveTo(node);
    } else if (url.scheme() == QLatin1String("precmt") || url.scheme() == QLatin1String("cmt")) {
        moveTo(node);
        modifyGame(Action(url.scheme() == QLatin1String("cmt") ? ActionKey::EditComment : ActionKey::EditPrecomment));
    }
}

void DatabaseZerezTab::scheduleDatabaseSave()
{
    if (m_savePending || m_database->isNative() || !m_database->isModified() || m_database->size() > 1000
        || !m_database->canWrite(QStringLiteral("save")))
        return;
    m_savePending = true;
    QTimer::singleShot(0, this, [this] {
        m_savePending = false;
        m_database->save();
    });
}

void DatabaseZerezTab::paste()
{
    Clipboard *clipboard = Services::clipboard();
    const ClipboardContent content = clipboard->content();
    const QString text = QApplication::clipboard()->text();
    const bool parsed = content.type == ClipboardContent::Position ? clipboard->parsePosition(text.trimmed())
                                                                   : clipboard->parseGame(text);
    if (content.type == ClipboardContent::None || !parsed)
        return;
    setCurrentGame(0, Record);
    if (m_gameId != 0 || m_game.isModified())
        return;
    m_game = clipboard->game();
    m_game.setModified(true);
    pushUndo();
    refreshAfterEdit();
}

void DatabaseZerezTab::loadRelative(ActionKey key)
{
    const qint64 size = m_database->size();
    if (size == 0)
        return;
    int target = m_gameId;
    switch (key) {
    case ActionKey::LoadFirstGame: target = 1; break;
    case ActionKey::LoadLastGame: target = int(size); break;
    case ActionKey::LoadNextGame: target = qMin<qint64>(size, m_gameId + 1); break;
    case ActionKey::LoadPreviousGame: target = qMax(1, m_gameId - 1); break;
    default: break;
    }
    if (target != m_gameId)
        setCurrentGame(target, Record);
}

void DatabaseZerezTab::handleAction(const Action &action)
{
    switch (action.key()) {
    case ActionKey::Copy:
        Services::clipboard()->copy(m_game);
        notify(tr("Current game copied to clipboard"));
        break;
    case ActionKey::Paste:
        paste();
        break;
    case ActionKey::NewGame:
        setCurrentGame(0, Record);
        break;
    case ActionKey::SaveGame:
        saveOrAddGame(Save);
        break;
    case ActionKey::SaveAsNewGame:
        saveOrAddGame(SaveAsNew);
        break;
    case ActionKey::EditGameHeader:
        editGameHeader(QString(), QString());
        break;
    case ActionKey::SetupBoard:
        setupBoard();
        break;
    case ActionKey::Undo:
        undo();
        break;
    case ActionKey::Redo:
        redo();
        break;
    case ActionKey::LoadFirstGame:
    case ActionKey::LoadLastGame:
    case ActionKey::LoadNextGame:
    case ActionKey::LoadPreviousGame:
        loadRelative(action.key());
        break;
    case ActionKey::LoadGameFromHistory:
        setCurrentGame(action.value(), Revisit);
        break;
    case ActionKey::LoadGameByNumberInternal:
        setCurrentGame(action.value(), Record);
        break;
    case ActionKey::ShowFilterInformation:
    case ActionKey::SelectAllGames:
    case ActionKey::ClearGameSelection:
    case ActionKey::ReverseGameSelection:
    case ActionKey::ToggleCurrentGame:
        m_gameList->handleAction(action);
        break;
    case ActionKey::FindHeader:
        findHeader();
        break;
    case ActionKey::ShowPlayerDialog:
        showPlayerOfGame();
        break;
    case ActionKey::ShowTournamentTable:
        showCrossTable();
        break;
    case ActionKey::ToggleGameList:
        m_gameList->setVisible(action.value() != 0);
        setActionChecked(ActionKey::ToggleGameList, action.value() != 0);
        break;
    case ActionKey::AddSymbol:
    case ActionKey::RemoveAllSymbols:
    case ActionKey::RemoveAllComments:
    case ActionKey::RemoveAllVariations:
    case ActionKey::RemoveVariation:
    case ActionKey::PromoteVariation:
    case ActionKey::PromoteToMainLine:
    case ActionKey::TruncateNextMoves:
    case ActionKey::TruncatePreviousMoves:
        modifyGame(action);
        break;
    case ActionKey::GameWasUpdated:
        // A panel changed the game (a line inserted) or only its current node.
        if (m_game.isModified())
            pushUndo();
        refreshAfterEdit();
        break;
    case ActionKey::MoveWasUpdated:
        onBoardMoveMade(Move::fromInt(action.value()), Qt::NoModifier);
        break;
    default:
        ZerezTab::handleAction(action);
        break;
    }
}

QString DatabaseZerezTab::settings() const
{
    return isFlipped() ? QStringLiteral("flipped=1") : QString();
}

void DatabaseZerezTab::restoreSettings(const QString &text)
{
    if (text.contains(QLatin1String("flipped=1")) && !isFlipped())
        handleAction(Action(ActionKey::FlipBoard, 1));
}

void DatabaseZerezTab::saveSettings()
{
    m_history->setMove(m_gameId, m_game.currentEncoderId());
    m_history->saveSettings(m_database->filename());
    if (m_database->isModified() && m_database->canWrite(QStringLiteral("quit")))
        m_database->save();
    saveLayout(m_database->filename());
    Services::configuration()->recentFiles().addFilename(m_database->filename(), int(m_database->size()));
}
