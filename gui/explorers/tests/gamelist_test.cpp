// The game list, its panel and the filter statistics over real native databases: column
// widths, first sort orders, Shift and Control ranges, the menu, custom order, the panel's
// settings text, maximizing and Escape, and the figures of the statistics dialog.
#include "faketab.h"
#include "filterdialog.h"
#include "gamelist.h"
#include "gamelistexplorer.h"
#include "shelltestsupport.h"

#include <applicationenvironment.h>
#include <database.h>
#include <databaseprotection.h>
#include <filtermodel.h>
#include <messagescript.h>
#include <propertytableview.h>
#include <searchedit.h>
#include <tableview.h>
#include <tabwidget.h>
#include <titlebar.h>
#include <titlebarmenu.h>

#include <QAction>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

using namespace shelltest;

namespace {

// Writes small made-up games into a fresh database file, builds the panel over it on a fake tab,
// and checks what presses, menu actions, settings text and keys leave behind. A test calls open()
// or openCount() before anything else, because view() reaches through a panel that does not exist
// until then. Index results and database changes arrive through the event loop, so tests wait or
// process events before reading them. Game numbers start at 1 and rows at 0, so in an unsorted,
// unfiltered list row 4 is game 5. The dialog tests reuse the same fixture and put a dialog on
// sets of games from its database.
Game ratedGame(const QString &white, const QString &black, const QString &result, int whiteElo = 0,
    int blackElo = 0, const QString &date = QString())
{
    Game game = makeGame(white, black, QStringLiteral("e4 e5"));
    // Any other text, "*" included, becomes ResultUnknown, which the statistics show as
    // unfinished.
    game.setResult(result == QLatin1String("1-0")       ? WhiteWins
            : result == QLatin1String("0-1")     ? BlackWins
            : result == QLatin1String("1/2-1/2") ? Draw
                                                 : ResultUnknown);
    // Zero means unrated: the tag is left out rather than written as "0".
    if (whiteElo)
        game.setTag(QStringLiteral("WhiteElo"), QString::number(whiteElo));
    if (blackElo)
        game.setTag(QStringLiteral("BlackElo"), QString::number(blackElo));
    if (!date.isEmpty())
        game.setTag(QStringLiteral("Date"), date);
    return game;
}

class GameListPanelTest : public ShellTest
{
protected:
    // May be called more than once in a test. Each call replaces both the database and the panel,
    // so pointers taken from view() or the database before it must not be used afterwards.
    void open(const QList<Game> &games)
    {
        // The old panel goes before the database it was showing is replaced.
        list.reset();
        // The counter is raised first, so the files are games1.tqp, games2.tqp and so on, and a
        // second open() in one test gets a file of its own.
        database.reset(openDatabase(writeDatabase(path(QStringLiteral("games%1.tqp").arg(++files)), games)));
        // Both conditions are needed: the index must be available and the indexing lock released,
        // or a test could start while the database is still busy.
        ASSERT_TRUE(processEventsUntil(
            [&] { return database->isIndexAvailable() && !database->isLockedBy(DatabaseProtection::Indexing); }));
        // The panel is built from the tab alone, and the tab hands out this pointer as its
        // database, so it is set before the panel is created.
        tab.tabDatabase = database.get();
        list = std::make_unique<GameListExplorer>(&tab);
        list->resize(900, 400);
    }
    void openCount(int count)
    {
        QList<Game> games;
        for (int i = 0; i < count; ++i)
            games.append(ratedGame(QStringLiteral("W%1").arg(i), QStringLiteral("B%1").arg(i), QStringLiteral("*")));
        open(games);
    }
    // Same order as in open(): panel first, then database, and the base class's own cleanup last.
    void TearDown() override
    {
        list.reset();
        database.reset();
        ShellTest::TearDown();
    }
    GameList *view() const { return list->gameList(); }
    // Sends a real press and release to the middle of a cell. visualRect() gives viewport
    // coordinates, so the events go to the viewport and not to the view itself.
    void press(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QRect cell = view()->visualRect(view()->model()->index(row, column));
        QTest::mousePress(view()->viewport(), Qt::LeftButton, modifiers, cell.center());
        QTest::mouseRelease(view()->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    // Collects zero-based rows from top to bottom, so the result is ascending whatever order the
    // rows were checked in.
    QList<int> checkedRows() const
    {
        QList<int> rows;
        for (int row = 0; row < view()->model()->rowCount(); ++row)
            if (view()->isChecked(row))
                rows.append(row);
        return rows;
    }
    // Runs prepareMenu() first, because that call sets the texts and visibility for the current
    // selection, then lists what a user would see. The point also picks the target of a move: the
    // default one lies on the first row, hence "after game 1" in the menu test.
    QStringList visibleMenu(QPoint point = QPoint(5, 5))
    {
        view()->prepareMenu(point);
        QStringList texts;
        for (QAction *action : view()->menuActions())
            if (action->isVisible() && !action->isSeparator())
                texts.append(action->text());
        return texts;
    }

    int files = 0;
    // Members are destroyed in reverse order, so the tab is still there when the panel that was
    // given its address goes away.
    FakeTab tab {1};
    std::unique_ptr<Database> database;
    std::unique_ptr<GameListExplorer> list;
};

TEST_F(GameListPanelTest, TheNumberColumnWidensWithEachNewDigit)
{
    // Asks view() anew at each call, because openCount() replaces the panel between measurements.
    const auto firstWidth = [this] { return view()->columnWidths().value(1); };
    openCount(7);
    const int fiveNines = firstWidth();
    openCount(99);
    EXPECT_EQ(firstWidth(), fiveNines) << "up to 99 games the run stays at five nines";
    const int before = firstWidth();
    // This is the 100th game, the first with a three-digit number.
    database->appendGame(ratedGame(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("*")));
    EXPECT_TRUE(processEventsUntil([&] { return firstWidth() > before; })) << "growing to 100 games widens the column";
    const int at100 = firstWidth();
    database->appendGame(ratedGame(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("*")));
    // The wait ends as soon as either the model or the database counts 101 games, so the view may
    // not have caught up yet. The extra round of events lets a late width change happen before the
    // widths are compared.
    ASSERT_TRUE(processEventsUntil([&] { return view()->model()->rowCount() == 101 || database->size() == 101; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(firstWidth(), at100);
}

// Games marked deleted and the busy row are struck out and gray in the list, whichever list model
// shows them; the others keep the view's own font and colour.
TEST_F(GameListPanelTest, DeletedGamesAndTheBusyRowAreGray)
{
    openCount(3);
    // toggleDeleted() takes a game number, so game 2 is row 1 below, and row 0 is the untouched
    // one to compare with.
    ASSERT_TRUE(database->toggleDeleted(2, true));
    QCoreApplication::processEvents();
    const QModelIndex deleted = view()->model()->index(1, 2), kept = view()->model()->index(0, 2);
    EXPECT_TRUE(deleted.data(Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_EQ(deleted.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    // An invalid value makes the view fall back to its own font and colour.
    EXPECT_FALSE(kept.data(Qt::FontRole).isValid());
    EXPECT_FALSE(kept.data(Qt::ForegroundRole).isValid());

    // The second kind of list model, over the same database, has to gray the same deleted game.
    GameSetFilterModel *setModel = new GameSetFilterModel(database.get());
    view()->setFilterModel(setModel);
    EXPECT_EQ(setModel->index(1, 4).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));

    // Game 1 in row 0 is not deleted, so its gray can only come from the lock.
    database->lock(DatabaseProtection::Cleanup);
    QCoreApplication::processEvents();
    EXPECT_EQ(setModel->index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    database->unlock(DatabaseProtection::Cleanup);
}

TEST_F(GameListPanelTest, HeaderClicksSortWithTheColumnsFirstOrder)
{
    open({ratedGame(QStringLiteral("Bert"), QStringLiteral("x"), QStringLiteral("1-0"), 0, 0, QStringLiteral("2001.01.01")),
        ratedGame(QStringLiteral("Anna"), QStringLiteral("x"), QStringLiteral("1-0"), 0, 0, QStringLiteral("2003.01.01")),
        ratedGame(QStringLiteral("Carl"), QStringLiteral("x"), QStringLiteral("1-0"), 0, 0, QStringLiteral("2002.01.01"))});
    // Reads one column as displayed, top to bottom, to compare whole orders at once.
    const auto column = [this](int c) {
        QStringList values;
        for (int row = 0; row < view()->model()->rowCount(); ++row)
            values.append(view()->model()->index(row, c).data().toString());
        return values;
    };
    const int date = 9;
    // Sets the ascending indicator a click would leave and then calls the handler directly. Date
    // must override it on the first click, giving 2003, 2002, 2001.
    view()->horizontalHeader()->setSortIndicator(date, Qt::AscendingOrder);
    view()->sectionClicked(date);
    EXPECT_EQ(view()->sortOrder(), Qt::DescendingOrder) << "a first click on Date: newest first";
    const QStringList newest = column(date);
    // The header flips its own indicator on a second click.
    view()->horizontalHeader()->setSortIndicator(date, Qt::AscendingOrder);
    // The second click on the same column keeps the indicator's order: 2001, 2002, 2003, which
    // reversed must equal the first list.
    view()->sectionClicked(date);
    QStringList oldest = column(date);
    std::reverse(oldest.begin(), oldest.end());
    EXPECT_EQ(oldest, newest);
    // A name column starts ascending, unlike Date, so Bert, Anna, Carl become Anna, Bert, Carl.
    view()->sectionClicked(2);
    EXPECT_EQ(column(2), QStringList({QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("Carl")}));

    // The check-box header checks all, and unchecks all once all are checked.
    view()->setChecked(1, Qt::Checked);
    // One of three games is checked at this point, so the first click completes the selection to 3
    // and the second one clears it to 0.
    view()->sectionClicked(0);
    EXPECT_EQ(view()->selectedCount(), 3);
    view()->sectionClicked(0);
    EXPECT_EQ(view()->selectedCount(), 0);
    EXPECT_EQ(view()->sortColumn(), 2) << "the check-box header does not sort";
}

TEST_F(GameListPanelTest, ShiftAndControlPressesCheckRanges)
{
    openCount(10);
    // The same range pressed upwards and downwards: both must check rows 2 to 7 with both ends
    // included, six rows in all.
    const struct
    {
        int anchor;
        int pressed;
    } cases[] = {{7, 2}, {2, 7}};
    for (const auto &c : cases) {
        view()->clearSelection();
        // The Control press checks its row and makes it the anchor from which the Shift press
        // extends.
        press(c.anchor, 2, Qt::ControlModifier);
        press(c.pressed, 2, Qt::ShiftModifier);
        EXPECT_EQ(checkedRows(), QList<int>({2, 3, 4, 5, 6, 7})) << c.anchor << " to " << c.pressed;
        // The anchor moves along to the row pressed last: 2 in the first case, 7 in the second.
        EXPECT_EQ(view()->anchorRow(), c.pressed);
    }
    // Control toggles without loading; a plain press on the row loads it; the loaded row again: nothing.
    view()->clearSelection();
    // Drops whatever the earlier presses recorded, so that the counts below start at zero.
    tab.handled.clear();
    press(4, 3, Qt::ControlModifier);
    EXPECT_EQ(checkedRows(), QList<int>({4}));
    EXPECT_TRUE(tab.handled.isEmpty());
    press(4, 3);
    ASSERT_EQ(tab.handled.size(), 1);
    // Row 4 holds game 5, and the action carries the game number, not the row.
    EXPECT_EQ(tab.handled[0], Action(ActionKey::LoadGameByNumberInternal, 5));
    press(4, 3);
    EXPECT_EQ(tab.handled.size(), 1);
}

TEST_F(GameListPanelTest, TheMenuShowsWhatFitsTheSelection)
{
    open({ratedGame(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1-0")),
        ratedGame(QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("1-0")),
        ratedGame(QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("1-0")),
        ratedGame(QStringLiteral("G"), QStringLiteral("H"), QStringLiteral("1-0"))});
    // Makes game 1 current, so the entries about the current game have something to act on.
    list->selectGame(1);
    const QStringList none = visibleMenu();
    EXPECT_EQ(none.mid(0, 3), QStringList({QStringLiteral("Select all games"), QStringLiteral("Mark current game for deletion"),
                                QStringLiteral("Copy current game to clipboard")}));

    for (int row : {0, 1, 2})
        view()->setChecked(row, Qt::Checked);
    // Game 2 is now deleted while games 1 and 3 are not, so both marking and restoring make sense.
    // Each text still counts all 3 checked games, not just the ones it would change.
    ASSERT_TRUE(database->toggleDeleted(2, true));
    QStringList mixed = visibleMenu();
    EXPECT_TRUE(mixed.contains(QStringLiteral("Mark 3 games for deletion")));
    EXPECT_TRUE(mixed.contains(QStringLiteral("Restore 3 games")));
    EXPECT_TRUE(mixed.contains(QStringLiteral("Copy 3 games to clipboard")));
    EXPECT_TRUE(mixed.contains(QStringLiteral("Move 3 selected games after game 1")));
    // With 1 and 3 added to 2, the whole selection is deleted and marking disappears. Game 1 is
    // also the current game, so its own entry turns into a restore.
    ASSERT_TRUE(database->toggleDeleted(GameSet(database.get(), {1, 3}), true));
    const QStringList deleted = visibleMenu();
    EXPECT_FALSE(deleted.contains(QStringLiteral("Mark 3 games for deletion")));
    EXPECT_TRUE(deleted.contains(QStringLiteral("Restore 3 games")));
    EXPECT_TRUE(deleted.contains(QStringLiteral("Restore current game")));
}

TEST_F(GameListPanelTest, CustomOrderAndFilterToSelection)
{
    openCount(5);
    view()->setChecked(0, Qt::Checked);
    view()->setChecked(1, Qt::Checked);
    const QRect last = view()->visualRect(view()->model()->index(4, 2));
    // moveSelection() takes no argument; the row under the point given to prepareMenu() is its
    // target. Games 1 and 2 are checked and the point is on game 5, so the order becomes 3, 4, 5,
    // 1, 2.
    view()->prepareMenu(last.center());
    view()->moveSelection();
    EXPECT_FALSE(view()->isDefaultSortOrder());
    // Qt uses section -1 for no sorted column, which fits an order that follows none of them.
    EXPECT_EQ(view()->horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_EQ(view()->filter().toList(), QList<int>({3, 4, 5, 1, 2}));
    EXPECT_EQ(view()->selectedCount(), 0);

    // "Set filter to selection" keeps the current game when it was checked, else none.
    list->resetSortOrder();
    list->selectGame(2);
    view()->setChecked(1, Qt::Checked);
    view()->setChecked(3, Qt::Checked);
    // The action is found by its position, so its text is checked first; an entry added above it
    // fails here and not in some puzzling way later.
    QAction *toSelection = view()->menuActions().at(3);
    ASSERT_EQ(toSelection->text(), QStringLiteral("Set filter to selection"));
    toSelection->trigger();
    EXPECT_EQ(view()->filter().toList(), QList<int>({2, 4}));
    EXPECT_EQ(view()->currentGame(), 2);
    // The list now holds only games 2 and 4, so row 1 is game 4. The new filter drops the current
    // game 2, which leaves current game 0 and no valid index.
    view()->setChecked(1, Qt::Checked);
    toSelection->trigger();
    EXPECT_EQ(view()->currentGame(), 0);
    EXPECT_FALSE(view()->currentIndex().isValid());
}

TEST_F(GameListPanelTest, TheSettingsTextHidesColumnsAndThePanel)
{
    openCount(3);
    QWidget parent;
    list->setParent(&parent);
    parent.show();
    EXPECT_EQ(list->settingsToText(), QString()) << "nothing hidden: no keys";
    // Of the seven items only 3 and 12 survive: one is empty, x is no number, and 1, 14 and 99 are
    // outside 2 to 13.
    list->settingsFromText(QStringLiteral("hidden=true;hiddencolumns=3,,12,1,x,14,99"));
    EXPECT_FALSE(list->isVisibleTo(&parent));
    EXPECT_EQ(list->hiddenColumns(), QSet<int>({3, 12})) << "only the checklist's columns 2 to 13";
    EXPECT_TRUE(view()->isColumnHidden(3));
    EXPECT_TRUE(view()->isColumnHidden(12));
    TitleBarMenu *menu = list->titleBar()->findMenu(GameListExplorer::IconColumns);
    ASSERT_TRUE(menu);
    // Entry n stands for column n + 2, because the checklist starts at column 2: entry 1 is column
    // 3, entry 10 is column 12 and entry 0 is column 2.
    const QList<QAction *> entries = menu->actions();
    EXPECT_FALSE(entries.at(1)->isChecked());
    EXPECT_FALSE(entries.at(10)->isChecked());
    EXPECT_TRUE(entries.at(0)->isChecked());
    // The hidden columns are kept in a QSet, which has no order of its own, so the text needs a
    // fixed ascending order to compare equal. The dropped items do not come back.
    EXPECT_EQ(list->settingsToText(), QStringLiteral("hidden=true;hiddencolumns=3,12"));

    // The checklist's own toggles, then "Show all columns".
    list->titlebarMenuToggled(GameListExplorer::IconColumns, 3, false);
    // Toggling entry 3 off hides column 5, by the same offset of 2.
    EXPECT_TRUE(view()->isColumnHidden(5));
    // Entry -1 stands for all columns, and brings back those hidden by the settings text as well.
    list->titlebarMenuToggled(GameListExplorer::IconColumns, -1, true);
    EXPECT_TRUE(list->hiddenColumns().isEmpty());
    EXPECT_FALSE(view()->isColumnHidden(3));
    // The parent is a local that deletes its children at the end of the test, while the unique_ptr
    // owns the panel too. Detaching it here prevents a double delete.
    list->setParent(nullptr);
}

TEST_F(GameListPanelTest, MaximizeEscapeAndQuickSearch)
{
    openCount(3);
    QSignalSpy maximized(list.get(), &GameListExplorer::maximized);
    list->show();
    list->activateWindow();
    // Key presses depend on focus, so the test goes on only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    list->titleBar()->clickButton(GameListExplorer::IconMaximize);
    EXPECT_TRUE(list->isMaximized());
    EXPECT_TRUE(list->titleBar()->isButtonVisible(GameListExplorer::IconRestore));
    // A resize while maximized must not end that state; Escape still has to restore the panel.
    list->resize(800, 300);
    QTest::keyClick(list.get(), Qt::Key_Escape);
    EXPECT_FALSE(list->isMaximized());
    EXPECT_TRUE(list->titleBar()->isButtonVisible(GameListExplorer::IconMaximize));
    // One signal for maximizing and one for restoring, the second carrying false.
    ASSERT_EQ(maximized.count(), 2);
    EXPECT_FALSE(maximized.at(1).at(0).toBool());
    QTest::keyClick(list.get(), Qt::Key_Escape);
    EXPECT_EQ(maximized.count(), 2) << "Escape does nothing unless maximized";

    // The quick-search glyph shows the box, a second press hides it.
    list->titleBar()->clickButton(GameListExplorer::IconQuickSearch);
    EXPECT_TRUE(list->searchEdit()->isVisible());
    EXPECT_EQ(list->searchEdit()->currentText(), QString());
    list->titleBar()->clickButton(GameListExplorer::IconQuickSearch);
    EXPECT_FALSE(list->searchEdit()->isVisible());

    // Reset empties the box; Reverse leaves it and tells no one.
    list->searchEdit()->setEditText(QStringLiteral("Carl"));
    QSignalSpy changed(list.get(), &GameListExplorer::filterChanged);
    // Setting the text alone has not filtered anything: all 3 games were still in the filter, so
    // its reverse is empty.
    list->titleBar()->clickButton(GameListExplorer::IconReverse);
    EXPECT_EQ(list->searchEdit()->currentText(), QStringLiteral("Carl"));
    EXPECT_EQ(list->filter().size(), 0);
    EXPECT_EQ(changed.count(), 0);
    list->titleBar()->clickButton(GameListExplorer::IconReset);
    EXPECT_EQ(list->searchEdit()->currentText(), QString());
    // Reset brings all 3 games back and, unlike Reverse, does emit filterChanged, so the count
    // goes from 0 to 1.
    EXPECT_EQ(list->filter().size(), 3);
    EXPECT_EQ(changed.count(), 1);

    // Commands the panel does not handle are only logged.
    EXPECT_FALSE(list->handleAction(Action(ActionKey::Copy)));
    EXPECT_TRUE(list->handleAction(Action(ActionKey::SelectAllGames)));
    EXPECT_EQ(list->selectedCount(), 3);
    // The same command works as a toggle: with all 3 games selected it clears the selection.
    EXPECT_TRUE(list->handleAction(Action(ActionKey::SelectAllGames)));
    EXPECT_EQ(list->selectedCount(), 0);
}

TEST_F(GameListPanelTest, StatisticsWaitForTheIndex)
{
    openCount(2);
    // An index that does not yet cover the games, as while it is being built.
    database->indexFile()->clear();
    ASSERT_FALSE(database->isIndexAvailable());
    MessageScript script;
    // The answer is prepared before the call that raises the message.
    script.press(QMessageBox::Ok);
    list->showFilterStatistics();
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_EQ(script.requests()[0].text, QStringLiteral("Please wait until the index is processed."));
    // The message replaces the dialog, so no dialog may have been created as a child of the panel.
    EXPECT_EQ(list->findChild<FilterDialog *>(), nullptr);
}

// The statistics dialog over a filter of known results and ratings.
class FilterDialogTest : public GameListPanelTest
{
protected:
    // Shows the statistics tab, then maps each label, without its colon, to its value. Rows the
    // dialog leaves out are missing from the map, so tests use contains() for them; value() would
    // just give an empty string.
    QMap<QString, QString> figures(FilterDialog &dialog)
    {
        dialog.tabChanged(0);
        QMap<QString, QString> rows;
        QAbstractItemModel *model = dialog.statisticsView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            rows.insert(model->index(row, 0).data().toString().remove(QLatin1Char(':')), model->index(row, 1).data().toString());
        return rows;
    }
};

TEST_F(FilterDialogTest, ResultsYearsAndTheRatingClamp)
{
    QList<Game> games;
    // Ten games: 4 white wins, 2 draws, 3 black wins and 1 without a result.
    for (const char *result : {"1-0", "1-0", "1-0", "1-0", "1/2-1/2", "1/2-1/2", "0-1", "0-1", "0-1", "*"})
        games.append(ratedGame(QStringLiteral("W"), QStringLiteral("B"), QLatin1String(result), 0, 0, QStringLiteral("2005.01.01")));
    open(games);
    FilterDialog dialog(GameSet::allGames(database.get()), nullptr);
    // A plain filter keeps the form's title; a named one shows its name.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Filter statistics"));
    GameSet named = GameSet::allGames(database.get());
    named.setDescription(FilterDescription(FilterDescription::Position, QString()));
    EXPECT_EQ(FilterDialog(named, nullptr).windowTitle(), QStringLiteral("Filter: Position"));
    QMap<QString, QString> rows = figures(dialog);
    EXPECT_EQ(rows.value(QStringLiteral("Number of games")), QStringLiteral("10"));
    EXPECT_EQ(rows.value(QStringLiteral("Year")), QStringLiteral("2005"));
    // Only the 9 finished games count here, a draw as half: (4 + 2 × 0.5) / 9 = 55.56%. The shares
    // below are taken of all 10 games, so 4 wins are 40.00%.
    EXPECT_EQ(rows.value(QStringLiteral("White percentage")), QStringLiteral("55.56%"));
    EXPECT_EQ(rows.value(QStringLiteral("White wins")), QStringLiteral("4 (40.00%)"));
    EXPECT_EQ(rows.value(QStringLiteral("Draws")), QStringLiteral("2 (20.00%)"));
    EXPECT_EQ(rows.value(QStringLiteral("Black wins")), QStringLiteral("3 (30.00%)"));
    EXPECT_EQ(rows.value(QStringLiteral("Unfinished")), QStringLiteral("1 (10.00%)"));
    EXPECT_FALSE(rows.contains(QStringLiteral("White average rating"))) << "unrated games";

    // A 2700 beating a 2200 does not count; a 2200 beating a 2700 does, clamped to 400 points.
    open({ratedGame(QStringLiteral("Strong"), QStringLiteral("Weak"), QStringLiteral("1-0"), 2700, 2200, QStringLiteral("2001.01.01")),
        ratedGame(QStringLiteral("Weak"), QStringLiteral("Strong"), QStringLiteral("1-0"), 2200, 2700, QStringLiteral("2003.01.01"))});
    FilterDialog rated(GameSet::allGames(database.get()), nullptr);
    rows = figures(rated);
    // The years cover both games, although the ratings below use only the second; the label is
    // "Years" for a span and "Year" for a single one.
    EXPECT_EQ(rows.value(QStringLiteral("Years")), QStringLiteral("2001-2003"));
    // With both games counted the average would be 2450.
    EXPECT_EQ(rows.value(QStringLiteral("White average rating")), QStringLiteral("2200"));
    EXPECT_EQ(rows.value(QStringLiteral("Black average rating")), QStringLiteral("2700"));
    // White scored 100% against a clamped 2600 (+800); Black 0% against a clamped 2300 (-800).
    EXPECT_EQ(rows.value(QStringLiteral("White performance")), QStringLiteral("3400 (+1200)"));
    EXPECT_EQ(rows.value(QStringLiteral("Black performance")), QStringLiteral("1500 (-1200)"));

    // With no games there is nothing to divide by, so the year and result rows are left out and
    // only the count of 0 remains.
    FilterDialog empty(GameSet(database.get(), QList<int>()), nullptr);
    rows = figures(empty);
    EXPECT_EQ(rows.value(QStringLiteral("Number of games")), QStringLiteral("0"));
    EXPECT_FALSE(rows.contains(QStringLiteral("Years")));
    EXPECT_FALSE(rows.contains(QStringLiteral("White wins")));
}

TEST_F(FilterDialogTest, PlayerListsRunOneQueryPerFilterAndChooseExactNames)
{
    // The quotation mark in the name is there to test the escaping in the query at the end.
    open({ratedGame(QStringLiteral("O\"Neil"), QStringLiteral("B"), QStringLiteral("1-0")),
        ratedGame(QStringLiteral("O\"Neil"), QStringLiteral("C"), QStringLiteral("1-0")),
        ratedGame(QStringLiteral("Zed"), QStringLiteral("B"), QStringLiteral("1-0"))});
    FilterDialog dialog(GameSet::allGames(database.get()), nullptr);
    // Fetched once and read again after setFilter(), so the table has to keep the same model and
    // refill it.
    QAbstractItemModel *white = dialog.playerTable(White)->model();
    dialog.tabChanged(1);
    // The list is filled through the event loop. The name is checked along with the row count, so
    // a half-filled table does not end the wait.
    ASSERT_TRUE(processEventsUntil([&] { return white->rowCount() == 2 && white->index(0, 1).data().toString() == QStringLiteral("O\"Neil"); }));
    EXPECT_EQ(white->index(0, 0).data().toString(), QStringLiteral("1."));
    EXPECT_EQ(white->index(0, 2).data().toString(), QStringLiteral("2"));
    dialog.tabChanged(0);
    dialog.tabChanged(1);
    EXPECT_EQ(dialog.calculationCount(White), 1) << "shown twice, computed once";
    // Game 3 is Zed's. A new filter makes the earlier result stale, so showing the tab again has
    // to compute a second time.
    dialog.setFilter(GameSet(database.get(), {3}));
    dialog.tabChanged(1);
    EXPECT_EQ(dialog.calculationCount(White), 2);
    ASSERT_TRUE(processEventsUntil([&] { return white->rowCount() == 1 && white->index(0, 1).data().toString() == QStringLiteral("Zed"); }));

    // Return on the statistics tab chooses no one; on a player tab it chooses the current row.
    QSignalSpy games(&dialog, &FilterDialog::showGames);
    dialog.tabs()->setCurrentIndex(0);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(games.count(), 0);
    dialog.setFilter(GameSet::allGames(database.get()));
    dialog.tabChanged(1);
    ASSERT_TRUE(processEventsUntil([&] { return white->rowCount() == 2; }));
    QTest::keyClick(&dialog, Qt::Key_Return);
    ASSERT_EQ(games.count(), 1);
    // Unescaped, the query reads AND White:"O\"Neil!": the inner quotation mark gets a backslash
    // so it does not end the string early, and the exclamation mark after the name asks for
    // exactly that player.
    EXPECT_EQ(games[0][0].toString(), QStringLiteral("AND White:\"O\\\"Neil!\""));
}

TEST_F(FilterDialogTest, ArrowKeysCycleThroughTheTabs)
{
    openCount(1);
    FilterDialog dialog(GameSet::allGames(database.get()), nullptr);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Starts on the last tab, so Right has to wrap from 2 to 0 and Left back from 0 to 2.
    dialog.tabs()->setCurrentIndex(2);
    QTest::keyClick(&dialog, Qt::Key_Right);
    EXPECT_EQ(dialog.tabs()->currentIndex(), 0);
    QTest::keyClick(&dialog, Qt::Key_Left);
    EXPECT_EQ(dialog.tabs()->currentIndex(), 2);
}

} // namespace
