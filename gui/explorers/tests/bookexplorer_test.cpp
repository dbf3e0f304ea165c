/*
 * Drives a BookExplorer on a fake tab from the outside: a settings text or the stored
 * configuration picks its book, menu and button clicks change it, and the table model shows what
 * came back. The books are CTG files written by the tests themselves, an online book served over
 * loopback, and the local book of a real helper process. Answers arrive through the event loop, so
 * the tests wait for a cell or a row count before they check further. A book is named by a key
 * such as "ctg:" plus a path or "online:" plus a name, and a key that is not listed yet is kept as
 * pending.
 */
#include "bookexplorer.h"
#include "faketab.h"
#include "shelltestsupport.h"

#include <appenvironment.h>
#include <applicationenvironment.h>
#include <bookinterface.h>
#include <configuration.h>
#include <ctgwriter.h>
#include <dialogrunners.h>
#include <explorerfactory.h>
#include <gameboardview.h>
#include <loopbackserviceserver.h>
#include <movedatatablemodel.h>
#include <networkmanager.h>
#include <onlineserver.h>
#include <services.h>
#include <tableview.h>
#include <titlebar.h>
#include <titlebarmenu.h>
#include <tooldock.h>
#include <torvexhelper.h>

#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace shelltest;

namespace {

const QString bookStartFen = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
// The button whose menu lists the books. Index 0 is the local book and the configured CTG files
// follow in their order, so with two files the second one is index 2.
const FontAwesomeIcon MenuIcon = FontAwesomeIcon(0xF0C9);

// A CTG book of the start position answering 1.e4 (and 1.d4 when asked), at the path.
QString writeBook(const QString &path, bool withD4 = false)
{
    const Board start(bookStartFen);
    CtgWriter writer;
    writer.setGameCount(10);
    QList<Move> moves {start.parseMove(QStringLiteral("e4"))};
    if (withD4)
        moves << start.parseMove(QStringLiteral("d4"));
    // 5 + 3 + 2 = 10 matches the game count set above. Every position of the book gets these same
    // numbers.
    CtgWriter::Statistics statistics;
    statistics.wins = 5;
    statistics.losses = 3;
    statistics.draws = 2;
    writer.addPosition(start, moves, statistics);
    // Each position reached has an entry of its own but no moves, so the book knows 1.e4 without
    // offering a reply to it.
    for (const Move move : moves)
        writer.addPosition(start.after(move), {}, statistics);
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which does not compile
    // in a function returning a QString.
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    EXPECT_TRUE(writer.write(path));
    return path;
}

class BookExplorerTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The panel asks about the position on the tab's board, and this is the one writeBook()
        // gives moves for.
        tab.boardView()->setBoard(Board(bookStartFen));
    }
    void TearDown() override
    {
        // The runner is static and may hold a lambda that refers to a test's local variables, so
        // it must not outlive the test.
        DialogRunners::setCtgBooks({});
        ShellTest::TearDown();
    }
    // An invalid index yields an empty string, so the cell can be read before any row has arrived.
    static QString cell(BookExplorer &panel, int row = 0, int column = 0)
    {
        return panel.model()->index(row, column).data().toString();
    }
    // Looks at the first cell only, which holds either the first move or a message. It returns
    // false if the text does not turn up in time.
    static bool waitForCell(BookExplorer &panel, const QString &text)
    {
        return processEventsUntil([&] { return cell(panel) == text; });
    }
    // The book key a saved layout would hold. It is read back through TextConfiguration, so the
    // escaping of the settings text is undone.
    static QString saved(BookExplorer &panel) { return TextConfiguration(panel.settingsToText()).value("book").toString(); }

    FakeTab tab {1};
};

TEST_F(BookExplorerTest, CtgBooksHideTheYearAndReportMissesAndErrors)
{
    const QString book = writeBook(path(QStringLiteral("books/main.ctg")));
    // This file is listed in the settings but never written, which gives the error case below.
    const QString missing = path(QStringLiteral("books/gone.ctg"));
    apptest::setSetting(Configuration::bookFilenames, QStringList {book, missing});
    BookExplorer panel(&tab, QStringLiteral("book=ctg:") + book);
    EXPECT_EQ(panel.books()->currentKey(), QStringLiteral("ctg:") + book);
    EXPECT_EQ(panel.titleBar()->windowTitle(), "CTG book: main");
    EXPECT_TRUE(panel.tableView()->isColumnHidden(MoveTableExplorer::YearSection));
    ASSERT_TRUE(waitForCell(panel, QStringLiteral("1.e4"))) << "a new panel asks at once";

    // Out of book: the grey message across the row.
    Board board(bookStartFen);
    // writeBook() stores only the start position and the one after 1.e4, so 1.a3 leads out of the
    // book.
    board.doMove(board.parseMove(QStringLiteral("a3")));
    tab.boardView()->setBoard(board);
    ASSERT_TRUE(waitForCell(panel, QStringLiteral("[Out of book]")));
    EXPECT_EQ(panel.model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));

    // A book that fails shows its error in red; the local book shows the year again.
    panel.titleBar()->setCurrentMenuItem(MenuIcon, 2);
    ASSERT_TRUE(waitForCell(panel, QStringLiteral("Book file is missing")));
    EXPECT_EQ(panel.model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    panel.titleBar()->setCurrentMenuItem(MenuIcon, 0);
    EXPECT_FALSE(panel.tableView()->isColumnHidden(MoveTableExplorer::YearSection));
    EXPECT_EQ(panel.titleBar()->windowTitle(), "Local book");
}

TEST_F(BookExplorerTest, SetAsDefaultStoresNothingWhileAKeyIsPending)
{
    const QString book = writeBook(path(QStringLiteral("books/main.ctg")));
    apptest::setSetting(Configuration::bookFilenames, QStringList {book});
    apptest::setSetting(Configuration::bookCurrent, QStringLiteral("online:Later"));
    // Without settings the default names the book: not listed, so pending.
    BookExplorer panel(&tab);
    EXPECT_EQ(panel.pendingKey(), "online:Later");
    EXPECT_EQ(panel.books()->currentKey(), BookInterface::localKey());
    EXPECT_EQ(saved(panel), "online:Later");

    // The list counts the local book too: with one CTG file its size is 2, and the "set as
    // default" entry has index 3.
    const int setDefault = panel.books()->size() + 1;
    panel.titleBar()->setCurrentMenuItem(MenuIcon, setDefault);
    // The configuration still names the pending book: the local book shown in its place must not
    // overwrite the user's default. A second click would find nothing pending any more.
    EXPECT_EQ(Services::configuration()->textValue(Configuration::bookCurrent), "online:Later");
    EXPECT_TRUE(panel.pendingKey().isEmpty()) << "the renewed choice of the current book drops it";
    EXPECT_EQ(panel.titleBar()->currentMenuIndex(MenuIcon), 0);
    EXPECT_EQ(saved(panel), BookInterface::localKey());

    // Now the current book is stored, stays checked and is asked again.
    panel.titleBar()->setCurrentMenuItem(MenuIcon, 1);
    ASSERT_TRUE(waitForCell(panel, QStringLiteral("1.e4")));
    // Emptying the model first makes the last wait meaningful: 1.e4 can only reappear through a
    // new query.
    panel.model()->setMoves({});
    panel.titleBar()->setCurrentMenuItem(MenuIcon, setDefault);
    EXPECT_EQ(Services::configuration()->textValue(Configuration::bookCurrent), QStringLiteral("ctg:") + book);
    EXPECT_EQ(panel.titleBar()->currentMenuIndex(MenuIcon), 1);
    EXPECT_TRUE(waitForCell(panel, QStringLiteral("1.e4"))) << "queried again";
}

TEST_F(BookExplorerTest, TheBookDialogSelectsItsCurrentPathWhenAccepted)
{
    const QString first = writeBook(path(QStringLiteral("books/first.ctg")));
    const QString added = writeBook(path(QStringLiteral("books/added.ctg")), true);
    apptest::setSetting(Configuration::bookFilenames, QStringList {first});
    BookExplorer panel(&tab, QStringLiteral("book=ctg:") + first);

    QString offered;
    bool accept = false;
    // The path goes in and out through the reference. The runner changes both the list and the
    // path even when it reports a cancel, so the test sees that the panel goes by the return
    // value.
    DialogRunners::setCtgBooks([&](QWidget *, QString &current) {
        offered = current;
        Services::configuration()->setValue(Configuration::bookFilenames, QStringList {first, added});
        current = added;
        return accept;
    });
    panel.titleBar()->clickButton(FontAwesomeIcon(0xF013));
    EXPECT_EQ(offered, first) << "the path after the key's prefix";
    // Local book plus the first file. The configuration already names two files here, which would
    // make three entries after a rebuild.
    EXPECT_EQ(panel.books()->size(), 2) << "cancelled: the list is not rebuilt";

    accept = true;
    panel.titleBar()->clickButton(FontAwesomeIcon(0xF013));
    EXPECT_EQ(panel.books()->currentKey(), QStringLiteral("ctg:") + added);
    // Local book 0, first file 1, added file 2.
    EXPECT_EQ(panel.titleBar()->currentMenuIndex(MenuIcon), 2);
    // Only the added book was written with 1.d4 as well, so two rows prove that the answer comes
    // from it and not from the first book.
    ASSERT_TRUE(processEventsUntil([&] { return panel.model()->rowCount() == 2; }));
}

TEST_F(BookExplorerTest, AKeyHoldingSeparatorsSurvivesASavedLayout)
{
    const QString book = writeBook(path(QStringLiteral("books/a;b=c/main;1.ctg")));
    apptest::setSetting(Configuration::bookFilenames, QStringList {book});
    // A semicolon separates the entries of a settings text and has to be escaped inside a value.
    // The equals sign can stay, as the one after "book" has already ended the name.
    QString escaped = book;
    escaped.replace(';', QStringLiteral("\\;"));
    tab.createExplorer(ExplorerType::Book, QStringLiteral("book=ctg:") + escaped, false);
    tab.saveLayout(QString());
    const QList<BookExplorer *> before = tab.toolDock()->findChildren<BookExplorer *>();
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before.first()->books()->currentKey(), QStringLiteral("ctg:") + path(QStringLiteral("books/a;b=c/main;1.ctg")));

    // With the old panel gone, the one found after restoring must have been built from the saved
    // text.
    delete before.first();
    ASSERT_TRUE(tab.restoreLayout(QString()));
    const QList<BookExplorer *> after = tab.toolDock()->findChildren<BookExplorer *>();
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.first()->books()->currentKey(), QStringLiteral("ctg:") + path(QStringLiteral("books/a;b=c/main;1.ctg")));
    // A key damaged on its way through the layout would match no listed book and would be left
    // here as pending.
    EXPECT_TRUE(after.first()->pendingKey().isEmpty());
}

// The online books of a loopback service server.
class OnlineBookTest : public BookExplorerTest
{
protected:
    void SetUp() override
    {
        BookExplorerTest::SetUp();
        server.setServiceLines({QStringLiteral("book tag=main name=Main version=2500")});
        // The same line answers every query, whatever the position. The test below reads its e2e4
        // as "1.e4" and its year in the year column.
        server.setAnswerHandler([](const LoopbackServiceServer::Query &) {
            return QStringLiteral("e2e4 55.3% games=120 +50=40-30 year=2019 elo=2410 v 2395 perf=2450 play=60%");
        });
        Services::add(new NetworkManager);
        session = new OnlineServer;
        Services::add(session);
        ASSERT_TRUE(session->setServerAddress(server.address()));
        Services::configuration()->setValue(Configuration::advancedOnlineInformation, true);
    }
    void TearDown() override
    {
        Services::configuration()->setValue(Configuration::advancedOnlineInformation, false);
        // The cast tells Services which kind of service to clear, which a bare nullptr could not.
        // The loopback server is a member and is destroyed only after TearDown, so it outlasts the
        // session's registration.
        Services::add(static_cast<OnlineServer *>(nullptr));
        BookExplorerTest::TearDown();
    }

    LoopbackServiceServer server;
    OnlineServer *session = nullptr;
};

TEST_F(OnlineBookTest, AnOnlineBookIsPendingUntilTheServerListsIt)
{
    BookExplorer panel(&tab, QStringLiteral("book=online:Main"));
    EXPECT_EQ(panel.books()->currentKey(), BookInterface::localKey());
    EXPECT_EQ(panel.pendingKey(), "online:Main");
    EXPECT_EQ(saved(panel), "online:Main");

    // The test logs in only after the panel exists, so it sees the change from the local book to
    // the pending one once the list arrives.
    session->log();
    ASSERT_TRUE(processEventsUntil([&] { return panel.pendingKey().isEmpty(); }));
    EXPECT_EQ(panel.books()->currentKey(), "online:Main");
    EXPECT_EQ(panel.titleBar()->windowTitle(), "Online book: Main");
    EXPECT_EQ(panel.titleBar()->currentMenuItem(MenuIcon), "Main");
    ASSERT_TRUE(waitForCell(panel, QStringLiteral("1.e4")));
    EXPECT_EQ(cell(panel, 0, MoveTableExplorer::YearSection), "2019");
}

TEST_F(BookExplorerTest, TheHelpersLocalBookAnswersAndProposesItsBestMove)
{
    // Our helper with a home of its own; its shipped book lies beside it in the build.
    QTemporaryDir home;
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/Documents/TORVEX Zerez")));
    const QString bin = QString::fromStdString(testpaths::binDir());
    // qgetenv() returns an empty array for an unset variable, so the restoring below unsets a
    // variable that was empty or missing.
    const QByteArray savedPreload = qgetenv("LD_PRELOAD");
    const QByteArray savedAsan = qgetenv("ASAN_OPTIONS");
    // A child process inherits the environment as it is when it starts, so these must be set
    // before the helper is created. The loader reads LD_PRELOAD at program start, which leaves
    // this running process unaffected.
    qputenv("TORVEX_TEST_HOME", QFile::encodeName(home.path()));
    qputenv("LD_PRELOAD", QFile::encodeName(bin + QStringLiteral("/libtorvex-testhome.so")));
    // AddressSanitizer otherwise refuses to run when a preloaded library comes before its runtime.
    // Options are joined by colons: "a=1" becomes "a=1:verify_asan_link_order=0".
    qputenv("ASAN_OPTIONS", savedAsan + (savedAsan.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
    Services::add(new TorvexHelper(nullptr, TorvexHelper::PositionRequests, bin + QStringLiteral("/torvex-qn2")));
    qunsetenv("TORVEX_TEST_HOME");
    savedPreload.isEmpty() ? qunsetenv("LD_PRELOAD") : qputenv("LD_PRELOAD", savedPreload);
    savedAsan.isEmpty() ? qunsetenv("ASAN_OPTIONS") : qputenv("ASAN_OPTIONS", savedAsan);

    {
        // The inner block destroys the panel before the helper is taken out of the services. The
        // temporary home goes last, at the end of the test.
        BookExplorer panel(&tab);
        QSignalSpy proposals(&panel, &AbstractExplorer::bestMoveChanged);
        ASSERT_TRUE(processEventsUntil([&] { return panel.model()->hasMoves(); }, 60000));
        EXPECT_GE(panel.model()->rowCount(), 2);
        ASSERT_EQ(proposals.count(), 1);
        const Move best = proposals.at(0).at(0).value<Move>();
        EXPECT_EQ(proposals.at(0).at(1).toInt(), 100);
        bool listed = false;
        // The best move need not be in the first row, so all rows are searched.
        for (int row = 0; row < panel.model()->rowCount(); ++row)
            listed |= panel.move(panel.model()->index(row, 0)).toInt() == best.toInt();
        EXPECT_TRUE(listed) << "the proposal is one of the rows";
    }
    Services::add(static_cast<TorvexHelper *>(nullptr));
}

} // namespace
