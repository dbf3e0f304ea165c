// Statistics of a filter: the number of games, the years, the results and the ratings and
// performances of both colours on a first tab, computed from the search index on the GUI
// thread; the 30 players with most games of the filter with White and with Black on two
// more tabs, computed by a query on the thread pool. Choosing a player asks the owner to
// show that player's games.
#pragma once

#include <dialog.h>
#include <gameset.h>

#include <pieces.h>

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QPair>

class PropertyTableView;
class QPushButton;
class QStandardItemModel;
class TableView;
class TabWidget;

class FilterDialog : public Dialog
{
    Q_OBJECT

public:
    FilterDialog(const GameSet &filter, QWidget *parent);
    // Waits for every player calculation it started.
    ~FilterDialog() override;

    int exec() override;
    void setFilter(const GameSet &filter);
    TableView *playerTable(Color color) const;
    PropertyTableView *statisticsView() const { return m_statistics; }
    TabWidget *tabs() const { return m_tabs; }
    // How many player queries of the colour were started (one per filter at most).
    int calculationCount(Color color) const { return m_calculations[color]; }
    // "AND White:"name!"", the name quoted by the quick search's rules.
    static QString playerSearch(Color color, const QString &name);

public slots:
    void tabChanged(int index);
    void calculateStatistics();
    void selectPlayer(Color color);

signals:
    void showGames(const QString &search);
    void finished(Color color);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void showFrequentPlayers(Color color);

private:
    void updateTitle();
    void prepareCalculation(Color color);
    void calculateFrequentPlayers(Color color);
    void doCalculation(Color color, int generation, const GameSet &filter);
    void addResult(const QString &label, int count, int all);
    void addPlain(const QString &label, const QString &text);
    QWidget *playerPage(Color color);

    GameSet m_filter;
    bool m_computed[3] = {false, false, false};
    QList<QPair<QString, int>> m_players[2];
    QStandardItemModel *m_models[2];
    TableView *m_tables[2];
    // The newest calculation of a colour; older ones leave the table alone.
    int m_generation[2] = {0, 0};
    // The calculation whose result the list holds.
    int m_listGeneration[2] = {-1, -1};
    int m_calculations[2] = {0, 0};
    QList<QFuture<void>> m_futures;
    mutable QMutex m_mutex;
    TabWidget *m_tabs;
    PropertyTableView *m_statistics;
};
