/*
 * Checks the panel that lists a set of games and the dialog built around it, against small
 * databases written to disk for the purpose. The fixture turns rows of ratings, results and dates
 * into games, opens the database and waits for its index before a panel is put over it. Databases
 * belong to the fixture and outlive the panels and dialogs, which are locals of the tests.
 * Expected filter sizes and sort orders follow from the few rows at the top of a test, so changing
 * a row means working them out again.
 */
#include "gamesetdialog.h"
#include "filterdialog.h"
#include "gamelist.h"
#include "gamesetexplorer.h"
#include "gamesetzereztab.h"
#include "shelltestsupport.h"

#include <applicationenvironment.h>
#include <database.h>
#include <filtermodel.h>
#include <notification.h>
#include <tableview.h>
#include <titlebar.h>
#include <titlebarmenu.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace shelltest;

namespace {

// The icons double as keys: the tests find the title bar's menus and buttons by them, so they must
// match the ones the panel uses.
const FontAwesomeIcon ResultIcon = FontAwesomeIcon(0xF2B5);
const FontAwesomeIcon RatingIcon = FontAwesomeIcon(0xF2C0);
const FontAwesomeIcon DateIcon = FontAwesomeIcon(0xF133);
const FontAwesomeIcon ResetIcon = FontAwesomeIcon(0xF021);
const FontAwesomeIcon StatisticsIcon = FontAwesomeIcon(0xF05A);

// A rating of 0 stands for a player without one.
struct Rated
{
    int white;
    int black;
    const char *result;
    const char *date;
};

// Every game has the moves e4 e5 and the players W and B, so games differ only in what the row
// gives. A zero rating writes no Elo tag at all, and a result other than 1-0 or 0-1 counts as a
// draw.
Game setRatedGame(const Rated &rated)
{
    Game game = makeGame(QStringLiteral("W"), QStringLiteral("B"), QStringLiteral("e4 e5"));
    if (rated.white)
        game.setTag(QStringLiteral("WhiteElo"), QString::number(rated.white));
    if (rated.black)
        game.setTag(QStringLiteral("BlackElo"), QString::number(rated.black));
    game.setTag(QStringLiteral("Result"), QString::fromLatin1(rated.result));
    game.setResult(QString::fromLatin1(rated.result) == "1-0" ? WhiteWins
                       : QString::fromLatin1(rated.result) == "0-1" ? BlackWins : Draw);
    game.setTag(QStringLiteral("Date"), QString::fromLatin1(rated.date));
    return game;
}

class GameSetTest : public ShellTest
{
protected:
    void TearDown() override
    {
        // The day is static and would carry over into later tests. The databases go before the
        // base fixture takes down what it set up.
        GameSetExplorer::setToday({});
        databases.clear();
        ShellTest::TearDown();
    }
    // Returns a pointer the fixture keeps owning, valid until TearDown. Opening more databases may
    // grow the vector, but that moves the unique_ptrs and not the databases, so earlier pointers
    // stay good.
    Database *open(const QString &name, const QList<Rated> &games)
    {
        QList<Game> list;
        for (const Rated &rated : games)
            list << setRatedGame(rated);
        databases.emplace_back(openDatabase(writeDatabase(path(name), list)));
        Database *database = databases.back().get();
        // The index becomes available while events are processed, so the wait has to run the event
        // loop instead of just sleeping.
        EXPECT_TRUE(processEventsUntil([database] { return database->isIndexAvailable(); }));
        return database;
    }
    // The panel has no parent widget, which leaves the returned unique_ptr as its only owner.
    std::unique_ptr<GameSetExplorer> panelOver(Database *database)
    {
        auto panel = std::make_unique<GameSetExplorer>(nullptr, database);
        panel->setGameset(GameSet::allGames(database));
        return panel;
    }

    std::vector<std::unique_ptr<Database>> databases;
};

// For either colour the threshold lies halfway between average and maximum, rounded to hundreds,
// and the lower of the two counts. In the mixed set Black's 2350 becomes 2400 and wins over
// White's 2500. The strong set is expected at 2700 although both its midpoints lie above 2800. In
// the third set, counting the 1000s would pull the average and with it the result below 2000.
TEST_F(GameSetTest, TheRatingThresholdComesFromTheSet)
{
    struct Case
    {
        QString name;
        QList<Rated> games;
        int threshold;
    };
    const QList<Case> cases = {
        // White: average 2300, maximum 2700 → 2500; Black: 2200 and 2500 → 2400.
        {"mixed.tqp", {{2700, 2500, "1-0", "2020.01.01"}, {1900, 1900, "0-1", "2020.01.01"}, {2300, 2200, "1/2-1/2", "2020.01.01"}}, 2400},
        {"strong.tqp", {{2800, 2790, "1-0", "2020.01.01"}, {2850, 2820, "1-0", "2020.01.01"}}, 2700},
        // Ratings of exactly 1000 are ignored like missing ones.
        {"thousand.tqp", {{1000, 1000, "1-0", "2020.01.01"}, {2000, 2200, "1-0", "2020.01.01"}}, 2000},
        {"unrated.tqp", {{0, 0, "1-0", "2020.01.01"}, {1000, 0, "0-1", "2020.01.01"}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        auto panel = panelOver(open(c.name, c.games));
        EXPECT_EQ(panel->ratingThreshold(), c.threshold);
        const QList<QAction *> entries = panel->titleBar()->findMenu(RatingIcon)->actions();
        ASSERT_EQ(entries.size(), 4);
        // The third entry is the one for White, and its text has to carry the number computed for
        // this set, even when that is 0.
        EXPECT_EQ(entries.at(2)->text(), QStringLiteral("White player %1+").arg(c.threshold));
    }
}

TEST_F(GameSetTest, QuickFiltersBuildOneQueryAndRememberTheirDatabase)
{
    // The fixed day makes the date range predictable: item 2 of the date menu reaches three years
    // back, to 2021.05.17. It is set before the panel is created.
    GameSetExplorer::setToday(QDate(2024, 5, 17));
    // Only the first game passes the three filters. The second is lost by White, the third dates
    // from 2019 and in the fourth White has just 1800.
    Database *database = open(QStringLiteral("club.tqp"),
        {{2500, 2400, "1-0", "2023.02.01"}, {2500, 2400, "0-1", "2023.02.01"}, {2500, 2400, "1-0", "2019.02.01"},
            {1800, 2400, "1-0", "2023.03.01"}});
    {
        auto panel = panelOver(database);
        EXPECT_EQ(panel->titleBar()->windowTitle(), "Current position in club database: all/4 games");
        EXPECT_TRUE(panel->queryText().isEmpty());

        panel->titleBar()->setCurrentMenuItem(ResultIcon, 1);
        panel->titleBar()->setCurrentMenuItem(RatingIcon, 2);
        const int threshold = panel->ratingThreshold();
        // The comparison is exact, including the blank that follows the result and rating terms;
        // the date term at the end has none.
        EXPECT_EQ(panel->queryText(), QStringLiteral("Result:1-0 WhiteElo:%1-4095 ").arg(threshold));
        panel->titleBar()->setCurrentMenuItem(DateIcon, 2);
        EXPECT_EQ(panel->queryText(),
            QStringLiteral("Result:1-0 WhiteElo:%1-4095 Date:2021.05.17-2024.05.17").arg(threshold));
        EXPECT_EQ(panel->filter().size(), 1) << "a win, White rated, within three years";
        EXPECT_EQ(panel->titleBar()->windowTitle(), "Current position in club database: 1/4 games");
    }

    // The next panel of the same database starts with those choices applied; another does not.
    auto again = panelOver(database);
    EXPECT_EQ(again->settings().result, 1);
    EXPECT_EQ(again->settings().date, 2);
    EXPECT_EQ(again->filter().size(), 1);
    EXPECT_EQ(again->titleBar()->currentMenuIndex(ResultIcon), 1);
    Database *other = open(QStringLiteral("other.tqp"), {{2500, 2400, "0-1", "2023.02.01"}});
    EXPECT_EQ(panelOver(other)->settings().result, 0);

    // Reset shows the whole set and forgets the choices for the next browse.
    again->titleBar()->clickButton(ResetIcon);
    EXPECT_EQ(again->filter().size(), 4);
    EXPECT_EQ(again->titleBar()->currentMenuIndex(ResultIcon), 0);
    // The panel is destroyed first, so the next one can only start from what is remembered for the
    // database.
    again.reset();
    EXPECT_EQ(panelOver(database)->settings().result, 0);
}

TEST_F(GameSetTest, TheDialogInsertsAtMostTenGamesAndLoadsTheCurrentOne)
{
    QList<Rated> games;
    for (int i = 0; i < 12; ++i)
        games << Rated {2500, 2400, "1-0", "2023.02.01"};
    Database *database = open(QStringLiteral("many.tqp"), games);
    GameSetDialog dialog(GameSet::allGames(database));
    dialog.addLoadButton(QStringLiteral("Load"));
    QList<qint64> pasted;
    QObject::connect(&dialog, &GameSetDialog::pasteGames, [&](const GameSet &set) { pasted << set.size(); });
    QSignalSpy loaded(&dialog, &GameSetDialog::loadGame);
    dialog.show();

    // Eleven ticked rows are one more than allowed, so the first paste must send nothing and
    // explain itself in a notification. Unticking row 0 leaves exactly 10, which is accepted.
    for (int row = 0; row < 11; ++row)
        dialog.panel()->model()->setData(dialog.panel()->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    dialog.paste();
    EXPECT_TRUE(pasted.isEmpty());
    const QList<Notification *> notes = dialog.findChildren<Notification *>();
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_EQ(notes.last()->label()->text(), "You can insert at most 10 games");

    dialog.panel()->model()->setData(dialog.panel()->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    dialog.paste();
    EXPECT_EQ(pasted, QList<qint64> {10});

    dialog.handleAction(Action(ActionKey::LoadGameByNumberInternal, 3)); // as a click in the list asks
    // Ten games are still ticked here, yet the button loads the current game, number 3, and closes
    // the dialog as accepted.
    for (QAbstractButton *button : dialog.buttons()->buttons())
        if (button->text() == "Load")
            button->click();
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toInt(), 3);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The browse dialog holds a whole game-set tab: the chosen game on a board with its notation,
// the list beside it, and the list's commands (statistics, reset, select, toggle) from the tab.
TEST_F(GameSetTest, TheDialogIsAGameSetTabWithTheListsCommands)
{
    Database *database = open(QStringLiteral("browse.tqp"),
        {{2500, 2400, "1-0", "2023.02.01"}, {2300, 2200, "0-1", "2022.02.01"}, {2200, 2100, "1-0", "2021.02.01"}});
    GameSetDialog dialog(GameSet(database, {1, 2, 3}));
    ASSERT_NE(dialog.tab(), nullptr);
    EXPECT_EQ(dialog.panel(), dialog.tab()->panel());
    EXPECT_EQ(dialog.tab()->gameId(), 1u);
    EXPECT_EQ(dialog.tab()->game().plyCount(), 2);
    // A click in the list asks for the game by number, as this does.
    dialog.handleAction(Action(ActionKey::LoadGameByNumberInternal, 2));
    EXPECT_EQ(dialog.currentGame(), 2) << "the chosen game shows";
    EXPECT_EQ(dialog.panel()->currentGame(), 2) << "and is the list's current game";
    dialog.handleAction(Action(ActionKey::FlipBoard, 1));
    EXPECT_TRUE(dialog.tab()->isFlipped());

    dialog.handleAction(Action(ActionKey::SelectAllGames));
    EXPECT_EQ(dialog.selectedGames().size(), 3);
    // The current game is number 2, ticked by the command before, so toggling unticks it and two
    // remain.
    dialog.handleAction(Action(ActionKey::ToggleCurrentGame));
    EXPECT_EQ(dialog.selectedGames().size(), 2);
    // Item 1 of the result menu keeps the games White won, here numbers 1 and 3.
    dialog.panel()->titlebarMenuClicked(ResultIcon, 1);
    EXPECT_EQ(dialog.panel()->filter().size(), 2);
    dialog.handleAction(Action(ActionKey::ResetFilter));
    EXPECT_EQ(dialog.panel()->filter().size(), 3);

    // The statistics of the whole set, from the action and from the glyph; one dialog.
    QStringList shown;
    QTimer answer;
    answer.setInterval(10);
    // The statistics open as a modal dialog and hold up the call that shows them. The repeating
    // timer keeps firing meanwhile, notes the title and closes the dialog, once for the action and
    // once for the button.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *statistics = qobject_cast<FilterDialog *>(QApplication::activeModalWidget())) {
            shown << statistics->windowTitle();
            statistics->close();
        }
    });
    answer.start();
    dialog.handleAction(Action(ActionKey::ShowFilterInformation));
    dialog.panel()->titleBar()->clickButton(StatisticsIcon);
    answer.stop();
    ASSERT_EQ(shown.size(), 2);
    ASSERT_NE(dialog.panel()->statistics(), nullptr);
    // Two openings but a single child show that the dialog is reused.
    EXPECT_EQ(dialog.panel()->findChildren<FilterDialog *>().size(), 1);

    // A player chosen there narrows the list to that player's games within the set.
    emit dialog.panel()->statistics()->showGames(FilterDialog::playerSearch(White, QStringLiteral("W")));
    EXPECT_EQ(dialog.panel()->filter().size(), 3);
    // A search without a match has to empty the list instead of falling back to the whole set.
    emit dialog.panel()->statistics()->showGames(FilterDialog::playerSearch(White, QStringLiteral("Nobody")));
    EXPECT_EQ(dialog.panel()->filter().size(), 0);
}

// The panel's list is the game list of a database tab: its clicks tick or load, its headers
// sort with their own first order or tick every game, its columns are sized and give way alike.
TEST_F(GameSetTest, ThePanelsListTicksSortsAndLoadsLikeTheGameList)
{
    Database *database = open(QStringLiteral("list.tqp"),
        {{2500, 2400, "1-0", "2019.01.01"}, {2300, 2200, "0-1", "2023.01.01"}, {2200, 2600, "1-0", "2021.01.01"},
            {2400, 2100, "1/2-1/2", "2020.01.01"}});
    GameSetDialog dialog(GameSet::allGames(database));
    dialog.resize(1200, 700);
    dialog.show();
    TableView *list = dialog.panel()->view();
    // Captures the variable list by reference on purpose: it is pointed at another view further
    // down, and the same lambda then reads that one.
    const auto checkedRows = [&list] {
        QList<int> rows;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (list->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                rows << row;
        return rows;
    };
    struct Click
    {
        const char *what;
        int row;
        int column;
        Qt::KeyboardModifiers modifiers;
        int shownGame;
        QList<int> checked;
    };
    // The rows build on each other, as ticks and the shown game carry over. Row indexes start at 0
    // and game numbers at 1, so the plain click on row 3 shows game 4. Shift then ticks from row
    // 1, the last one ticked, through row 3, giving 1, 2 and 3.
    const QList<Click> clicks = {
        {"Control ticks the row and loads nothing", 2, 2, Qt::ControlModifier, 1, {2}},
        {"the check-box column ticks too", 1, 0, Qt::NoModifier, 1, {1, 2}},
        {"a plain click loads the game", 3, 2, Qt::NoModifier, 4, {1, 2}},
        {"Shift ticks from the last ticked row", 3, 4, Qt::ShiftModifier, 4, {1, 2, 3}},
        {"Control again unticks", 2, 2, Qt::ControlModifier, 4, {1, 3}},
    };
    for (const Click &click : clicks) {
        SCOPED_TRACE(click.what);
        // The cell needs a place on the screen to be clicked, which is why the dialog was resized
        // and shown first.
        const QRect cell = list->visualRect(list->model()->index(click.row, click.column));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, click.modifiers, cell.center());
        EXPECT_EQ(dialog.currentGame(), click.shownGame);
        EXPECT_EQ(checkedRows(), click.checked);
    }

    auto panel = panelOver(database);
    // Wide enough that no column has to give way, so the header sections clicked below are there
    // to hit.
    panel->resize(3000, 400);
    panel->show();
    list = panel->view();
    QHeaderView *header = list->horizontalHeader();
    const auto clickHeader = [header](int column) {
        // The middle of a section keeps clear of its edges, where a press would start resizing the
        // column.
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    };
    const auto shownGames = [list] {
        QList<int> games;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            games << list->model()->index(row, 1).data().toInt();
        return games;
    };
    struct Sort
    {
        const char *what;
        int column;
        QList<int> games;
    };
    // The dates are 2019, 2023, 2021 and 2020 for games 1 to 4, so newest first reads 2, 3, 4, 1.
    // Column 5 holds Black's rating: 2600, 2400, 2200, 2100 gives 3, 1, 2, 4.
    const QList<Sort> sorts = {
        {"the date first shows the newest", 9, {2, 3, 4, 1}},
        {"a second click reverses", 9, {1, 4, 3, 2}},
        {"a rating first shows the highest", 5, {3, 1, 2, 4}},
        {"the number first shows the lowest", 1, {1, 2, 3, 4}},
    };
    for (const Sort &sort : sorts) {
        SCOPED_TRACE(sort.what);
        clickHeader(sort.column);
        EXPECT_EQ(shownGames(), sort.games);
    }
    clickHeader(0);
    EXPECT_EQ(checkedRows(), (QList<int> {0, 1, 2, 3})) << "the check-box header ticks every game";
    EXPECT_EQ(shownGames(), (QList<int> {1, 2, 3, 4})) << "and sorts nothing";
    clickHeader(0);
    EXPECT_TRUE(checkedRows().isEmpty());

    GameList reference(database, nullptr);
    EXPECT_EQ(list->columnWidths(), reference.columnWidths());
    QList<int> givingWay;
    for (int step = 0; step < 14; ++step) {
        // Asking for one pixel less than the visible columns take forces the next one to give way.
        // Fourteen steps are more than the eight columns expected to go, so the list also shows
        // that the rest stay.
        list->showLessColumns(list->visibleColumnsWidth() - 1);
        for (int column = 0; column < 14; ++column)
            if (header->isSectionHidden(column) && !givingWay.contains(column))
                givingWay << column;
    }
    EXPECT_EQ(givingWay, (QList<int> {12, 11, 8, 6, 7, 9, 5, 3}));
}

} // namespace
