/*
 * Shows a fixed set of games in a list and narrows it with title bar menus. A menu choice is
 * stored in the settings, queryText() turns them into a header query, and updateFilter() runs that
 * query over the whole set and hands the result to the list. The full set stays in m_games, so
 * each filter starts afresh instead of narrowing the one before. Settings live in a static table
 * keyed by database file, read on construction and written on destruction, so panels on one file
 * share an entry.
 */
#include "gamesetexplorer.h"

#include "filterdialog.h"
#include "gamelist.h"

#include <annotatorconfiguration.h>
#include <database.h>
#include <databaseprotection.h>
#include <filtermodel.h>
#include <headersearch.h>
#include <log.h>
#include <messagedialog.h>
#include <services.h>
#include <titlebar.h>
#include <zereztab.h>

namespace {

const FontAwesomeIcon ResultIcon = FontAwesomeIcon(0xF2B5);
const FontAwesomeIcon RatingIcon = FontAwesomeIcon(0xF2C0);
const FontAwesomeIcon DateIcon = FontAwesomeIcon(0xF133);
const FontAwesomeIcon ResetIcon = FontAwesomeIcon(0xF021);
const FontAwesomeIcon InformationIcon = FontAwesomeIcon(0xF05A);

// The largest rating the index holds.
constexpr int MaximumRating = 4095;

// The midpoint of the average and the maximum, rounded to a hundred.
int ratingValue(const Average &ratings)
{
    const int average = ratings.count() > 0 ? int(ratings.total() / ratings.count()) : 0;
    // An average of 2450 and a maximum of 2700 give 2575; adding 50 before the integer division by
    // 100 makes this 2600.
    return ((average + ratings.maximum()) / 2 + 50) / 100 * 100;
}

} // namespace

QHash<QString, GameSetExplorer::FilterSettings> GameSetExplorer::m_databaseSettings;
QDate GameSetExplorer::s_today;

// Without a database argument the tab must not be null. The settings are restored before the menus
// are added, because the menus open on the remembered entries. The rating menu waits for
// setGameset(), as its labels need a threshold estimated from the games.
GameSetExplorer::GameSetExplorer(ZerezTab *tab, Database *database)
    : AbstractExplorer(tab)
    , m_database(database ? database : tab->database())
    , m_list(new GameList(m_database, nullptr))
    , m_games(m_database)
{
    // The list sorts by the set's own values and offers no menu here.
    m_list->setFilterModel(new GameSetFilterModel(m_database, this));
    m_list->setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_list, &GameList::actionRequested, this, &AbstractExplorer::actionRequested);
    setWidget(m_list);
    setAcceptDrops(false);
    restoreSettings();

    titleBar()->addMenuButton(ResultIcon, tr("Filter by result"),
        {tr("All games"), QStringLiteral("1-0"), QStringLiteral("0-1"), QStringLiteral("\u00bd-\u00bd")},
        m_settings.result, 1000);
    titleBar()->addMenuButton(DateIcon, tr("Filter by date"),
        {tr("All games"), tr("Last %n years", nullptr, 1), tr("Last %n years", nullptr, 3),
            tr("Last %n years", nullptr, 5)},
        m_settings.date, 1000);
    titleBar()->addButton(ResetIcon, tr("Reset filter"), 1000);
    titleBar()->addButton(InformationIcon, tr("Show filter statistics"), 1000);
}

GameSetExplorer::~GameSetExplorer()
{
    saveSettings();
}

QDate GameSetExplorer::today()
{
    return s_today.isValid() ? s_today : QDate::currentDate();
}

// The order counts: the estimate reads the new games, the labels show the estimate, and the filter
// uses both. A remembered rating choice is only an entry number, so "both players" applies to the
// new threshold whatever it was before.
void GameSetExplorer::setGameset(const GameSet &games)
{
    m_games = games;
    estimateRatingThreshold();
    const QStringList entries {tr("All games"), tr("Both players %1+").arg(m_threshold),
        tr("White player %1+").arg(m_threshold), tr("Black player %1+").arg(m_threshold)};
    if (titleBar()->findMenu(RatingIcon))
        titleBar()->updateMenu(RatingIcon, entries, m_settings.rating);
    else
        titleBar()->addMenuButton(RatingIcon, tr("Filter by rating"), entries, m_settings.rating, 0);
    updateFilter();
}

void GameSetExplorer::estimateRatingThreshold()
{
    Average white;
    Average black;
    white.setThreshold(1000);
    black.setThreshold(1000);
    for (qint64 i = 0; i < m_games.size(); ++i) {
        const GameSignature signature = m_database->signature(m_games.value(i));
        white.add(signature.whiteElo());
        black.add(signature.blackElo());
    }
    // The weaker side sets the limit, with 2700 as the ceiling: 2600 and 2500 give 2500, while
    // 2900 and 2800 give 2700.
    m_threshold = std::min({ratingValue(white), ratingValue(black), 2700});
}

// Joins one term for each active filter. Drawn games with White at a threshold of 2400 give
// "Result:1/2-1/2 WhiteElo:2400-4095 ". Date entry 2 picks years[2], which is 3, so the range runs
// from this day three years ago to today. An index outside a menu's entries adds nothing.
QString GameSetExplorer::queryText() const
{
    QString query;
    static const char *const results[] = {"", "1-0", "0-1", "1/2-1/2"};
    if (m_settings.result >= 1 && m_settings.result <= 3)
        query += QStringLiteral("Result:%1 ").arg(QLatin1String(results[m_settings.result]));
    const QString range = QStringLiteral("%1-%2").arg(m_threshold).arg(MaximumRating);
    switch (m_settings.rating) {
    case 1: query += QStringLiteral("WhiteElo:%1 BlackElo:%1 ").arg(range); break;
    case 2: query += QStringLiteral("WhiteElo:%1 ").arg(range); break;
    case 3: query += QStringLiteral("BlackElo:%1 ").arg(range); break;
    default: break;
    }
    static const int years[] = {0, 1, 3, 5};
    if (m_settings.date >= 1 && m_settings.date <= 3) {
        const QDate day = today();
        query += QStringLiteral("Date:%1-%2")
                     .arg(day.addYears(-years[m_settings.date]).toString(QStringLiteral("yyyy.MM.dd")),
                         day.toString(QStringLiteral("yyyy.MM.dd")));
    }
    return query;
}

void GameSetExplorer::updateFilter()
{
    // With all the menus on "All games" the query is empty and the set is shown directly, without
    // a search.
    const QString query = queryText();
    if (query.isEmpty()) {
        setFilter(m_games);
        return;
    }
    HeaderSearch search;
    search.setQuery(query);
    setFilter(search.execute(m_games, WithinSet));
}

// Equal sizes count as unfiltered. tr() fills in %Ln from its number argument, so the arg() calls
// supply only the name and, in the second text, the size of the filter.
QString GameSetExplorer::title(const GameSet &filter) const
{
    const QString name = m_database ? m_database->name() : QString();
    if (filter.size() == m_games.size())
        return tr("Current position in %1 database: all/%Ln games", "%1 is database name, %Ln is number of games in database",
            int(filter.size()))
            .arg(name);
    return tr("Current position in %1 database: %L2/%Ln games",
        "%1 is database name, %2 is number of games in filter, %Ln - in database", int(m_games.size()))
        .arg(name)
        .arg(filter.size());
}

GameSetFilterModel *GameSetExplorer::model() const
{
    return static_cast<GameSetFilterModel *>(m_list->filterModel());
}

// Changes the list and the title together but leaves the menu settings alone, so the next
// updateFilter() replaces a filter set from outside.
void GameSetExplorer::setFilter(const GameSet &filter)
{
    m_list->setFilter(filter, true);
    titleBar()->setWindowTitle(title(filter));
    titleBar()->update();
}

GameSet GameSetExplorer::filter() const
{
    return m_list->filter();
}

int GameSetExplorer::selectGame(int game)
{
    return m_list->setCurrentGame(game);
}

int GameSetExplorer::currentGame() const
{
    return m_list->currentGame();
}

GameSet GameSetExplorer::selectedGames() const
{
    const GameSet checked = m_list->selectedGames();
    return checked.isEmpty() ? GameSet::singleGame(m_database, currentGame()) : checked;
}

// Steps through the filtered list, so games hidden by a filter are passed over.
int GameSetExplorer::nextPrevious(int game, int steps) const
{
    return m_list->filter().nextPrevious(game, steps);
}

void GameSetExplorer::resetFilter()
{
    {
        // With the title bar's signals blocked, putting the three menus back to entry 0 cannot
        // return as menu choices and refilter the list each time. The block ends with this scope,
        // before the list is refilled.
        const QSignalBlocker blocker(titleBar());
        for (const FontAwesomeIcon icon : {RatingIcon, ResultIcon, DateIcon})
            titleBar()->setCurrentMenuItem(icon, 0);
    }
    // The remembered choices go too, so that the next browse starts unfiltered.
    m_settings = FilterSettings();
    m_databaseSettings.remove(m_database->filename());
    setFilter(m_games);
}

// Shows the games chosen in the statistics. A leading "AND " has nothing before it to join, so
// "AND Result:1-0" is searched as "Result:1-0". The search covers the whole set, not the games
// left by the menus.
void GameSetExplorer::search(const QString &text)
{
    HeaderSearch search;
    search.setQuery(text.startsWith(QLatin1String("AND ")) ? text.mid(4) : text);
    m_settings.result = 0;
    setFilter(search.execute(m_games, WithinSet));
}

void GameSetExplorer::showFilterInformation()
{
    // The figures come from the search index.
    if (!m_database->isIndexAvailable()) {
        MessageDialog::warning(DatabaseProtection::lockMessage(DatabaseProtection::Indexing), tr("Error"));
        return;
    }
    // Made once over the whole set, whatever quick filter is on.
    if (!m_statistics) {
        m_statistics = new FilterDialog(m_games, this);
        connect(m_statistics, &FilterDialog::showGames, this, &GameSetExplorer::search);
    }
    m_statistics->exec();
}

void GameSetExplorer::handleAction(const Action &action)
{
    switch (action.key()) {
    case ActionKey::ResetFilter:
        resetFilter();
        break;
    case ActionKey::ShowFilterInformation:
        showFilterInformation();
        break;
    case ActionKey::SelectAllGames:
        m_list->selectAll();
        break;
    case ActionKey::ToggleCurrentGame:
        m_list->toggleCurrentSelected();
        break;
    default:
        Services::log()->warning(LogArea::Shortcut, QStringLiteral("GameSet explorer ignored action: %1").arg(action.text()));
        break;
    }
}

void GameSetExplorer::titlebarButtonClicked(FontAwesomeIcon icon)
{
    if (icon == InformationIcon)
        showFilterInformation();
    else if (icon == ResetIcon)
        resetFilter();
    else
        AbstractExplorer::titlebarButtonClicked(icon);
}

// Only the three filter menus reach updateFilter(); other icons return through the base class
// first.
void GameSetExplorer::titlebarMenuClicked(FontAwesomeIcon icon, int index)
{
    if (icon == ResultIcon)
        m_settings.result = index;
    else if (icon == RatingIcon)
        m_settings.rating = index;
    else if (icon == DateIcon)
        m_settings.date = index;
    else
        return AbstractExplorer::titlebarMenuClicked(icon, index);
    updateFilter();
}

void GameSetExplorer::restoreSettings()
{
    // A file not seen before yields default settings, with all three filters at 0.
    m_settings = m_databaseSettings.value(m_database->filename());
}

void GameSetExplorer::saveSettings()
{
    m_databaseSettings.insert(m_database->filename(), m_settings);
}
