// The tab over one open database: its game list below the board, the current game (a game
// of the database, or a new one), entering moves with undo and redo, saving with the right
// questions, the history of visited games and the per-database session.
#pragma once

#include "zereztab.h"

#include <QList>

class Database;
class GameHistory;
class GameListExplorer;
class QUrl;

class DatabaseZerezTab : public ZerezTab
{
    Q_OBJECT

public:
    enum HistoryMode { Record = 0, Revisit = 1 };
    enum SaveMode { Save = 0, SaveAsNew = 1 };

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

    // Runs a quick-search text over the game list's filter in a search mode; mode 0 takes
    // the mode of a leading "AND" or "OR".
    void searchGames(const QString &text, int mode);
    // "Find header": the header search dialog, then its search.
    void findHeader();
    void showPlayerOfGame();
    void showCrossTable();

public slots:
    void onBoardMoveMade(Move move, Qt::KeyboardModifiers modifiers);
    void quickSearch(const QString &text);
    void showPlayer(const QString &name);
    // "Event" opens the crosstable, any other tag the statistics of its player.
    void showTag(const QString &tag);
    void onPlayerRenamed(const QString &oldName, const QString &newName);

signals:
    void currentGameChanged(int number);
    void gameSaved();

private:
    void pushUndo();
    void resetUndo();
    void refreshAfterEdit();
    void openLink(const QUrl &url);
    void scheduleDatabaseSave();
    void paste();
    void loadRelative(ActionKey key);

    Database *m_database;
    int m_gameId = 0;
    QList<Game> m_undo;
    int m_undoIndex = 0;
    int m_savedIndex = 0;
    GameHistory *m_history;
    GameListExplorer *m_gameList;
    bool m_savePending = false;
};
