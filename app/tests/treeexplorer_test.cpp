/*
 * Tests the opening tree panel against small databases written for each test. A board move in the
 * own tab or a change of source leads to a search on the panel's tree, which works in another
 * thread, and the outcome comes back to the table model through the event loop. The tests
 * therefore wait on model and tree together before comparing rows. RecordingTab shows which
 * actions the panel sends to which tab, and the fixture owns the tabs and registers the opened
 * ones in the shared list of open databases. Several tests hold one side up on purpose to fix the
 * order of events.
 */
#include "databasezereztab.h"
#include "gamesetdialog.h"
#include "gamesetexplorer.h"
#include "gamelistexplorer.h"
#include "shelltestsupport.h"
#include "treeexplorer.h"

#include <appenvironment.h>
#include <applicationenvironment.h>
#include <database.h>
#include <databaselist.h>
#include <gameboardview.h>
#include <movedatatablemodel.h>
#include <openingtree.h>
#include <progressmanager.h>
#include <progressoperation.h>
#include <shortcutmap.h>
#include <tableview.h>
#include <titlebar.h>
#include <titlebarmenu.h>
#include <tooldock.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace shelltest;

namespace {

// The title bar finds its buttons and menus by icon, so these values have to be the ones the panel
// uses.
const FontAwesomeIcon ToggleIcon = FontAwesomeIcon(0xF1C0);
const FontAwesomeIcon MenuIcon = FontAwesomeIcon(0xF0C9);
const FontAwesomeIcon SetFilterIcon = FontAwesomeIcon(0xF0B0);
const FontAwesomeIcon BrowseIcon = FontAwesomeIcon(0xF07C);

// A database tab that keeps the actions handed to it.
class RecordingTab : public DatabaseZerezTab
{
public:
    using DatabaseZerezTab::DatabaseZerezTab;
    // Noted before the base class acts, so the list keeps the order of arrival even if handling
    // one action leads to another.
    void handleAction(const Action &action) override
    {
        handled << action;
        DatabaseZerezTab::handleAction(action);
    }
    QList<Action> handled;
};

// The expected numbers below are counted from these five games: four open with 1.e4 and one with
// 1.d4. After 1.e4 there are three replies, e5 twice, c5 and c6 once each; after 1.e4 e5 come Nf3
// and Bc4, once each.
QList<Game> clubGames()
{
    return {makeGame(QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("e4 e5 Nf3 Nc6")),
        makeGame(QStringLiteral("Carl"), QStringLiteral("Dora"), QStringLiteral("e4 c5 Nf3 d6")),
        makeGame(QStringLiteral("Emil"), QStringLiteral("Fay"), QStringLiteral("e4 e5 Bc4")),
        makeGame(QStringLiteral("Gus"), QStringLiteral("Hal"), QStringLiteral("d4 d5 c4")),
        makeGame(QStringLiteral("Ida"), QStringLiteral("Jo"), QStringLiteral("e4 c6"))};
}

class TreeExplorerTest : public ShellTest
{
protected:
    // The panels are local to the test bodies and are gone before this runs, so here only the tabs
    // remain.
    void TearDown() override
    {
        // Panels first, then the tabs in reverse order of opening.
        while (!tabs.isEmpty())
            delete tabs.takeLast();
        ShellTest::TearDown();
    }

    // An existing file of that name is opened as it is and the games passed in are ignored, which
    // is how a test reopens a database. The tab is announced in the shared list only when its
    // index is ready, so a panel that reacts to it can search at once.
    RecordingTab *openTab(const QString &name, const QList<Game> &games = clubGames())
    {
        const QString file = QFile::exists(path(name)) ? path(name) : writeDatabase(path(name), games);
        auto *tab = new RecordingTab(openDatabase(file));
        EXPECT_TRUE(processEventsUntil([tab] { return tab->database()->isIndexAvailable(); }));
        tabs << tab;
        ZerezTab::openDatabases()->add(tab);
        return tab;
    }
    void closeTab(RecordingTab *tab)
    {
        // Taken off the list first, or TearDown would delete the tab a second time.
        tabs.removeOne(tab);
        delete tab;
    }
    static bool waitForRows(TreeExplorer &panel)
    {
        // Both conditions are needed: the tree can be idle before its outcome has reached the
        // model. A message row does not count as moves, so tests that expect one poll for its text
        // instead.
        return processEventsUntil([&] { return panel.model()->hasMoves() && !panel.tree()->isBusy(); });
    }
    static QStringList rows(TreeExplorer &panel)
    {
        QStringList list;
        for (int row = 0; row < panel.model()->rowCount(); ++row)
            list << panel.model()->index(row, 0).data().toString() + QLatin1Char(' ')
                    + panel.model()->index(row, 1).data().toString();
        return list;
    }
    static QString title(TreeExplorer &panel) { return panel.titleBar()->windowTitle(); }
    static QString savedDatabase(TreeExplorer &panel)
    {
        return TextConfiguration(panel.settingsToText()).value("database").toString();
    }
    static void play(ZerezTab *tab, const QString &san)
    {
        // Works on a copy of the position and puts the result on the board view, whose change the
        // panel follows.
        Board board = tab->position();
        board.doMove(board.parseMove(san));
        tab->boardView()->setBoard(board);
    }
    // Chooses an entry of the source menu as the user does: the menu is refilled as it opens.
    static void choose(TreeExplorer &panel, const QString &text, int occurrence = 0)
    {
        // Without this signal the entries would be those of the last opening, or none.
        emit panel.titleBar()->menuToShow(MenuIcon);
        const QList<QAction *> entries = panel.titleBar()->findMenu(MenuIcon)->actions();
        // Entries with equal text are told apart by counting down: occurrence 0 takes the first
        // match and 1 the second. The count falls only on a match, because the comparison of the
        // texts comes first.
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i]->text() == text && occurrence-- == 0) {
                panel.titleBar()->setCurrentMenuItem(MenuIcon, i);
                return;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }

    QList<RecordingTab *> tabs;
};

} // namespace

namespace {

// Takes the results column in as well and sorts the rows, so that a comparison does not depend on
// the order shown in the table.
QStringList modelRows(TreeExplorer &panel)
{
    QStringList list;
    for (int row = 0; row < panel.model()->rowCount(); ++row)
        list << QStringLiteral("%1 %2 %3")
                    .arg(panel.model()->index(row, 0).data().toString(),
                        panel.model()->index(row, 1).data().toString(), panel.model()->index(row, 2).data().toString());
    list.sort();
    return list;
}

TEST_F(TreeExplorerTest, RowsFollowTheBoardWithOneSearchForRapidMoves)
{
    RecordingTab *tab = openTab(QStringLiteral("club.tqp"));
    TreeExplorer panel(tab);
    EXPECT_EQ(panel.tree()->thread()->objectName(), "TQPPro TreeExplorer");
    EXPECT_TRUE(panel.tableView()->isColumnHidden(MoveTableExplorer::PlaySection));
    EXPECT_EQ(title(panel), "Tree: all games");
    ASSERT_TRUE(waitForRows(panel)) << "a new panel searches at once";
    EXPECT_EQ(rows(panel), (QStringList {"1.e4 4", "1.d4 1"}));

    // Attached after the first search is done, so the count covers only the searches caused by the
    // moves below.
    QSignalSpy searches(&panel, &TreeExplorer::startTreeSearch);
    int staleShown = 0;
    // Checks at every reset, not just at the end, since rows of an outdated position might appear
    // for a moment and be replaced before a final look.
    QObject::connect(panel.model(), &QAbstractItemModel::modelReset, &panel, [&] {
        if (panel.model()->hasMoves() && panel.position().toFen() != tab->position().toFen())
            ++staleShown;
    });
    // The moves follow each other after 30 ms, faster than the panel starts a search. The table
    // empties at once, and only the last position is searched: after 1.e4 e5 2.Nf3 one game goes
    // on, with Nc6.
    play(tab, QStringLiteral("e4"));
    QTest::qWait(30);
    play(tab, QStringLiteral("e5"));
    QTest::qWait(30);
    play(tab, QStringLiteral("Nf3"));
    EXPECT_EQ(panel.model()->rowCount(), 0);
    ASSERT_TRUE(waitForRows(panel));
    EXPECT_EQ(searches.count(), 1);
    EXPECT_EQ(rows(panel), (QStringList {"2...Nc6 1"}));
    EXPECT_EQ(staleShown, 0);

    // The rows of 1.e4 are those of a direct search over the same games.
    tab->boardView()->setBoard(Board(QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1")));
    // Waits for the second search to start before waiting for rows, so that the rows of the
    // previous position are not taken for the new ones.
    ASSERT_TRUE(processEventsUntil([&] { return searches.count() == 2; }));
    ASSERT_TRUE(waitForRows(panel));
    // The reference is a tree of its own, run directly in the test's thread over all games of the
    // same database. Its three rows are formatted like the table's cells and sorted the same way.
    OpeningTree direct(GameSet::allGames(tab->database()));
    direct.setPosition(direct.prepareNewSearch(), tab->position());
    EXPECT_EQ(direct.moves().size(), 3);
    QStringList expected;
    for (const MoveData &row : direct.moves())
        expected << QStringLiteral("%1 %2 %3")
                        .arg(row.moveText(), QStringLiteral("%L1").arg(row.games()), row.results());
    expected.sort();
    EXPECT_EQ(modelRows(panel), expected);
}

TEST_F(TreeExplorerTest, AnOutcomeArrivingAfterTheBoardMovedOnIsNotShown)
{
    RecordingTab *tab = openTab(QStringLiteral("club.tqp"));
    TreeExplorer panel(tab);
    ASSERT_TRUE(waitForRows(panel));

    // The search of 1.e4 finishes while the GUI thread is held up: its outcome is still queued
    // when the user plays 1...e5, and the table stays empty until the search of 1...e5.
    QSignalSpy searches(&panel, &TreeExplorer::startTreeSearch);
    play(tab, QStringLiteral("e4"));
    ASSERT_TRUE(processEventsUntil([&] { return searches.count() == 1; }));
    // Sleeps instead of processing events. The worker can finish meanwhile, but its outcome stays
    // queued for this thread, which is the situation the test needs.
    while (panel.tree()->isBusy())
        QThread::msleep(1);
    play(tab, QStringLiteral("e5"));
    // Delivers the queued outcome of 1.e4 now that the board shows 1...e5; the panel must discard
    // it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel.model()->hasMoves());
    ASSERT_TRUE(waitForRows(panel));
    EXPECT_EQ(rows(panel), (QStringList {"2.Nf3 1", "2.Bc4 1"}));
}

TEST_F(TreeExplorerTest, AGamesCellLoadsItsGameInTheSourceTab)
{
    RecordingTab *own = openTab(QStringLiteral("club.tqp"));
    RecordingTab *other = openTab(QStringLiteral("other.tqp"),
        {makeGame(QStringLiteral("Kim"), QStringLiteral("Lou"), QStringLiteral("c4 e5"))});
    TreeExplorer panel(own);
    ASSERT_TRUE(waitForRows(panel));
    choose(panel, QStringLiteral("other"));
    EXPECT_EQ(title(panel), "Tree of other: all games");
    // Compares the rows themselves, because the old rows of the own database would already satisfy
    // waitForRows.
    ASSERT_TRUE(processEventsUntil([&] { return rows(panel) == QStringList {"1.c4 1"}; }));

    QSignalSpy activated(other, &ZerezTab::activate);
    const int before = int(own->handled.size());
    // The row stands for 1.c4, played in the single game of the other database. So that tab is
    // activated and asked for game 1 at the position after c4, while the own tab receives nothing.
    panel.rowClicked(panel.model()->index(0, MoveTableExplorer::GamesSection));
    ASSERT_EQ(activated.count(), 1);
    ASSERT_FALSE(other->handled.isEmpty());
    const Action load = other->handled.last();
    EXPECT_EQ(load.key(), ActionKey::LoadGameByNumberInternal);
    EXPECT_EQ(load.value(), 1);
    const Board start = own->position();
    EXPECT_EQ(load.data(), start.after(start.parseMove(QStringLiteral("c4"))).toFen());
    EXPECT_EQ(own->handled.size(), before);

    // A message row has no game; a click on a move plays it in the own tab instead.
    play(own, QStringLiteral("h4"));
    // Neither database has a game with 1.h4, so the table holds a message in its first row. The
    // click below has to leave both the action list and the activation count as they were.
    ASSERT_TRUE(processEventsUntil([&] { return panel.model()->index(0, 0).data().toString() == "[No games found]" && !panel.tree()->isBusy(); }));
    const qsizetype loads = other->handled.size();
    panel.rowClicked(panel.model()->index(0, MoveTableExplorer::GamesSection));
    EXPECT_EQ(other->handled.size(), loads);
    EXPECT_EQ(activated.count(), 1);
}

} // namespace

namespace {

// Takes one panel through the life of a source that comes and goes: named in the layout while
// closed, opened, closed again and finally dropped by the toggle. The pending name is what
// connects these steps, and the saved settings must keep naming the file until the toggle.
TEST_F(TreeExplorerTest, AClosedSourceIsPendingUntilItOpensAgain)
{
    RecordingTab *own = openTab(QStringLiteral("club.tqp"));
    // The folder name holds a semicolon and an equals sign on purpose, to test that the settings
    // text gives such a path back unchanged.
    const QString otherFile = writeDatabase(path(QStringLiteral("b;x=1/other.tqp")),
        {makeGame(QStringLiteral("Kim"), QStringLiteral("Lou"), QStringLiteral("c4 e5"))});

    // A layout naming the other database while it is closed: the own database meanwhile.
    TextConfiguration settings;
    settings.setValue(QStringLiteral("database"), otherFile);
    TreeExplorer panel(own, settings.toString());
    EXPECT_TRUE(panel.isLocalDatabase());
    EXPECT_EQ(panel.pending(), otherFile);
    EXPECT_EQ(savedDatabase(panel), otherFile) << "a file name holding ; and = survives";
    ASSERT_TRUE(waitForRows(panel));

    // Nothing is chosen in the panel: the opening alone makes it switch to the database it was
    // waiting for.
    RecordingTab *other = openTab(QStringLiteral("b;x=1/other.tqp"));
    EXPECT_EQ(panel.tree()->database(), other->database());
    EXPECT_TRUE(panel.pending().isEmpty());
    EXPECT_EQ(savedDatabase(panel), otherFile);
    EXPECT_FALSE(panel.titleBar()->findButton(SetFilterIcon)) << "only the own database sets the filter";
    ASSERT_TRUE(processEventsUntil([&] { return rows(panel) == QStringList {"1.c4 1"}; }));

    // Closing its tab: back to the own database, the file pending again.
    closeTab(other);
    EXPECT_TRUE(panel.isLocalDatabase());
    EXPECT_EQ(title(panel), "Tree: all games");
    EXPECT_EQ(panel.pending(), otherFile);
    EXPECT_TRUE(panel.titleBar()->findButton(SetFilterIcon));
    ASSERT_TRUE(processEventsUntil([&] { return rows(panel) == QStringList {"1.e4 4", "1.d4 1"}; }));

    // The toggle drops the pending name: a later opening changes nothing.
    panel.titleBar()->clickButton(ToggleIcon);
    EXPECT_TRUE(panel.pending().isEmpty());
    EXPECT_TRUE(savedDatabase(panel).isEmpty());
    EXPECT_TRUE(panel.isFilterMode());
    EXPECT_TRUE(title(panel).startsWith("Tree: ")) << title(panel).toStdString();
    // The file is still on disk, so this opens the same database again; with the pending name gone
    // the panel stays with its own.
    openTab(QStringLiteral("b;x=1/other.tqp"));
    EXPECT_TRUE(panel.isLocalDatabase());
}

TEST_F(TreeExplorerTest, ClosingAnEarlierSourceLeavesTheCurrentOne)
{
    RecordingTab *own = openTab(QStringLiteral("club.tqp"));
    RecordingTab *b = openTab(QStringLiteral("b/b.tqp"));
    RecordingTab *c = openTab(QStringLiteral("c/c.tqp"));
    TreeExplorer panel(own);
    choose(panel, QStringLiteral("b"));
    EXPECT_EQ(panel.tree()->database(), b->database());
    choose(panel, QStringLiteral("c"));
    EXPECT_EQ(panel.tree()->database(), c->database());
    // The panel has used b before. Its closing must no longer concern the panel, neither by a fall
    // back to the own database nor by a pending name.
    closeTab(b);
    // Carries out deletions that were only scheduled, so that late effects of the closing show
    // before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel.tree()->database(), c->database());
    EXPECT_TRUE(panel.pending().isEmpty());
}

TEST_F(TreeExplorerTest, DatabasesOfTheSameNameAreToldApartByTheirPlace)
{
    RecordingTab *own = openTab(QStringLiteral("club.tqp"));
    RecordingTab *first = openTab(QStringLiteral("one/games.tqp"));
    RecordingTab *second = openTab(QStringLiteral("two/games.tqp"),
        {makeGame(QStringLiteral("Kim"), QStringLiteral("Lou"), QStringLiteral("c4 e5"))});
    TreeExplorer panel(own);
    emit panel.titleBar()->menuToShow(MenuIcon);
    QStringList names;
    for (QAction *action : panel.titleBar()->findMenu(MenuIcon)->actions())
        names << action->text();
    ASSERT_EQ(names.count("games"), 2);
    const int secondPlace = int(names.lastIndexOf("games"));
    // The menu follows the order of the open databases, which the test looks up instead of
    // assuming that the later opened one comes last.
    const bool secondListedLast = ZerezTab::openDatabases()->databases().indexOf(second->database())
        > ZerezTab::openDatabases()->databases().indexOf(first->database());
    panel.titleBar()->setCurrentMenuItem(MenuIcon, secondPlace);
    EXPECT_EQ(panel.tree()->database(), secondListedLast ? second->database() : first->database());
    panel.titleBar()->setCurrentMenuItem(MenuIcon, int(names.indexOf("games")));
    EXPECT_EQ(panel.tree()->database(), secondListedLast ? first->database() : second->database());

    // An entry whose database closed since the menu was built means the own database.
    emit panel.titleBar()->menuToShow(MenuIcon);
    closeTab(first);
    closeTab(second);
    // The entry is chosen by its old place, without opening the menu again, so the panel meets an
    // entry whose database no longer exists.
    panel.titleBar()->setCurrentMenuItem(MenuIcon, secondPlace);
    EXPECT_TRUE(panel.isLocalDatabase());
}

TEST_F(TreeExplorerTest, SetFilterIsInertWhileBusy)
{
    RecordingTab *own = openTab(QStringLiteral("club.tqp"));
    TreeExplorer panel(own);
    ASSERT_TRUE(waitForRows(panel));
    QList<qint64> filters;
    QObject::connect(&panel, &AbstractExplorer::filterSelected, [&](const GameSet &games) { filters << games.size(); });

    panel.tree()->prepareNewSearch(); // a search asked for and not finished
    panel.titleBar()->clickButton(SetFilterIcon);
    EXPECT_TRUE(filters.isEmpty());

    panel.startSearch();
    ASSERT_TRUE(waitForRows(panel));
    panel.titleBar()->clickButton(SetFilterIcon);
    // All five games pass through the starting position. The list holds one entry, which also
    // confirms that the click during the search sent nothing.
    EXPECT_EQ(filters, QList<qint64> {5});
}

TEST_F(TreeExplorerTest, MessagesForAMissingIndexALockAndNoGames)
{
    RecordingTab *own = openTab(QStringLiteral("club.tqp"));
    TreeExplorer panel(own);
    ASSERT_TRUE(waitForRows(panel));

    own->database()->lock(DatabaseProtection::Reordering);
    panel.startSearch();
    // Read without running the event loop: the message must be there as soon as startSearch
    // returns. The lock is lifted afterwards, or the following search would be refused as well.
    EXPECT_EQ(panel.model()->index(0, 0).data().toString(), "[The database is busy]");
    own->database()->unlock(DatabaseProtection::Reordering);

    // Browsing a position without games only notifies.
    play(own, QStringLiteral("h4"));
    ASSERT_TRUE(processEventsUntil([&] { return panel.model()->index(0, 0).data().toString() == "[No games found]" && !panel.tree()->isBusy(); }));
    const qsizetype before = own->handled.size();
    // A dialog that should not open is closed again, so that the test fails instead of waiting.
    QTimer::singleShot(3000, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    panel.titleBar()->clickButton(BrowseIcon);
    // Exactly one more action may arrive, the notice itself; an opened dialog or a load request
    // would show in the checks here.
    ASSERT_EQ(own->handled.size(), before + 1);
    EXPECT_EQ(own->handled.last().key(), ActionKey::Notify);
    EXPECT_EQ(own->handled.last().data(), "No games to browse.");
}

TEST_F(TreeExplorerTest, TheIndexIsAwaited)
{
    const QString file = writeDatabase(path(QStringLiteral("fresh.tqp")), clubGames());
    {
        // The first opening builds the index, which is then deleted, and the scope closes the
        // database. The next opening thus finds no index and has to rebuild it.
        std::unique_ptr<Database> database(openDatabase(file));
        ASSERT_TRUE(processEventsUntil([&] { return database->isIndexAvailable(); }));
        ASSERT_TRUE(QFile::remove(database->indexFilename()));
    }
    // The rebuilding waits on its thread, before its first game, until the panel is there.
    QSemaphore gate;
    // The direct connection runs the function in the thread that sends the signal, so the
    // semaphore holds up the indexing and not the test. The limit of 20 seconds keeps it from
    // blocking forever. The gate is a local captured by reference, hence the disconnect before the
    // test ends.
    const auto hold = QObject::connect(ProgressOperation::manager(), &ProgressManager::started,
        ProgressOperation::manager(), [&gate](int, const QString &description, bool) {
            if (description.startsWith(QStringLiteral("Indexing")))
                gate.tryAcquire(1, 20000);
        },
        Qt::DirectConnection);
    // Made by hand because openTab waits for the index, which cannot be finished while the gate is
    // closed.
    auto *tab = new RecordingTab(openDatabase(file));
    tabs << tab;
    // This and the message are recorded while the indexing is held, but asserted only after the
    // release: a failed assertion leaves the test at once and would otherwise leave the worker
    // waiting.
    const bool waiting = !tab->database()->isIndexAvailable();
    TreeExplorer panel(tab);
    const QString message = panel.model()->index(0, 0).data().toString();
    QObject::disconnect(hold);
    gate.release(1000);
    ASSERT_TRUE(waiting) << "the index is rebuilt in the background";
    EXPECT_EQ(message, "[Search index not ready]");
    ASSERT_TRUE(waitForRows(panel));
    EXPECT_EQ(rows(panel), (QStringList {"1.e4 4", "1.d4 1"}));
}

} // namespace

namespace {

TEST_F(TreeExplorerTest, BrowsingLoadsTheChosenGameAtTheTreePosition)
{
    RecordingTab *own = openTab(QStringLiteral("club.tqp"));
    TreeExplorer panel(own);
    play(own, QStringLiteral("e4"));
    // The row count separates the position from the one before: the start has two rows and the
    // position after 1.e4 has three.
    ASSERT_TRUE(processEventsUntil([&] { return panel.model()->rowCount() == 3 && !panel.tree()->isBusy(); }));
    const QString searched = panel.position().toFen();

    // Answers the dialog once it shows; any other outcome closes it so the test cannot hang.
    QString loadText;
    int shownGames = 0;
    // The click on the browse button opens a modal dialog and returns only when that is closed.
    // The timer keeps running in the dialog's event loop and can operate it from there, so it must
    // be started before the click.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<GameSetDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped as soon as the dialog is found, so that a later tick does not answer it twice.
        answer.stop();
        shownGames = int(dialog->panel()->filter().size());
        dialog->handleAction(Action(ActionKey::LoadGameByNumberInternal, 3)); // as a click in its list asks
        for (QAbstractButton *button : dialog->buttons()->buttons())
            if (button->text() == "Load") {
                loadText = button->text();
                button->click();
            }
        // Reached with the dialog still open if there was no load button or it did not close the
        // dialog; the checks after the click then fail instead of the test hanging.
        if (dialog->isVisible())
            dialog->reject();
    });
    answer.start();
    // The tool tip names the key once.
    const QKeySequence key = ShortcutMap::inForce()->shortcut(Action(ActionKey::ShowTreeGames));
    ASSERT_FALSE(key.isEmpty());
    EXPECT_EQ(panel.titleBar()->findButton(BrowseIcon)->tooltip(),
        QStringLiteral("Browse games (%1)").arg(key.toString(QKeySequence::PortableText)));
    panel.titleBar()->clickButton(BrowseIcon);
    EXPECT_EQ(loadText, "Load") << "the own database's load button";
    // Four of the five games open with 1.e4, so the dialog must show the filtered games and not
    // the whole database.
    EXPECT_EQ(shownGames, 4) << "the games that reached 1.e4";
    ASSERT_FALSE(own->handled.isEmpty());
    EXPECT_EQ(own->handled.last().key(), ActionKey::LoadGameByNumberInternal);
    // The number is the one chosen in the dialog, and the data is the position that was searched,
    // so the game opens where the tree stood.
    EXPECT_EQ(own->handled.last().value(), 3);
    EXPECT_EQ(own->handled.last().data(), searched);
}

} // namespace
