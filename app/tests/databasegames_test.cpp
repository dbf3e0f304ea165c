// The database tab's work on many games over real databases: importing, pasting between two
// tabs through the real clipboard, the duplicate search with its review, clean-up and reorder.
#include "clipboard.h"
#include "databasezereztab.h"
#include "shellmessages.h"
#include "shelltestsupport.h"

#include <duplicateexplorer.h>
#include <gamehistory.h>
#include <tableview.h>
#include <gamelist.h>
#include <gamelistexplorer.h>

#include <applicationenvironment.h>
#include <database.h>
#include <databaselist.h>
#include <notification.h>
#include <paths.h>
#include <progressmanager.h>
#include <progressoperation.h>
#include <services.h>
#include <specialdatabase.h>
#include <sqldatabase.h>
#include <tooldock.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QThreadPool>

using namespace shelltest;

namespace {

// Owns the tabs that a test opens and lists them in ZerezTab::openDatabases(), where a paste looks
// up its source and an import finds a file that is already open.
class DatabaseGamesTest : public ShellTest
{
protected:
    void TearDown() override
    {
        // Work still running in the global pool may use a tab's database, so it has to end before
        // a tab is destroyed.
        QThreadPool::globalInstance()->waitForDone();
        for (auto &tab : tabs)
            ZerezTab::openDatabases()->remove(tab.get());
        // Clearing destroys the tabs, which is why the loop above first takes each pointer off the
        // shared list. The base class comes last, as the tabs may still need what it set up.
        tabs.clear();
        ShellTest::TearDown();
    }

    // An open tab over a new database of the games, listed as open.
    DatabaseZerezTab *open(const QString &name, const QList<Game> &games)
    {
        // The tab stays owned by the fixture. The pointer returned below is only borrowed and is
        // valid until TearDown.
        auto tab = std::make_unique<DatabaseZerezTab>(openDatabase(writeDatabase(path(name), games)));
        tab->resize(1200, 800);
        // A fresh database refuses writes for a while, so waiting here lets a test change it at
        // once. EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(processEventsUntil([&tab] { return tab->database()->canWrite(QStringLiteral("save game")); }));
        ZerezTab::openDatabases()->add(tab.get());
        // Moving the unique_ptr does not move the tab itself, so the raw pointer already in the
        // list stays valid.
        tabs.push_back(std::move(tab));
        return tabs.back().get();
    }

    // Builds games whose player names carry their number, from 1 to count, so that a game can
    // still be recognised after it was copied or renumbered. Each has the single move e4, and a
    // count of 0 gives an empty list.
    static QList<Game> numbered(int count)
    {
        QList<Game> games;
        for (int i = 1; i <= count; ++i)
            games.append(makeGame(QStringLiteral("White %1").arg(i), QStringLiteral("Black %1").arg(i), QStringLiteral("e4")));
        return games;
    }

    // Reads the first Notification found in the tab's window. An empty string means that there is
    // none.
    static QString notice(ZerezTab *tab)
    {
        auto *bubble = tab->window()->findChild<Notification *>();
        return bubble ? bubble->label()->text() : QString();
    }

    // Runs the event loop until the notice is exactly the text, since an earlier notice may still
    // be showing. The result is false when the wait gives up.
    static bool waitForNotice(ZerezTab *tab, const QString &text)
    {
        return processEventsUntil([tab, text] { return notice(tab) == text; });
    }

    std::vector<std::unique_ptr<DatabaseZerezTab>> tabs;
};

// Each PGN file holds two games, so importing both into a database of one game gives 1 + 2 * 2 =
// 5.
TEST_F(DatabaseGamesTest, ImportingTwoFilesAndRefusingAnOpenOne)
{
    DatabaseZerezTab *tab = open(QStringLiteral("main.tqp"), numbered(1));
    for (const QString &name : {QStringLiteral("a.pgn"), QStringLiteral("b.pgn")}) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[White \"P\"]\n[Black \"Q\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
                   "[White \"R\"]\n[Black \"S\"]\n[Result \"*\"]\n\n1. d4 *\n");
    }
    // The script answers the file dialog and so must be set before the action that opens it.
    ShellMessages::script({QStringList {path(QStringLiteral("a.pgn")), path(QStringLiteral("b.pgn"))}});
    // The spy exists before the action, so that an operation which starts inside handleAction is
    // recorded too.
    QSignalSpy started(ProgressOperation::manager(), &ProgressManager::started);
    tab->handleAction(Action(ActionKey::ImportDatabase));
    ASSERT_TRUE(waitForNotice(tab, QStringLiteral("4 games imported to 'main'"))) << notice(tab).toStdString() << " size " << tab->database()->size() << ShellMessages::shownTexts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(tab->database()->size(), 5);
    QStringList descriptions;
    for (const QList<QVariant> &arguments : started)
        descriptions.append(arguments.at(1).toString());
    // Other operations may report their start as well, so the list only has to contain this
    // description.
    EXPECT_TRUE(descriptions.contains(QStringLiteral("Importing 2 databases to main"))) << descriptions.join(QLatin1Char('|')).toStdString();

    DatabaseZerezTab *other = open(QStringLiteral("other.tqp"), numbered(2));
    // The first file could be imported by itself. The second is the file of the tab opened just
    // above, and that refuses the whole selection.
    ShellMessages::script({QStringList {path(QStringLiteral("a.pgn")), other->database()->filename()}});
    tab->handleAction(Action(ActionKey::ImportDatabase));
    // A refused import leaves nothing to wait for. Draining the pool and then the events gives an
    // import that started after all the time to show up in the size below.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->database()->size(), 5); // nothing imported, not even the first file
    EXPECT_EQ(notice(tab), QStringLiteral("\u26A0\uFE0F The database other is already open."));
}

TEST_F(DatabaseGamesTest, PastingGamesPositionsAndTheirRefusals)
{
    DatabaseZerezTab *source = open(QStringLiteral("source.tqp"), numbered(3));
    DatabaseZerezTab *target = open(QStringLiteral("target.tqp"), numbered(1));

    // Kind 1: games of an open database, copied in one tab and pasted in another.
    source->gameList()->gameList()->selectAll();
    // Copy puts only a reference to the selected games on the clipboard, so the source tab must
    // still be open when the paste reads it.
    source->handleAction(Action(ActionKey::Copy));
    target->handleAction(Action(ActionKey::Paste));
    ASSERT_TRUE(waitForNotice(target, QStringLiteral("3 games pasted from 'source'")));
    EXPECT_EQ(target->database()->size(), 4);
    // The target had one game, so the three pasted ones get the numbers 2 to 4. Number 4 being
    // White 3 shows that the order was kept.
    EXPECT_EQ(target->database()->game(4).tag(QStringLiteral("White")), QStringLiteral("White 3"));

    // A reference written by another program: numbers outside the source are dropped.
    auto *data = new QMimeData;
    // The reference has four lines: name, count, file name and set of numbers. The source has
    // games 1 to 3, so of 2, 0, 99, -4 and 3 only 2 and 3 remain. The notice therefore says 2
    // although the count line says 3, and the target grows from 4 to 6.
    data->setData(Clipboard::gamesType(),
        QStringLiteral("source\n3\n%1\nGameSet(2,0,99,-4,3)").arg(source->database()->filename()).toUtf8());
    // The clipboard takes ownership of the mime data, so each paste needs a new object and none is
    // deleted here.
    QApplication::clipboard()->setMimeData(data);
    target->handleAction(Action(ActionKey::Paste));
    ASSERT_TRUE(waitForNotice(target, QStringLiteral("2 games pasted from 'source'")));
    EXPECT_EQ(target->database()->size(), 6);

    // Each reference is well formed, and the refusal depends on the tab it is pasted into or on
    // whether its source is open.
    const struct
    {
        QString reference;
        DatabaseZerezTab *tab;
        QString warning;
    } refusals[] = {
        {QStringLiteral("source\n1\n%1\nGameSet(1)").arg(source->database()->filename()), source,
            QStringLiteral("Cannot paste into the same database")},
        {QStringLiteral("gone\n1\n/nowhere/gone.tqp\nGameSet(1)"), target,
            QStringLiteral("Cannot paste from closed database 'gone'.")},
    };
    for (const auto &r : refusals) {
        auto *refused = new QMimeData;
        refused->setData(Clipboard::gamesType(), r.reference.toUtf8());
        QApplication::clipboard()->setMimeData(refused);
        r.tab->handleAction(Action(ActionKey::Paste));
        // The notice is read without waiting, because a refusal is reported before handleAction
        // returns.
        EXPECT_EQ(notice(r.tab), QStringLiteral("\u26A0\uFE0F ") + r.warning);
    }
    // Plain text is tried as a game and as a position, and this one is neither.
    QApplication::clipboard()->setText(QStringLiteral("no chess here"));
    target->handleAction(Action(ActionKey::Paste));
    EXPECT_EQ(notice(target), QStringLiteral("\u26A0\uFE0F No valid game or position in clipboard."));

    // Kind 2: a continuation of the current game is appended; another game opens as new.
    ASSERT_EQ(target->gameId(), 1);
    QApplication::clipboard()->setText(QStringLiteral("1... e5 2. Nf3 *")); // game 1 is 1. e4
    target->handleAction(Action(ActionKey::Paste));
    EXPECT_EQ(notice(target), QStringLiteral("Game from clipboard appended to current"));
    EXPECT_EQ(target->gameId(), 1);
    // One ply from the game and two from the clipboard make 3. The number stays 1, as the game was
    // extended and not replaced.
    EXPECT_EQ(target->game().plyCount(), 3);
    EXPECT_TRUE(target->game().isModified());
    ShellMessages::script({int(ShellMessages::No)}); // leaving the modified game
    QApplication::clipboard()->setText(QStringLiteral("1. d4 d5 *"));
    target->handleAction(Action(ActionKey::Paste));
    EXPECT_EQ(notice(target), QStringLiteral("Game from clipboard pasted"));
    // Number 0 stands for a game that is not in the database yet.
    EXPECT_EQ(target->gameId(), 0);
    EXPECT_EQ(target->game().plyCount(), 2);

    // Kind 3: a position.
    ShellMessages::script({int(ShellMessages::No)});
    QApplication::clipboard()->setText(QStringLiteral("8/8/8/4k3/8/8/4P3/4K3 w - - 0 1"));
    target->handleAction(Action(ActionKey::Paste));
    EXPECT_EQ(notice(target), QStringLiteral("Position from clipboard pasted"));
    EXPECT_EQ(target->game().position().toFen(), QStringLiteral("8/8/8/4k3/8/8/4P3/4K3 w - - 0 1"));
}

// Games 1 and 2 are equal and game 3 differs. Game 3 is flagged as deleted before the search, so
// the flags afterwards show whether old ones were cleared.
TEST_F(DatabaseGamesTest, DuplicatesClearOldFlagsAndAreReviewed)
{
    const QString moves = QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7");
    QList<Game> games {makeGame(QStringLiteral("Anderssen"), QStringLiteral("Kieseritzky"), moves),
        makeGame(QStringLiteral("Anderssen"), QStringLiteral("Kieseritzky"), moves),
        makeGame(QStringLiteral("Morphy"), QStringLiteral("Isouard"), QStringLiteral("d4 d5 c4"))};
    DatabaseZerezTab *tab = open(QStringLiteral("dup.tqp"), games);
    tab->database()->toggleDeleted(3, true);
    tab->handleAction(Action(ActionKey::FindDuplicates));
    ASSERT_TRUE(waitForNotice(tab, QStringLiteral("1 duplicate games found")));
    // The flag of game 3 is gone, and of the equal pair the later game is flagged while game 1
    // stays.
    EXPECT_EQ(tab->database()->deletedGames(), (QSet<int> {2}));
    EXPECT_FALSE(tab->database()->isLockedBy(DatabaseProtection::Duplicates));
    // The tab's filter now lists exactly the flagged games, and it follows each decision in the
    // panel below.
    EXPECT_EQ(tab->filter().toList(), QList<int> {2});
    auto *panel = tab->toolDock()->findChild<DuplicateExplorer *>();
    ASSERT_NE(panel, nullptr);
    saveScreenshot(tab, QStringLiteral("duplicates"));

    // Swapping keeps game 2 and flags game 1, which the tab then shows.
    tab->setCurrentGame(2, DatabaseZerezTab::Record);
    panel->swap();
    EXPECT_EQ(tab->database()->deletedGames(), (QSet<int> {1}));
    EXPECT_EQ(tab->gameId(), 1);
    EXPECT_EQ(tab->filter().toList(), QList<int> {1});
    // Taking the pair back keeps both games.
    panel->rejectDuplicate();
    EXPECT_TRUE(tab->database()->deletedGames().isEmpty());
    EXPECT_TRUE(tab->filter().isEmpty());

    // Under another lock the clearing is refused and nothing starts.
    tab->database()->toggleDeleted(3, true);
    // Clearing the flag of game 3 is a write, which this lock forbids, so the search must stop
    // before it takes its own lock.
    tab->database()->lock(DatabaseProtection::Copying);
    tab->findDuplicates();
    EXPECT_FALSE(tab->database()->isLockedBy(DatabaseProtection::Duplicates));
    EXPECT_EQ(tab->database()->deletedGames(), (QSet<int> {3}));
    // The lock's message (cut short when the window is narrow).
    const QString shown = notice(tab);
    // A very short text would match the start of nearly any message, so the length is checked
    // first.
    EXPECT_GT(shown.size(), 20);
    // The last character shown may be the mark of a shortened text, so only the characters before
    // it are compared with the start of the full message.
    EXPECT_TRUE((QStringLiteral("\u26A0\uFE0F ") + tab->database()->writeLockReason()).startsWith(shown.left(shown.size() - 1)))
        << shown.toStdString();
    // Gives back the lock taken above, so that the tab is not closed under it.
    tab->database()->unlock(DatabaseProtection::Copying);
}

TEST_F(DatabaseGamesTest, CleanUpAndReorderSelectTheCurrentGamesNewNumber)
{
    // The current game moves down by the number of flagged games before it. With 3 and 12 flagged,
    // only 3 comes before 10, so it becomes 10 - 1 = 9. With 2 and 3 flagged, game 5 becomes 5 - 2
    // = 3. If the current game is itself flagged it disappears, and the tab is left with number 0.
    const struct
    {
        DatabaseZerezTab::CleanupMode mode;
        int current;
        QSet<int> flagged;
        int selected;
    } cases[] = {
        {DatabaseZerezTab::Cleanup, 10, {3, 12}, 9},
        {DatabaseZerezTab::Cleanup, 10, {10}, 0},
        {DatabaseZerezTab::Reorder, 5, {2, 3}, 3},
        {DatabaseZerezTab::Reorder, 5, {5}, 0},
    };
    // The run number goes into the file name, so each case works on a database of its own.
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(run);
        DatabaseZerezTab *tab = open(QStringLiteral("clean%1.tqp").arg(run++), numbered(12));
        tab->setCurrentGame(c.current, DatabaseZerezTab::Record);
        for (int game : c.flagged)
            tab->database()->toggleDeleted(game, true);
        tab->handleAction(Action(c.mode == DatabaseZerezTab::Reorder ? ActionKey::ReorderDatabase : ActionKey::CleanupDatabase));
        const QString done = c.mode == DatabaseZerezTab::Reorder ? QStringLiteral("'%1' reordered")
                                                                 : QStringLiteral("'%1' cleaned up");
        ASSERT_TRUE(waitForNotice(tab, done.arg(tab->database()->name())));
        EXPECT_EQ(tab->gameId(), c.selected);
        EXPECT_EQ(tab->database()->size(), 12 - c.flagged.size());
        // The number alone could belong to a neighbour, so the name shows that it is still the
        // same game. Number 0 has no stored game to read.
        if (c.selected) {
            EXPECT_EQ(tab->database()->game(c.selected).tag(QStringLiteral("White")),
                QStringLiteral("White %1").arg(c.current));
        }
        // The history refers to games by number, and these have changed, so it has to be empty
        // afterwards.
        EXPECT_EQ(tab->history()->size(), 0);
    }
}

TEST_F(DatabaseGamesTest, ACleanUpThatFailsIsShownAndKeepsTheCurrentGame)
{
    DatabaseZerezTab *tab = open(QStringLiteral("failing.tqp"), numbered(5));
    tab->setCurrentGame(4, DatabaseZerezTab::Record);
    // The flag is stored in the table deleted, which gives the trigger below a row to protect.
    ASSERT_TRUE(tab->database()->toggleDeleted(2, true));
    // The file refuses to drop the flags: the clean-up is undone as a whole.
    tab->database()->connection().database()->exec(QStringLiteral(
        "CREATE TRIGGER keep BEFORE DELETE ON deleted BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    // The trigger makes SQLite abort a DELETE on that table. The error box needs a scripted
    // answer, and an empty one is enough.
    ShellMessages::script({QVariant()});
    tab->handleAction(Action(ActionKey::CleanupDatabase));
    // The clean-up may fail after handleAction has returned, so the events run until the box was
    // shown.
    ASSERT_TRUE(processEventsUntil([] { return !ShellMessages::shownTexts().isEmpty(); }));
    EXPECT_EQ(ShellMessages::shownTexts(), QStringList({QStringLiteral("Error: cannot save the database 'failing'.")}));
    // Had game 2 really been dropped, the current game would now be number 3.
    EXPECT_EQ(tab->gameId(), 4);
    EXPECT_EQ(tab->gameList()->gameList()->currentGame(), 4) << "the list shows the current game again";
    EXPECT_EQ(tab->database()->size(), 5);
    // The failed clean-up must also give back its lock, or nothing could be written from here on.
    EXPECT_TRUE(tab->database()->canWrite(QStringLiteral("cleanup")));
}

TEST_F(DatabaseGamesTest, APlayedGameKeptWhileBusyThatCannotBeStoredIsShown)
{
    // The file lies where SpecialDatabase looks for the played games, which is why open(), with
    // its own path, is not used.
    const QString file = Paths::databasePath(Paths::PlayedGames);
    auto tab = std::make_unique<DatabaseZerezTab>(openDatabase(writeDatabase(file, {})));
    ASSERT_TRUE(processEventsUntil([&tab] { return tab->database()->canWrite(QStringLiteral("save game")); }));
    ZerezTab::openDatabases()->add(tab.get());
    tabs.push_back(std::move(tab));
    // The local pointer is empty after the move, so the database is reached through the list.
    Database *database = tabs.back()->database();

    // Kept while a duplicate search holds its lock; the file then refuses the game.
    database->lock(DatabaseProtection::Duplicates);
    // Appending succeeds although the database is locked: the game is kept and stored once the
    // lock goes.
    ASSERT_TRUE(SpecialDatabase(Paths::PlayedGames, ZerezTab::openDatabases()).appendGame(numbered(1).first()));
    database->connection().database()->exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON games BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ShellMessages::script({QVariant()});
    // Unlocking is what starts the storing of the kept game, so the trigger and the scripted
    // answer have to be in place before it.
    database->unlock(DatabaseProtection::Duplicates);
    ASSERT_TRUE(processEventsUntil([] { return !ShellMessages::shownTexts().isEmpty(); }));
    EXPECT_EQ(ShellMessages::shownTexts(), QStringList({QStringLiteral("A game could not be stored in PlayedGames.")}));
    EXPECT_EQ(database->size(), 0);
    // Without the trigger, closing the tab in TearDown can no longer run into the refusal.
    database->connection().database()->exec(QStringLiteral("DROP TRIGGER refuse"));
}

} // namespace
