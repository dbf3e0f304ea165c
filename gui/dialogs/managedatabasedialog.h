// The non-modal window in which the user maintains one open database: clean-up, figures,
// duplicate search, flip-board players and extra tags. Only the extra-tag scan and removal
// run here (on the global thread pool); every other operation is handed to the tab.
#pragma once

#include "dialog.h"

#include <action.h>

#include <QAtomicInteger>
#include <QAtomicPointer>
#include <QFuture>
#include <QList>
#include <QStringList>

#include <functional>

class AddRemoveButton;
class Database;
class ExtraTags;
class PropertyTableView;
class QCheckBox;
class QDateTime;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QThread;
class TabWidget;

class ManageDatabaseDialog : public Dialog
{
    Q_OBJECT

public:
    enum Page { CleanupPage = 0, StatisticsPage, DuplicatePage, FlipPage, ExtraTagsPage };

    struct Updater {
        bool upToDate = false;
        bool running = false;
        std::function<bool()> function;
        bool canUpdate() const { return !upToDate && !running && function; }
    };

    ManageDatabaseDialog(Database *database, QWidget *parent = nullptr);
    ~ManageDatabaseDialog() override;

    void setSortingAllowed(bool allowed);
    QStringList flipBoardList() const;
    static QString formatDate(const QDateTime &dateTime);

signals:
    void actionRequested(ActionKey key);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void updateTab(int index);
    void updateCompactButton();
    void setExtraTags();
    void removeTags();
    void scanCancelled();
    void removalFinished(const QStringList &names);
    void extraTagChanged();
    void flipListChanged();
    void addPlayer();
    void removePlayer();
    void storeDefaultFlipList();

private:
    void action(ActionKey key);
    void setDatabase(Database *database);
    void invalidate(const QList<int> &pages);
    bool updateCleanup();
    bool updateStatistics();
    bool updateDuplicates();
    bool updateExtraTags();
    void setExtraTagListContents(const QString &text);
    QStringList selectedTags() const;
    // Runs work on the global thread pool; one task at a time.
    void runTask(std::function<void()> work);

    Database *m_database = nullptr;
    ExtraTags *m_extraTags = nullptr;
    QList<Updater> m_updaters;
    QFuture<void> m_task;
    QAtomicPointer<QThread> m_taskThread;
    QAtomicInteger<int> m_taskOperation = -1;

    TabWidget *m_tabWidget;
    QWidget *m_cleanupWidget;
    QLabel *m_cleanupLabel;
    QPushButton *m_restoreButton;
    QCheckBox *m_reorderCheck;
    QPushButton *m_cleanupButton;
    PropertyTableView *m_propertyTable;
    QLabel *m_duplicateLabel;
    QLabel *m_noIndexLabel;
    QPushButton *m_duplicatesButton;
    QListWidget *m_playerList;
    AddRemoveButton *m_playerButtons;
    QPushButton *m_flipButton;
    QListWidget *m_extraTagsListWidget;
    QPushButton *m_removeTagsButton;
};
