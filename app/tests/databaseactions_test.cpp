// The database tab's actions over real databases: the dispatch under the database's locks,
// copying, searching, deletion flags, common tags, printing and loading games.
#include "clipboard.h"
#include "databasezereztab.h"
#include "shellmessages.h"
#include "shelltestsupport.h"

#include <positionsearchdialog.h>
#include <messagescript.h>
#include <gamelist.h>
#include <gamelistexplorer.h>

#include <applicationenvironment.h>
#include <appenvironment.h>
#include <annotationdialog.h>
#include <configuration.h>
#include <database.h>
#include <editheaderdialog.h>
#include <enginedata.h>
#include <enginelist.h>
#include <databaseprotection.h>
#include <email.h>
#include <filtermodel.h>
#include <gameboardview.h>
#include <gamehistory.h>
#include <indexfile.h>
#include <notification.h>
#include <services.h>
#include <tableview.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QClipboard>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

using namespace shelltest;

namespace {

// Fixture for running the tab's actions without a main window. Each test fills `tab` itself,
// through open() or by building it over its own games, sends it Action values, and then reads the
// outcome from the database, the filter or the notification text.
class DatabaseActionsTest : public ShellTest
{
protected:
    void TearDown() override
    {
        // The tab goes before the base class cleans up. Left to the member's destructor, it would
        // go only after TearDown() had finished, since the fixture is destroyed later.
        tab.reset();
        ShellTest::TearDown();
    }

    // A tab over a new database of `count` games; game n is played by "White n" and "Black n".
    void open(int count, const QString &moves = QStringLiteral("e4 e5 Nf3"))
    {
        // Numbering starts at 1, so a player's number equals the game's number in the database.
        // List rows count from 0, so row r holds game r + 1.
        QList<Game> games;
        for (int i = 1; i <= count; ++i)
            games.append(makeGame(QStringLiteral("White %1").arg(i), QStringLiteral("Black %1").arg(i), moves));
        // The file name is fixed, so a test that calls open() twice has to drop the tab and remove
        // the file first, as the printing test does.
        tab = std::make_unique<DatabaseZerezTab>(openDatabase(writeDatabase(path(QStringLiteral("games.tqp")), games)));
        tab->resize(1200, 800);
        // Runs the event loop until the database accepts the "save game" action. A failed
        // assertion here leaves only this helper; the test body goes on after it.
        ASSERT_TRUE(processEventsUntil([this] { return tab->database()->canWrite(QStringLiteral("save game")); }));
    }

    // The text of the notification shown last over the tab.
    QString notice() const
    {
        // findChild() gives null where no bubble exists, and the empty string returned then equals
        // no expected message.
        auto *bubble = tab->window()->findChild<Notification *>();
        return bubble ? bubble->label()->text() : QString();
    }

    // Checks the games of the rows, as the user does in the list.
    void select(const QList<int> &rows)
    {
        GameList *list = tab->gameList()->gameList();
        // Clearing first means the rows given are the whole selection. An empty list therefore
        // leaves no game checked, which the tests use for "nothing selected".
        list->clearSelection();
        for (int row : rows)
            list->setChecked(row, Qt::Checked);
    }

    // Null until a test opens a database, and replaced when open() runs again.
    std::unique_ptr<DatabaseZerezTab> tab;
};

// A refusal is recognised by its text: the notice has to equal the reason the database gives for
// the lock. The actions that may run must leave some other notice or none.
TEST_F(DatabaseActionsTest, ReadingAndWritingActionsWaitForTheLocks)
{
    open(3);
    struct Case
    {
        DatabaseProtection::Reason lock;
        ActionKey key;
        // Whether the notice must be the lock's reason.
        bool refused;
    };
    const Case cases[] = {
        {DatabaseProtection::Duplicates, ActionKey::DeleteGame, true}, // group 4: writing
        {DatabaseProtection::Duplicates, ActionKey::ResetFilter, false}, // group 3 may read
        {DatabaseProtection::Reordering, ActionKey::SaveTabLayout, true}, // reading blocked
        {DatabaseProtection::Reordering, ActionKey::FlipBoard, false}, // not the database's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.key));
        Database *database = tab->database();
        database->lock(c.lock);
        // Read while the lock is held, because it is the reason for that very lock. Reordering
        // blocks reading as well, so its read reason is expected; the duplicate search blocks only
        // writing, so there it is the write reason.
        const QString expected = c.lock == DatabaseProtection::Reordering ? database->readLockReason()
                                                                          : database->writeLockReason();
        // Drops the bubble of the case before. Otherwise the second case, under the same lock as
        // the first, would still find the first refusal's text and count as refused. Deleting null
        // does nothing on the first pass.
        delete tab->window()->findChild<Notification *>();
        tab->handleAction(Action(c.key, 1));
        EXPECT_EQ(notice() == expected, c.refused) << notice().toStdString();
        if (c.key == ActionKey::DeleteGame) {
            // The notice alone would not show that the flag was left untouched.
            EXPECT_FALSE(database->isDeleted(1));
        }
        // Each case must see its own lock only.
        database->unlock(c.lock);
    }
    EXPECT_EQ(DatabaseProtection::lockMessage(DatabaseProtection::Duplicates),
        QStringLiteral("Please wait until the duplicate search is over."));
}

// Keys on the current game: leaving a line steps back in the main line; the threat is not shown
// for a king in check; removing the drawn squares takes them out of the comment too.
TEST_F(DatabaseActionsTest, ExitVariationThreatAndRemovedHighlights)
{
    // Five plies, ending with the queen on f7 giving check, which the threat part below needs.
    open(1, QStringLiteral("e4 e5 Qh5 Nc6 Qxf7"));
    Game &game = tab->game();
    // Node 0 is the start position, so there is neither a variation to leave nor a move to take
    // back.
    game.goToNode(0);
    tab->handleAction(Action(ActionKey::ExitVariation));
    EXPECT_EQ(game.current(), 0) << "nothing at the start";
    game.forward(3);
    // Node of Qh5, the third ply. Stepping back from it and adding Nf3 makes a second answer to
    // 1... e5, beside Qh5, and the assertion below makes sure the game now stands on it.
    const unsigned short third = game.current();
    game.backward();
    const unsigned short sidestep = game.addVariation(QStringLiteral("Nf3"));
    ASSERT_EQ(game.current(), sidestep);
    tab->handleAction(Action(ActionKey::ExitVariation));
    EXPECT_TRUE(game.isMainline()) << "out of the variation";
    game.goToNode(third);
    tab->handleAction(Action(ActionKey::ExitVariation));
    // Leaving from Qh5 ends on the position after 1... e5, whose next main line move is Qh5 again.
    EXPECT_EQ(game.nextMove(), third) << "one ply back in the main line";
    // The action must also redraw the board; moving the game alone would leave the two positions
    // different.
    EXPECT_EQ(tab->boardView()->board().toFen(), game.position().toFen());

    // The game is moved directly here, behind the tab's back, so the board has to be brought up to
    // date by hand.
    game.goToEnd();
    tab->updateBoard();
    ASSERT_TRUE(game.position().inCheck());
    tab->handleAction(Action(ActionKey::ShowThreat));
    EXPECT_EQ(notice(), QStringLiteral("The king is in check"));

    tab->boardView()->setHighligths(QStringLiteral("[%csl Gd4]"));
    emit tab->boardView()->highlightsChanged();
    ASSERT_TRUE(game.comment().contains(QStringLiteral("%csl")));
    tab->handleAction(Action(ActionKey::RemoveHighlights));
    EXPECT_FALSE(game.comment().contains(QStringLiteral("%csl"))) << game.comment().toStdString();
    EXPECT_TRUE(tab->boardView()->highlightString().isEmpty());
}

// None or one checked row copies the current game, two or more copy a set. The sizes 100 and 101
// lie on both sides of the point where the message changes from "copied to clipboard" to "marked
// for copying".
TEST_F(DatabaseActionsTest, CopyingTheCurrentGameOrASetOfGames)
{
    open(101);
    const struct
    {
        QList<int> rows;
        // Whether the clipboard must hold a set of games instead of a single one.
        bool games;
        QString message;
    } cases[] = {
        {{}, false, QStringLiteral("Current game copied to clipboard")},
        {{0}, false, QStringLiteral("Current game copied to clipboard")}, // the current game alone
        {{1, 2}, true, QStringLiteral("2 games copied to clipboard")},
        {[] { QList<int> r; for (int i = 0; i < 100; ++i) r.append(i); return r; }(), true,
            QStringLiteral("100 games copied to clipboard")},
        {[] { QList<int> r; for (int i = 0; i < 101; ++i) r.append(i); return r; }(), true,
            QStringLiteral("101 games marked for copying")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows.size());
        // Emptied so that the data of the case before cannot satisfy the checks.
        QApplication::clipboard()->clear();
        select(c.rows);
        tab->handleAction(Action(ActionKey::Copy));
        EXPECT_EQ(notice(), c.message);
        const QMimeData *data = QApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->hasFormat(Clipboard::gamesType()), c.games);
        // The application's own clipboard must agree with the system's: the games format is there
        // exactly when the content type is Games.
        EXPECT_EQ(Services::clipboard()->content().type, c.games ? ClipboardContent::Games : ClipboardContent::OneGame);
    }
}

TEST_F(DatabaseActionsTest, MailingTheGameSaysSoWhenNoMailProgramTakesIt)
{
    open(1);
    // The mail tool fails (as "xdg-email" does without a mail program) and so may the handler
    // of the message file.
    bool opens = false;
    // The first launcher reports exit code 3, a failure, so the outcome rests on the second. That
    // one reads `opens` by reference, which lets the later half of the test turn it into a success
    // without installing new launchers.
    Email::setDefaultLaunchers([](const QString &, const QStringList &) { return 3; },
        [&opens](const QString &) { return opens; });
    // The launchers are shared by the whole process and one refers to a local variable, so they
    // are reset on every way out, a failed assertion included.
    const auto restore = qScopeGuard([] { Email::setDefaultLaunchers({}, {}); });
    // One answer for the one box expected.
    ShellMessages::script({true});
    tab->handleAction(Action(ActionKey::MailCurrentGame));
    ASSERT_EQ(ShellMessages::shownTexts().size(), 1);
    EXPECT_TRUE(ShellMessages::shownTexts().first().startsWith(QStringLiteral("No mail program took the game.")))
        << ShellMessages::shownTexts().first().toStdString();
    ShellMessages::endScript();

    // The message file opened by the default handler is a success: nothing is said.
    opens = true;
    // No answer is scripted, so a box that appeared would show up in the two checks below.
    ShellMessages::script({});
    tab->handleAction(Action(ActionKey::MailCurrentGame));
    EXPECT_TRUE(ShellMessages::shownTexts().isEmpty());
    EXPECT_EQ(ShellMessages::unscriptedCount(), 0);
    ShellMessages::endScript();
}

// In "position:#" the hash stands for the position on the board. The test follows what such a
// search does to the filter and to the tab's search position, which board it takes, and what
// happens when the index cannot serve it.
TEST_F(DatabaseActionsTest, AHashSearchesForTheBoardPosition)
{
    // Games 1 and 3 open with e4 and game 2 with d4, so a position after one move tells them
    // apart.
    QList<Game> games {makeGame(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("e4 e5")),
        makeGame(QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("d4 d5")),
        makeGame(QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("e4 c5"))};
    tab = std::make_unique<DatabaseZerezTab>(openDatabase(writeDatabase(path(QStringLiteral("s.tqp")), games)));
    tab->resize(1200, 800);
    ASSERT_TRUE(processEventsUntil([this] { return tab->database()->canWrite(QStringLiteral("save game")); }));
    tab->game().forward(); // after 1. e4
    // The search takes the board's position, so the board has to follow the game before searching.
    tab->updateBoard();
    tab->quickSearch(QStringLiteral("position:#"));
    EXPECT_EQ(tab->filter().toList(), (QList<int> {1, 3}));
    EXPECT_EQ(notice(), QStringLiteral("2 games found"));
    tab->handleAction(Action(ActionKey::ResetFilter));
    EXPECT_EQ(tab->filter().size(), 3);
    // A header search leaves no search position behind; a position search does.
    tab->quickSearch(QStringLiteral("position:#"));
    EXPECT_EQ(tab->searchPosition().getKey(), tab->position().getKey());
    tab->quickSearch(QStringLiteral("A"));
    // Key 0 stands for no search position.
    EXPECT_EQ(tab->searchPosition().getKey(), 0u);
    // The position is the one the board shows, also where the game stands elsewhere.
    tab->handleAction(Action(ActionKey::ResetFilter));
    tab->game().goToNode(0);
    // A copy of the start position, so playing d4 on it does not move the game. With the game at
    // the start and the board after d4, only a search by the board singles out game 2.
    Board afterD4 = tab->game().position();
    afterD4.doMove(afterD4.parseMove(QStringLiteral("d4")));
    tab->boardView()->setBoard(afterD4);
    tab->quickSearch(QStringLiteral("position:#"));
    EXPECT_EQ(tab->filter().toList(), (QList<int> {2}));
    // Puts the board back to the game's position; the header search after it narrows the list to
    // game 1, a known state for the last check.
    tab->updateBoard();
    tab->quickSearch(QStringLiteral("A"));

    // Without the search index a board search cannot run: an error box says so, the list stays.
    tab->database()->indexFile()->truncate(1);
    ShellMessages::script({true});
    tab->quickSearch(QStringLiteral("position:#"));
    EXPECT_EQ(ShellMessages::shownTexts(), QStringList{QStringLiteral("Search index is not ready yet")});
    ShellMessages::endScript();
    // Still the result of the search for "A": the failed search neither emptied nor widened the
    // list.
    EXPECT_EQ(tab->filter().toList(), (QList<int> {1}));
}

// The dialog is accepted just as it opens, so the result shows which board it starts with: the one
// after 1. e4, found in games 1 and 3.
TEST_F(DatabaseActionsTest, FindPositionSearchesTheCopiedBoard)
{
    QList<Game> games {makeGame(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("e4 e5")),
        makeGame(QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("d4 d5")),
        makeGame(QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("e4 c5"))};
    tab = std::make_unique<DatabaseZerezTab>(openDatabase(writeDatabase(path(QStringLiteral("s.tqp")), games)));
    tab->resize(1200, 800);
    ASSERT_TRUE(processEventsUntil([this] { return tab->database()->canWrite(QStringLiteral("save game")); }));
    tab->game().forward(); // after 1. e4
    tab->updateBoard();
    QString shown;
    // Queued before the action, because the modal dialog holds handleAction() until it closes; the
    // timer fires inside the dialog's own event loop. An assertion in the lambda ends only the
    // lambda, so `shown` stays empty if no dialog came up and the check after the action fails.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<PositionSearchDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->objectName();
        dialog->accept();
    });
    tab->handleAction(Action(ActionKey::FindPosition));
    EXPECT_EQ(shown, QStringLiteral("PositionSearchDialog"));
    EXPECT_EQ(tab->filter().toList(), (QList<int> {1, 3}));
}

TEST_F(DatabaseActionsTest, NextGameStopsAtTheFilterEndAndANewGameTakesTheHistory)
{
    open(3);
    tab->handleAction(Action(ActionKey::LoadLastGame));
    EXPECT_EQ(tab->gameId(), 3);
    // Game 3 is the last in the filter, so the next game is no other game and the number stays.
    tab->handleAction(Action(ActionKey::LoadNextGame));
    EXPECT_EQ(tab->gameId(), 3);
    tab->handleAction(Action(ActionKey::LoadGameByNumberInternal, 2));
    // A new game has number 0 and so no place in the filter to go on from; the next game is then
    // the newest choice the history offers at item 0, read here instead of a fixed number.
    tab->handleAction(Action(ActionKey::NewGame));
    EXPECT_EQ(tab->gameId(), 0);
    tab->handleAction(Action(ActionKey::LoadNextGame));
    EXPECT_EQ(tab->gameId(), tab->history()->item(0).game);
}

// The action looks at the selection as a whole: if all its games are flagged it restores them,
// otherwise it flags them all. With nothing selected it acts on the current game.
TEST_F(DatabaseActionsTest, DeletionFlagsFollowTheSelectionCheckState)
{
    open(4);
    select({});
    tab->handleAction(Action(ActionKey::DeleteOrRestoreGames)); // nothing selected: the current game
    EXPECT_TRUE(tab->database()->isDeleted(1));
    // The open game carries its own flag, which must follow the one in the database.
    EXPECT_TRUE(tab->game().isDeleted());
    EXPECT_EQ(notice(), QStringLiteral("Current game marked for deletion"));
    select({});
    tab->handleAction(Action(ActionKey::DeleteOrRestoreGames));
    EXPECT_FALSE(tab->database()->isDeleted(1));

    // Partly checked (one of two flagged): both are flagged.
    tab->database()->toggleDeleted(2, true);
    select({1, 2});
    tab->handleAction(Action(ActionKey::DeleteOrRestoreGames));
    EXPECT_TRUE(tab->database()->isDeleted(2));
    EXPECT_TRUE(tab->database()->isDeleted(3));
    EXPECT_EQ(notice(), QStringLiteral("2 games marked for deletion"));
    // Fully checked: restored.
    ASSERT_EQ(tab->gameList()->selectionCheckState(), Qt::Checked);
    select({1, 2});
    tab->handleAction(Action(ActionKey::DeleteOrRestoreGames));
    EXPECT_FALSE(tab->database()->isDeleted(2));
    EXPECT_FALSE(tab->database()->isDeleted(3));
    EXPECT_EQ(notice(), QStringLiteral("2 games restored"));

    // Games 1 and 4 of the four are flagged, so the notice has to count the games restored, two,
    // and not the size of the database.
    tab->database()->toggleDeleted(GameSet(tab->database(), {1, 4}), true);
    tab->handleAction(Action(ActionKey::RestoreAllGames));
    EXPECT_TRUE(tab->database()->deletedGames().isEmpty());
    EXPECT_EQ(notice(), QStringLiteral("2 games restored"));
}

TEST_F(DatabaseActionsTest, CommonTagsNeedTwoGames)
{
    open(3);
    // One checked row is refused with a notice, and no dialog opens.
    select({1});
    tab->handleAction(Action(ActionKey::EditCommonTags));
    EXPECT_EQ(notice(), QStringLiteral("\u26A0\uFE0F Only one game selected"));

    select({0, 1, 2});
    // Has to be queued before the action, which returns only after the dialog has closed.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<EditHeaderDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit common tags"));
        EXPECT_TRUE(dialog->findChild<QLineEdit *>(QStringLiteral("whiteEdit"))->text().isEmpty()); // not common
        // Only the event is filled in; the white player's field stays empty because the three
        // names differ.
        dialog->findChild<QLineEdit *>(QStringLiteral("eventEdit"))->setText(QStringLiteral("Club Cup"));
        dialog->accept();
    });
    tab->handleAction(Action(ActionKey::EditCommonTags));
    for (int game = 1; game <= 3; ++game)
        EXPECT_EQ(tab->database()->game(game).tag(QStringLiteral("Event")), QStringLiteral("Club Cup")) << game;
    // The game open in the tab must take the new tag too, not only the stored copies.
    EXPECT_EQ(tab->game().tag(QStringLiteral("Event")), QStringLiteral("Club Cup"));
}

TEST_F(DatabaseActionsTest, PrintingTheFilterAsksAboveTwentyGames)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // Twenty games print without a question and twenty-one ask first, so the pair pins the limit.
    for (int games : {20, 21}) {
        SCOPED_TRACE(games);
        // The tab is closed before its file is removed, and open() then writes a new file under
        // the same name.
        tab.reset();
        QFile::remove(path(QStringLiteral("games.tqp")));
        open(games);
        const QString pdf = path(QStringLiteral("filter%1.pdf").arg(games));
        // The answers are used in order: with 21 games the question is confirmed first and then
        // the file name given, with 20 the file name is the only answer.
        ShellMessages::script(games > 20 ? QVariantList {true, pdf} : QVariantList {pdf});
        tab->handleAction(Action(ActionKey::PrintGamesInFilter));
        const QStringList asked = ShellMessages::shownTexts();
        EXPECT_EQ(asked.contains(QStringLiteral("Are you sure you want to print %1 games?").arg(games)), games > 20);
        QProcess reader;
        // The dash sends the extracted text to standard output.
        reader.start(pdftotext, {pdf, QStringLiteral("-")});
        ASSERT_TRUE(reader.waitForFinished(30000));
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        // The last game's white player is looked for, which shows that printing went through to
        // the end of the filter.
        EXPECT_TRUE(text.contains(QStringLiteral("White %1").arg(games))) << text.left(400).toStdString();
    }
}

// The Export command of the tab, as the user gives it: a format chosen in the dialog, a
// file name in the chooser; each file is read back by the program that reads that format.
TEST_F(DatabaseActionsTest, ExportWritesEveryFormatFromTheDialog)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (unzip.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "unzip or pdftotext is not installed";
    open(3);
    // A program that fails to start or prints nothing gives an empty string, so the checks on its
    // output fail instead of passing unnoticed.
    const auto run = [](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    const struct
    {
        const char *format;
        const char *file;
    } cases[] = {{"PGN database", "out.pgn"}, {"TQP database", "out.tqp"}, {"HTML document", "out.html"},
        {"PDF document", "out.pdf"}, {"EPUB e-book", "out.epub"}, {"CSV file", "out.csv"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        const QString target = path(QLatin1String(c.file));
        // Queued anew for each format, since every export opens its own dialog. The reference to
        // `c` holds because the dialog opens and closes within this pass of the loop.
        QTimer::singleShot(0, [&c] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            auto *formats = dialog->findChild<QComboBox *>(QStringLiteral("formatCombo"));
            ASSERT_NE(formats, nullptr);
            const int index = formats->findText(QLatin1String(c.format));
            // findText() gives -1 for an entry that is not there; the assertion keeps a missing
            // format from being exported as whatever the dialog would then have chosen.
            ASSERT_GE(index, 0);
            formats->setCurrentIndex(index);
            auto *scopes = dialog->findChild<QComboBox *>(QStringLiteral("scopeCombo"));
            // The entry's text contains the number of games, so it matches only a database of
            // three.
            scopes->setCurrentIndex(scopes->findText(QStringLiteral("Database (3 games)")));
            static_cast<QDialog *>(dialog)->accept();
        });
        // Gives the file chooser its answer. It has to be set up before the action, which asks for
        // the name after the format dialog.
        MessageScript chooser;
        chooser.choose(target);
        tab->handleAction(Action(ActionKey::ExportDatabase));
        // A file with content shows only that the export has begun writing, hence the second wait
        // below.
        ASSERT_TRUE(processEventsUntil([&] { return QFileInfo(target).size() > 0; }));
        // The background export is over once its temporary files are gone.
        ASSERT_TRUE(processEventsUntil([&] {
            return QDir(QFileInfo(target).path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty();
        }));
    }
    QFile pgn(path(QStringLiteral("out.pgn")));
    ASSERT_TRUE(pgn.open(QIODevice::ReadOnly));
    // Counts the White tags whose value starts with "White ", one for each game.
    EXPECT_EQ(QString::fromUtf8(pgn.readAll()).count(QStringLiteral("[White \"White ")), 3);
    Database native(path(QStringLiteral("out.tqp")));
    ASSERT_TRUE(native.open());
    EXPECT_EQ(native.size(), 3);
    EXPECT_EQ(native.game(3).tag(QStringLiteral("Black")), QStringLiteral("Black 3"));
    QFile html(path(QStringLiteral("out.html")));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(html.readAll().contains("<h3>White 2 - Black 2</h3>"));
    EXPECT_TRUE(run(pdftotext, {path(QStringLiteral("out.pdf")), QStringLiteral("-")}).contains(QStringLiteral("White 3")));
    // Lists the archive's entry names, one on each line and in their stored order. The EPUB
    // container format requires "mimetype" to be the first entry, which is why the start of the
    // listing is checked.
    const QString book = run(unzip, {QStringLiteral("-Z1"), path(QStringLiteral("out.epub"))});
    EXPECT_TRUE(book.startsWith(QStringLiteral("mimetype\n"))) << book.toStdString();
    EXPECT_TRUE(book.contains(QStringLiteral("OEBPS/chapter-3.html"))) << book.toStdString();
    EXPECT_TRUE(run(unzip, {QStringLiteral("-p"), path(QStringLiteral("out.epub")), QStringLiteral("OEBPS/toc.ncx")})
                    .contains(QStringLiteral("<text>2. White 2 - Black 2</text>")));
    QFile csv(path(QStringLiteral("out.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A heading row and one row for each of the three games, so row 1 is the first game.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows.at(1).startsWith(QStringLiteral("1,White 1,,Black 1,"))) << rows.at(1).toStdString();
}

// An export without a progress operation (EPUB, CSV) still reads the tab's database on its
// own thread when the user closes the tab: the tab goes only after the file is complete.
TEST_F(DatabaseActionsTest, ClosingTheTabLetsARunningExportFinish)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    // A constant, so the lambda below can use it without capturing it.
    const int games = 60;
    open(games);
    const QString target = path(QStringLiteral("closing.epub"));
    QTimer::singleShot(0, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto *formats = dialog->findChild<QComboBox *>(QStringLiteral("formatCombo"));
        formats->setCurrentIndex(formats->findText(QStringLiteral("EPUB e-book")));
        auto *scopes = dialog->findChild<QComboBox *>(QStringLiteral("scopeCombo"));
        scopes->setCurrentIndex(scopes->findText(QStringLiteral("Database (%1 games)").arg(games)));
        static_cast<QDialog *>(dialog)->accept();
    });
    MessageScript chooser;
    chooser.choose(target);
    tab->handleAction(Action(ActionKey::ExportDatabase));
    // Follows the action directly, with no wait and no event processing in between. Destroying the
    // tab must therefore itself hold until the export is finished, because the archive is read
    // right after.
    tab.reset();
    QProcess reader;
    reader.start(unzip, {QStringLiteral("-p"), target, QStringLiteral("OEBPS/toc.ncx")});
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QString navigation = QString::fromUtf8(reader.readAllStandardOutput());
    // One navigation entry for each game, so a file cut short would give fewer than 60.
    EXPECT_EQ(navigation.count(QStringLiteral("<navPoint ")), games);
    // arg() replaces every %1, so the text looked for is "60. White 60 - Black 60", the last game.
    EXPECT_TRUE(navigation.contains(QStringLiteral("<text>%1. White %1 - Black %1</text>").arg(games)));
}

// The status shows whether at least one engine runs, not how many. Of two starts and two stops
// only the first start and the last stop send a glyph: the lightning, then 0 to clear it.
TEST_F(DatabaseActionsTest, RunningEnginesShowTheLightning)
{
    open(1);
    QList<int> glyphs;
    QObject::connect(tab.get(), &ZerezTab::statusChanged, [&glyphs](FontAwesomeIcon icon) { glyphs.append(int(icon)); });
    tab->handleAction(Action(ActionKey::EngineHasStarted));
    tab->handleAction(Action(ActionKey::EngineHasStarted));
    tab->handleAction(Action(ActionKey::EngineHasStopped));
    tab->handleAction(Action(ActionKey::EngineHasStopped));
    EXPECT_EQ(glyphs, (QList<int> {0xF0E7, 0}));
}

TEST_F(DatabaseActionsTest, TwoGamesAnnotatedByStockfish)
{
    // With a list of directories given, findExecutable() looks only there and not along PATH.
    const QString stockfish = QStandardPaths::findExecutable(QStringLiteral("stockfish"), {QStringLiteral("/usr/games")});
    if (stockfish.isEmpty())
        GTEST_SKIP() << "stockfish is not installed";
    EngineData engine;
    engine.setLabel(QStringLiteral("SF"));
    engine.setExecutable(stockfish);
    EngineList engines;
    engines.append(engine);
    // The engine is stored in the settings, where the analysis can find it, before the tab is
    // opened.
    engines.save(EngineList::settingsGroup);
    // A fixed depth of 4 keeps the analysis short and independent of the machine's speed.
    apptest::setSetting(Configuration::analysisTimeMode, int(AnnotationDialog::FixedDepth));
    apptest::setSetting(Configuration::analysisDepth, 4);
    open(3, QStringLiteral("e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7#"));
    // Game 3 is open while rows 0 and 1, games 1 and 2, are selected. The open game is thus not
    // among those annotated, and the check at the end can tell whether the analysis replaced it.
    tab->setCurrentGame(3, DatabaseZerezTab::Record);
    select({0, 1});
    QList<int> glyphs;
    QObject::connect(tab.get(), &ZerezTab::statusChanged, [&glyphs](FontAwesomeIcon icon) { glyphs.append(int(icon)); });
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<AnnotationDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->scope(), AnnotationDialog::SelectedGames);
        dialog->accept();
    });
    tab->handleAction(Action(ActionKey::AnalyzeGame));
    // Only the lightning has come so far: the action returns while the analysis still runs. The
    // second glyph marks its end, which is waited for up to two minutes.
    EXPECT_EQ(glyphs, QList<int> {0xF0E7});
    EXPECT_EQ(notice(), QStringLiteral("Started analysis of 2 games"));
    ASSERT_TRUE(processEventsUntil([&glyphs] { return glyphs.size() == 2; }, 120000));
    EXPECT_EQ(glyphs.last(), 0);
    for (int game : {1, 2}) {
        const Game annotated = tab->database()->game(game);
        bool commented = false;
        // A comment at any node will do, since where the engine leaves its remarks is not fixed
        // here.
        for (unsigned short node = 0; node < annotated.nodeCount(); ++node)
            commented = commented || !annotated.comment(node).isEmpty();
        EXPECT_TRUE(commented) << game;
    }
    EXPECT_EQ(tab->game().tag(QStringLiteral("White")), QStringLiteral("White 3")); // not reloaded
    // Takes the engine list saved above out of the settings again.
    QSettings().remove(EngineList::settingsGroup);
}

} // namespace
