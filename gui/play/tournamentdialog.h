// The crosstable of the tournament or engine match around one game of a database, computed
// on a background task and kept while the database's changes leave it valid; its pages
// link to player cards, back to the table, to the games and to the player statistics.
#pragma once

#include <dialog.h>
#include <gameset.h>

#include <QFutureWatcher>
#include <QPointer>

class Database;
class QComboBox;
class QPushButton;
class QUrl;
class StyledTextBrowser;
class Tournament;

class TournamentDialog : public Dialog
{
    Q_OBJECT

public:
    explicit TournamentDialog(QWidget *parent = nullptr);
    ~TournamentDialog() override;

    // True when the table shown covers the game already: nothing is done then.
    bool showTournament(Database *database, int game);
    bool isCached(Database *database, int game) const;
    void invalidateCache(int game);
    void startCalculation();
    // From the start of a calculation until its table is shown.
    bool isCalculating() const { return m_calculating; }
    void setTiebreak();
    void setFilter();
    void linkClicked(const QUrl &url);

    Tournament *tournament() const { return m_tournament; }
    StyledTextBrowser *browser() const { return m_browser; }
    QComboBox *tiebreakBox() const { return m_tiebreak; }
    QPushButton *filterButton() const { return m_filterButton; }
    // The number of calculations started, for tests.
    int calculations() const { return m_calculations; }

signals:
    void filterSet(const GameSet &games);
    void gameSelected(int game);
    void playerSelected(const QString &name);
    // A calculation's table is on screen.
    void shown();

private:
    void updated();
    void onGamesChanged();
    void connectDatabase(Database *database);

    Tournament *m_tournament = nullptr;
    QPointer<Database> m_database;
    QFutureWatcher<void> m_watcher;
    bool m_cached = false;
    bool m_calculating = false;
    int m_calculations = 0;
    StyledTextBrowser *m_browser;
    QComboBox *m_tiebreak;
    QPushButton *m_filterButton;
};
