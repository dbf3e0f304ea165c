// The tab over one open database: its game list below the board, the current game (a game
// of the database, or a new one), entering moves with undo and redo, saving with the right
// questions, the history of visited games and the per-database session.
#pragma once

#include "zereztab.h"

#include <bestmove.h>
#include <board.h>
#include <gameset.h>

#include <QList>
#include <QPointer>

#include <memory>

class Annotator;
class Database;
class DuplicateList;
class FlipPlayer;
class GameHistory;
class GameListExplorer;
class ManageDatabaseDialog;
class QTimer;
class QUrl;
class RandomGame;

class DatabaseZerezTab : public ZerezTab
{
    Q_OBJECT

public:
    enum HistoryMode { Record = 0, Revisit = 1 };
    enum SaveMode { Save = 0, SaveAsNew = 1 };
    enum MarkMode { Toggle = 0, Delete = 1, Restore = 2 };
    enum CleanupMode { Cleanup = 0, Reorder = 1 };

    // The tab owns the database.
    DatabaseZerezTab(Database *database, QWidget *parent = nullptr);
    ~DatabaseZerezTab() override;

    int mode() const override { return DatabaseMode; }
    bool queryClose(CloseReason reason) override;
    void saveSettings() override;
    QString filename() const override;
    void handleAction(const Action &action) override;
    Database *database() const override { return m_database; }
    GameHistory *history() const override { return m_history; }
    int selectedGameCount() const override;
    bool queryChangeMove() override;
    void restoreSettings(const QString &text) override;
    QString settings() const override;
    void configure() override;
    void configureExplorer(AbstractExplorer *panel) override;

    void setCurrentGame(int number, HistoryMode mode);
    int gameId() const { return m_gameId; }
    GameListExplorer *gameList() const { return m_gameList; }
    void setGameId(int number, HistoryMode mode);
    bool queryChangeGame();
    void onCurrentGameModified();
    void modifyGame(const Action &action);
    void moveTo(unsigned short node);
    bool saveGame() { return saveOrAddGame(Save); }
    bool saveOrAddGame(SaveMode mode);
    void autoSaveGame();
    bool editGameHeader(const QString &title, const QString &objectName);
    // Edit > Set up position...: the game starts from the position set up.
    void setupBoard();
    bool canWrite(const QString &operation) const;
    void undo();
    void redo();
    int undoIndex() const { return m_undoIndex; }
    int savedIndex() const { return m_savedIndex; }
    int undoCount() const { return int(m_undo.size()); }
    GameSet filter() const override;
    Board searchPosition() const { return m_searchPosition; }
    void executeAction(const Action &action);
    void onMoveMade(Move move);
    bool guessMove(Move move);
    bool goToPosition(const Board &board);

    // The actions of the tab (databasetabactions.cpp).
    void copyGames();
    void printGame();
    void exportGames();
    void printFilter();
    void showDeletedGames();
    void toggleGame(MarkMode mode);
    void toggleGames(MarkMode mode);
    void restoreAllGames();
    void manageDatabase();
    ManageDatabaseDialog *manageDialog();
    void editCommonTags();
    void annotateGames();
    Annotator *annotator();
    void onGameModified(int number);
    void insertBestMove();
    void loadNextPreviousGame(int step);
    void loadRandomGame();
    void addRunningEngine();
    void removeRunningEngine();
    void maximizeGameList(bool on);

    // Work on many games (databasetabgames.cpp).
    void importFiles();
    void paste();
    void pasteGames(const GameSet &set);
    bool pasteGame(const QString &text);
    bool pastePosition(const QString &text);
    bool addNewGame(const Game &game);
    void mergeGame(const Game &game);
    void duplicatesFound(const DuplicateList &list);
    // The review panel over the pairs found, the count of duplicates in the notice.
    void showDuplicates(const DuplicateList &list, int count);
    void cleanup(CleanupMode mode);
    void cleaningFinished();
    // A clean-up that could not be done leaves the database as it was: the list shows the
    // current game again and the user is told.
    void cleaningFailed(const QString &message);

    // Guessing, replay and the electronic board (databasetabreplay.cpp).
    void guessNextMove(int reply);
    void wrongGuess(Move move);
    bool isPuzzleMode() const;
    void toggleReplay(bool on);
    void replayMove();
    void connectEboard();
    QTimer *replayTimer() const { return m_replayTimer; }

    // Runs a quick-search text over the game list's filter in a search mode; mode 0 takes
    // the mode of a leading "AND" or "OR".
    void searchGames(const QString &text, int mode);
    void findPosition();
    // "Find header": the header search dialog, then its search.
    void findHeader();
    void showPlayerOfGame();
    void showCrossTable();

public slots:
    virtual void onBoardMoveMade(Move move, Qt::KeyboardModifiers modifiers);
    virtual void findDuplicates();
    virtual unsigned short currentPosition(int game) const;
    // Merges the games into the current game, one after the other (a tree panel's paste).
    void mergeGames(const GameSet &set);
    void quickSearch(const QString &text);
    void showPlayer(const QString &name);
    // "Event" opens the crosstable, any other tag the statistics of its player.
    void showTag(const QString &tag);
    void onPlayerRenamed(const QString &oldName, const QString &newName);

signals:
    void currentGameChanged(int number);
    void gameSaved();

private:
    // The routing of handleAction by action group (databasetabactions.cpp), after the locks.
    bool mayRun(const Action &action);
    void handleApplicationAction(const Action &action);
    void handleDatabaseAction(const Action &action);
    void handleGameAction(const Action &action);
    void handleEditingAction(const Action &action);
    void handleNotification(const Action &action);
    void updateFlipPlayers();
    void openQuickSearch();
    void resetFilter();
    void showGameList(bool on);
    void hideMoves(bool on);
    void togglePuzzleMode();
    void loadGameOfAction(const Action &action);
    void loadGameInHistory(int step);
    void rememberNode();
    void askGameNumber();
    void showThreat();
    void deleteOrRestoreGames();
    void removeHighlights();
    void exitVariation();
    void gameUpdated();
    void pushUndo();
    void resetUndo();
    void refreshAfterEdit();
    void onGameLinkClicked(const QUrl &url);
    void scheduleDatabaseSave();
    void updateSearchPosition();
    void actionStatusChanged(ZerezTab *tab, ActionKey key, bool on);
    // One panel's proposal for the board's arrow; the highest priority of the position is drawn.
    void bestMoveChanged(Move move, int priority, int source);
    void transferHighlights();
    void onEboardResult(int result);
    void onEboardPosition(const Board &board);

    Database *m_database;
    int m_gameId = 0;
    QList<Game> m_undo;
    int m_undoIndex = 0;
    int m_savedIndex = 0;
    GameHistory *m_history;
    GameListExplorer *m_gameList;
    bool m_savePending = false;
    QPointer<Annotator> m_annotator;
    QPointer<ManageDatabaseDialog> m_manageDialog;
    Board m_searchPosition;
    std::unique_ptr<RandomGame> m_random;
    std::unique_ptr<FlipPlayer> m_flip;
    QTimer *m_replayTimer = nullptr;
    CleanupMode m_cleanupMode = Cleanup;
    int m_selectAfterCleanup = 0;
    BestMove m_bestMove;
};
