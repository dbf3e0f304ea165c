// The list panel of a fixed set of games (those that reached a tree position): the set in a
// game table, narrowed by quick filters on result, player rating and date chosen in the title
// bar. The rating threshold is estimated from the set; the choices are remembered per database
// file for the rest of the run.
#pragma once

#include "abstractexplorer.h"

#include <QDate>
#include <QHash>

class Database;
class FilterDialog;
class GameList;
class GameSetFilterModel;

class GameSetExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    struct FilterSettings
    {
        int result = 0; // 0 all, 1 "1-0", 2 "0-1", 3 draws
        int rating = 0; // 0 all, 1 both players, 2 White, 3 Black
        int date = 0; // 0 all, then the last 1, 3 or 5 years
    };

    // Over the tab's database, or over the given one for a panel without a tab.
    explicit GameSetExplorer(ZerezTab *tab, Database *database = nullptr);
    ~GameSetExplorer() override;

    void titlebarButtonClicked(FontAwesomeIcon icon) override;
    void titlebarMenuClicked(FontAwesomeIcon icon, int index) override;

    void setGameset(const GameSet &games);
    GameSet gameset() const { return m_games; }
    GameSet filter() const;
    void setFilter(const GameSet &filter);
    int selectGame(int game);
    int currentGame() const;
    GameSet selectedGames() const;
    int nextPrevious(int game, int steps) const;
    int ratingThreshold() const { return m_threshold; }
    FilterSettings settings() const { return m_settings; }
    // The header-search text of the quick filters, empty when none is on.
    QString queryText() const;
    GameList *view() const { return m_list; }
    GameSetFilterModel *model() const;
    // The statistics of the whole set; null until first shown.
    FilterDialog *statistics() const { return m_statistics; }

    // The day the date filter counts back from; today unless a test sets another.
    static void setToday(const QDate &day) { s_today = day; }
    static QDate today();

public slots:
    void resetFilter();
    void updateFilter();
    void estimateRatingThreshold();
    void search(const QString &text);
    void showFilterInformation();
    void handleAction(const Action &action);
    void restoreSettings();
    void saveSettings();

private:
    QString title(const GameSet &filter) const;

    Database *m_database;
    GameList *m_list;
    FilterDialog *m_statistics = nullptr;
    int m_threshold = 2400;
    GameSet m_games;
    FilterSettings m_settings;

    static QHash<QString, FilterSettings> m_databaseSettings;
    static QDate s_today;
};
