// The opening tree panel of a database tab: every move played from the board's position in the
// games of a source (a database, all of its games or its tab's filter), counted by an opening
// tree on a worker thread of the panel. A newer search stops older ones; a chosen database that
// is closed is remembered by its file name and taken again when it opens.
#pragma once

#include "movetableexplorer.h"

#include <QList>
#include <QPointer>

class Database;
class OpeningTree;
class QThread;

class TreeExplorer : public MoveTableExplorer
{
    Q_OBJECT

public:
    TreeExplorer(ZerezTab *tab, const QString &settings = QString());
    ~TreeExplorer() override;

    OpeningTree *tree() const { return m_tree; }
    QString pending() const { return m_pending; }
    bool isLocalDatabase() const;
    bool isFilterMode() const;

    ActionKey action() const override { return ActionKey::ViewTree; }
    void titlebarButtonClicked(FontAwesomeIcon icon) override;
    void titlebarMenuClicked(FontAwesomeIcon icon, int index) override;
    void restoreConfiguration(const TextConfiguration &configuration) override;
    void saveConfiguration(TextConfiguration &configuration) const override;
    void startSearch() override;
    void rowClicked(const QModelIndex &index) override;
    int moveQuality() const override { return 0; }

public slots:
    void updateMenu();
    void selectSource(Database *database);
    void selectSource(const QString &name);
    void setPending(const QString &fileName);
    void checkPending(Database *database);
    void browseGames();
    void loadGame(Database *database, int game, const Board &position);

signals:
    void pasteGames(const GameSet &games);
    void startTreeSearch(int number);

private:
    void setDatabase(Database *database);
    void searchDone();

    Database *m_database;
    QString m_pending;
    // The search whose rows the table waits for; 0 while it shows a message instead.
    int m_searchNumber = 0;
    OpeningTree *m_tree;
    QThread *m_thread;
    // The listeners on the current source; deleted when the source changes.
    QObject *m_sourceWatch = nullptr;
    QMetaObject::Connection m_openedConnection;
    // The databases of the menu's entries from the third on, in the order they were listed.
    QList<QPointer<Database>> m_menuDatabases;
};
