// The Player Explorer of one database: the list of its player names, one player's results
// by colour and opening with the rating history, the whole database's statistics, and the
// renaming and merging of names. Statistics are computed on the global thread pool; each
// request computes into its own PlayerInfo, and only the newest request's result is shown.
#pragma once

#include <dialog.h>
#include <playerinfo.h>

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class ChartView;
class ComboLineEdit;
class Database;
class LineEditWidget;
class PlayerTableView;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;
class SelectionListView;
class StringFilterListModel;
class TabWidget;

class PlayerDialog : public Dialog
{
    Q_OBJECT

public:
    PlayerDialog(Database *database, QWidget *parent = nullptr);
    ~PlayerDialog() override;

    // Prepares the dialog for the name and runs it; the dialog's result code.
    int showPlayer(const QString &name);
    // The player last shown for the database in this run, or an empty text.
    static QString lastPlayer(Database *database);
    static bool areNamesSimilar(const QString &a, const QString &b);
    // The name of a merge-list entry "name (n games)".
    static QString mergedName(const QString &entry);

    void done(int result) override;

    // The parts a test drives or reads.
    QListView *playerList() const { return m_list; }
    ComboLineEdit *filterField() const { return m_filter; }
    LineEditWidget *nameField() const { return m_nameField; }
    QTabWidget *innerTabs() const { return m_innerTabs; }
    TabWidget *modeTabs() const { return m_modeTabs; }
    PlayerTableView *gamesTable() const { return m_gamesTable; }
    PlayerTableView *whiteOpeningsTable() const { return m_whiteTable; }
    PlayerTableView *blackOpeningsTable() const { return m_blackTable; }
    PlayerTableView *statisticsTable() const { return m_statisticsTable; }
    ChartView *ratingChart() const { return m_chart; }
    SelectionListView *mergeList() const { return m_mergeList; }
    QLineEdit *commonNameField() const { return m_commonName; }
    QPushButton *mergeButton() const { return m_mergeButton; }
    QStackedWidget *databaseStack() const { return m_databaseStack; }
    QLabel *gamesLabel() const { return m_gamesLabel; }
    QLabel *whiteLabel() const { return m_whiteLabel; }
    // The name shown or being computed.
    QString playerName() const { return m_name; }
    // The statistics last shown; null before the first.
    PlayerInfo *shownPlayer() const { return m_player; }
    bool isRunning() const { return m_running > 0; }
    int databaseCalculations() const { return m_databaseCalculations; }
    bool isMergeMode() const;

    bool selectPlayer(const QString &name);
    bool containsPlayer(const QString &name) const;
    void renamePlayer(const QString &newName);
    void renamePlayers(const QStringList &names, const QString &newName);
    void changeCurrent(int key);
    void calculatePlayer(const QString &name);
    void calculateDatabase();

signals:
    void gamesSelected(const QString &search);
    void renamed(const QString &oldName, const QString &newName);
    // A shown result: the player's or the database's statistics.
    void viewed();

private:
    void buildForm();
    void onSelectionChanged();
    void onTabChanged(int index);
    void updateMergedName(const QStringList &entries);
    void mergedListChanged();
    void selectNextPreviousPlayer(int step);
    void setMergeMode(bool merge);
    void updateInnerTabBar();
    bool canRename();
    void reloadPlayers(const QString &newName);
    QString entryText(int row);
    void startTask(PlayerInfo *info);
    void viewPlayer();
    void viewRatings();
    void viewDatabase();
    void showOpenings(QLabel *label, PlayerTableView *table, QWidget *gap, const PlayerResults &rows, int maximum);

    Database *m_databaseFile;
    PlayerInfo *m_player = nullptr;
    PlayerInfo *m_database;
    QString m_name;
    int m_newest = 0;
    // Background tasks still working on PlayerInfo objects of this dialog; GUI thread only:
    // each task's end is counted when its result arrives here.
    int m_running = 0;
    bool m_databaseCalculated = false;
    int m_databaseCalculations = 0;
    QList<QFuture<void>> m_tasks;
    static QHash<Database *, QString> m_lastPlayer;

    TabWidget *m_modeTabs;
    ComboLineEdit *m_filter;
    QListView *m_list;
    StringFilterListModel *m_model;
    QWidget *m_playerFrame;
    QVBoxLayout *m_frameLayout;
    LineEditWidget *m_nameField;
    QTabWidget *m_innerTabs;
    QWidget *m_gamesPage;
    QWidget *m_ratingPage;
    QWidget *m_mergePage;
    QLabel *m_gamesLabel;
    PlayerTableView *m_gamesTable;
    QWidget *m_whiteGap;
    QLabel *m_whiteLabel;
    PlayerTableView *m_whiteTable;
    QWidget *m_blackGap;
    QLabel *m_blackLabel;
    PlayerTableView *m_blackTable;
    ChartView *m_chart;
    SelectionListView *m_mergeList;
    QLineEdit *m_commonName;
    QPushButton *m_mergeButton;
    QStackedWidget *m_databaseStack;
    QLabel *m_statisticsLabel;
    PlayerTableView *m_statisticsTable;
    QLabel *m_openingsLabel;
    PlayerTableView *m_openingsTable;
};
