// The open handler on real files: native, PGN and foreign files opened on the thread pool, the
// conversion into a new native file (failed and cancelled), the work base, and live relays
// fetched from a local HTTP server.
#include "openhandler.h"
#include "shelltestsupport.h"

#include <applicationenvironment.h>
#include <converteddatabase.h>
#include <database.h>
#include <databaselist.h>
#include <loopbackhttpserver.h>
#include <paths.h>
#include <progressmanager.h>
#include <progressoperation.h>

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace shelltest;

namespace {

// Two finished games of one move each. A file with this content must open with a size of 2, which
// the tests below count on.
const QByteArray twoGames = "[White \"Anna\"]\n[Black \"Bert\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
                            "[White \"Carl\"]\n[Black \"Dora\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n";

// An existing file is emptied first, which the work base test uses to overwrite a database with
// plain text.
QString writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// Runs one request to its end; the outcome as recorded by the spies.
struct Outcome
{
    // Not owned here: the fixture deletes the databases through its opened list. It stays null
    // when the request failed or was refused.
    Database *database = nullptr;
    QStringList failures;
    int alreadyOpen = 0;
};

// start() connects a new handler to an Outcome of its own and sends the request; run() also
// processes events until one of the three results has arrived. Databases are collected in opened
// and deleted at the end of the test, so a test that deletes one itself must take it off that
// list.
class OpenHandlerTest : public ShellTest
{
protected:
    void TearDown() override
    {
        // The databases are deleted before the base class clears up, so that none of them is left
        // open by then.
        qDeleteAll(opened);
        opened.clear();
        ShellTest::TearDown();
    }

    // Starts a handler and records what it says.
    OpenHandler *start(const QString &path, const QString &target = QString())
    {
        auto *handler = new OpenHandler(&list, nullptr);
        handlers.emplace_back(handler);
        // A new handler may take the address of one deleted before: it starts without an outcome.
        auto *outcome = &(outcomes[handler] = Outcome());
        // Recorded on this thread, as the window receives them: the opening itself signals from the pool.
        QObject::connect(handler, &OpenHandler::opened, handler, [this, outcome](Database *database) {
            outcome->database = database;
            opened.append(database);
        });
        QObject::connect(
            handler, &OpenHandler::failed, handler, [outcome](const QString &m) { outcome->failures.append(m); });
        QObject::connect(handler, &OpenHandler::alreadyOpen, handler, [outcome] { ++outcome->alreadyOpen; });
        // Comes after the connections, because a refusal is signalled inside open() and would
        // otherwise be lost.
        handler->open(path, target);
        return handler;
    }
    // A failure with an empty message also ends a request: the list then holds one empty string
    // and is not empty itself. A cancelled conversion arrives this way.
    bool ended(OpenHandler *handler)
    {
        const Outcome &o = outcomes[handler];
        return o.database || !o.failures.isEmpty() || o.alreadyOpen;
    }
    Outcome run(const QString &path, const QString &target = QString())
    {
        OpenHandler *handler = start(path, target);
        // An expectation, not an assertion, so after a timeout the outcome is still returned,
        // without a database. Callers therefore check the database before they use it.
        EXPECT_TRUE(processEventsUntil([&] { return ended(handler); }, 30000));
        return outcomes[handler];
    }

    // Declared before the handlers, which hold its address, so that it is destroyed after them.
    DatabaseList list;
    std::vector<std::unique_ptr<OpenHandler>> handlers;
    // The slots keep a pointer to their entry. A std::map leaves its entries in place when others
    // are added; a container that moves them would leave the pointers dangling.
    std::map<OpenHandler *, Outcome> outcomes;
    QList<Database *> opened;
};

TEST_F(OpenHandlerTest, RefusalsComeAtOnceWithTheirMessage)
{
    const QString missing = path(QStringLiteral("missing.pgn"));
    const struct
    {
        QString path;
        QString message;
    } cases[] = {
        {missing, QStringLiteral("Error: cannot find file\n%1.").arg(missing)},
        {writeFile(path(QStringLiteral("positions.epd")), "8/8/8/8/8/8/8/K6k w - - 0 1\n"), QStringLiteral("Error: unsupported format")},
        {writeFile(path(QStringLiteral("notes.txt")), "text"), QStringLiteral("Error: unsupported format")},
    };
    for (const auto &c : cases) {
        // No events run between this call and the check, so a message sent later through the event
        // loop would be missed.
        OpenHandler *handler = start(c.path);
        // Signalled inside open(), before it returned.
        EXPECT_EQ(outcomes[handler].failures, QStringList({c.message})) << c.path.toStdString();
        // A refused path must not stay among the loading files, or a later request for it would be
        // answered as already open.
        EXPECT_FALSE(OpenHandler::loadingFiles().contains(c.path));
    }
}

TEST_F(OpenHandlerTest, OpensNativeAndPgnFilesOnThePool)
{
    const QString native = writeDatabase(path(QStringLiteral("three.tqp")),
        {makeGame(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("e4")),
            makeGame(QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("d4")),
            makeGame(QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("c4"))});
    // The umlaut, the blank and the semicolon must survive the way through the opening: filename()
    // is compared with this very path below.
    const QString pgn = writeFile(path(QStringLiteral("two ä;b.pgn")), twoGames);
    for (const auto &[file, games] : {std::pair {native, 3}, std::pair {pgn, 2}}) {
        const Outcome outcome = run(file);
        ASSERT_TRUE(outcome.database) << outcome.failures.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(outcome.database->size(), games);
        EXPECT_EQ(outcome.database->filename(), file);
        // A QObject belongs to the thread that created it until it is moved, and it has to be used
        // and deleted in its own thread.
        EXPECT_EQ(outcome.database->thread(), QThread::currentThread()) << "handed over to the GUI thread";
    }
}

// Names and games numbered beyond what the file can hold (a crafted file) are a damaged file:
// a message, no list sized by the number.
TEST_F(OpenHandlerTest, CraftedIdsOpenAsADamagedFile)
{
    // Each statement lifts one id to 2000000000 in a file of two games and four players. The first
    // changes the White player of game 1, the second the number of game 2.
    const struct
    {
        const char *name;
        const char *statement;
    } cases[] = {
        {"player", "UPDATE players SET player_id=2000000000 WHERE player_id=(SELECT white FROM games WHERE game_id=1)"},
        {"game", "UPDATE games SET game_id=2000000000 WHERE game_id=2"},
    };
    for (const auto &c : cases) {
        const QString file = writeDatabase(path(QLatin1String(c.name) + QStringLiteral(".tqp")),
            {makeGame(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("e4")),
                makeGame(QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("d4"))});
        {
            // A plain SQLite connection changes the finished file behind the back of the database
            // classes.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("crafter"));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QLatin1String(c.statement)));
        }
        // The block above has ended first, because Qt wants no database or query object of a
        // connection alive when it is removed. The name is free again for the second case.
        QSqlDatabase::removeDatabase(QStringLiteral("crafter"));
        const Outcome outcome = run(file);
        EXPECT_FALSE(outcome.database) << c.name;
        EXPECT_EQ(outcome.failures, QStringList({QStringLiteral("Error: the database '%1' is damaged.").arg(QLatin1String(c.name))}))
            << c.name;
    }
}

TEST_F(OpenHandlerTest, ASecondRequestWhileLoadingIsAlreadyOpen)
{
    const QString pgn = writeFile(path(QStringLiteral("games.pgn")), twoGames);
    // start() returns without running events, so the result of the first request cannot have been
    // delivered when the second one is made.
    OpenHandler *first = start(pgn);
    EXPECT_TRUE(OpenHandler::loadingFiles().contains(pgn));
    {
        OpenHandler second(&list, nullptr);
        QSignalSpy already(&second, &OpenHandler::alreadyOpen);
        second.open(pgn, QString());
        EXPECT_EQ(already.count(), 1);
    }
    // The refused handler's end leaves the first one's entry.
    EXPECT_TRUE(OpenHandler::loadingFiles().contains(pgn));
    EXPECT_EQ(run(pgn).alreadyOpen, 1);
    ASSERT_TRUE(processEventsUntil([&] { return ended(first); }, 30000));
    EXPECT_TRUE(outcomes[first].database);
    // Only the handlers go here. The opened database lives on without its handler and is deleted
    // in TearDown.
    handlers.clear();
    EXPECT_FALSE(OpenHandler::loadingFiles().contains(pgn)) << "released with its handler";
}

TEST_F(OpenHandlerTest, ConversionMakesANativeFileAndAFailedOneLeavesNoTarget)
{
    const QString pgn = writeFile(path(QStringLiteral("games.pgn")), twoGames);
    const QString target = path(QStringLiteral("games.tqp"));
    const Outcome converted = run(pgn, target);
    ASSERT_TRUE(converted.database) << converted.failures.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(converted.database->filename(), target);
    EXPECT_TRUE(converted.database->isNative());
    EXPECT_EQ(converted.database->size(), 2);

    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end. Three control bytes, sixteen characters and the closing zero make twenty.
    const QString broken = writeFile(path(QStringLiteral("broken.pgn")), QByteArray("\x00\x01\x02garbage { 1. Zz9", 20));
    const QString failedTarget = path(QStringLiteral("broken.tqp"));
    const Outcome failed = run(broken, failedTarget);
    EXPECT_FALSE(failed.database);
    ASSERT_EQ(failed.failures.size(), 1);
    EXPECT_FALSE(failed.failures[0].isEmpty());
    EXPECT_FALSE(QFile::exists(failedTarget));
}

TEST_F(OpenHandlerTest, ACancelledConversionSaysNothing)
{
    QByteArray many;
    // 2000 copies of two games make 4000 games, to give the conversion some work when the cancel
    // arrives.
    for (int i = 0; i < 2000; ++i)
        many += twoGames;
    const QString pgn = writeFile(path(QStringLiteral("many.pgn")), many);
    // The user cancels as soon as the conversion shows in the status bar.
    ProgressManager *manager = ProgressOperation::manager();
    // With a direct connection cancel() runs inside the started signal, before its sender goes on.
    // The description is compared because other operations may start as well.
    const auto connection = QObject::connect(manager, &ProgressManager::started, manager,
        [manager](int id, const QString &description, bool) {
            if (description.startsWith(QLatin1String("Converting many.pgn")))
                manager->cancel(id);
        },
        Qt::DirectConnection);
    const Outcome outcome = run(pgn, path(QStringLiteral("many.tqp")));
    // The manager is not owned by this test, so the slot must not stay connected to it.
    QObject::disconnect(connection);
    EXPECT_FALSE(outcome.database);
    // The request still ends with a failure, which releases the waiting run(), but its message is
    // empty and leaves nothing to show.
    EXPECT_EQ(outcome.failures, QStringList({QString()}));
}

TEST_F(OpenHandlerTest, TheWorkBaseIsNamedAndABrokenOneIsReportedNotReplaced)
{
    const QString workBase = Paths::databasePath(Paths::WorkBase);
    writeDatabase(workBase, {makeGame(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("e4"))});
    const Outcome outcome = run(workBase);
    ASSERT_TRUE(outcome.database);
    EXPECT_EQ(outcome.database->name(), QStringLiteral("[WorkBase]"));
    // The first database is closed before its file is overwritten, and the list is emptied so that
    // TearDown does not delete it twice. Clearing the handlers takes the path out of the loading
    // files; otherwise the next run would be refused as already open.
    qDeleteAll(opened);
    opened.clear();
    handlers.clear();

    writeFile(workBase, "not a database at all");
    const Outcome broken = run(workBase);
    EXPECT_FALSE(broken.database);
    ASSERT_EQ(broken.failures.size(), 1);
    EXPECT_FALSE(broken.failures[0].isEmpty());
    QFile file(workBase);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not a database at all")) << "kept for the user to rescue";
}

TEST_F(OpenHandlerTest, ARelayIsDownloadedOnceAndItsFailuresNameTheAddress)
{
    LoopbackHttpServer server;
    server.route(QStringLiteral("/live.pgn"), HttpResponse::text(twoGames));
    server.route(QStringLiteral("/gone.pgn"), HttpResponse::text("not found", 404));
    const QString address = server.url(QStringLiteral("/live.pgn")).toString();

    OpenHandler *first = start(address);
    EXPECT_EQ(run(address).alreadyOpen, 1) << "the address is loading";
    ASSERT_TRUE(processEventsUntil([&] { return ended(first); }, 30000));
    ASSERT_TRUE(outcomes[first].database) << outcomes[first].failures.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(outcomes[first].database->size(), 2);
    // The refused second request must not have reached the server, so the count is that of the
    // first download alone.
    EXPECT_EQ(server.requestCount(QStringLiteral("/live.pgn")), 1);

    const QString gone = server.url(QStringLiteral("/gone.pgn")).toString();
    const Outcome failed = run(gone);
    ASSERT_EQ(failed.failures.size(), 1);
    // The message ends with the address on a line of its own, whatever text comes before it.
    EXPECT_TRUE(failed.failures[0].endsWith(QLatin1Char('\n') + gone)) << failed.failures[0].toStdString();
}

} // namespace

// A relay opened again (the next run's session) reopens its working copy with the user's own
// moves, and still fetches the address once, so games that arrived meanwhile are there even
// when every stored game had its result. An address that no longer answers leaves the copy.
TEST_F(OpenHandlerTest, AReopenedRelayMergesTheLatestDownloadIntoItsCopy)
{
    // The third game has the result "*", so the later download differs from the first by one
    // unfinished game.
    const QByteArray threeGames = twoGames + "\n[White \"Emil\"]\n[Black \"Fay\"]\n[Result \"*\"]\n\n1. c4 *\n";
    for (const bool answers : {true, false}) {
        LoopbackHttpServer server;
        server.route(QStringLiteral("/live.pgn"), HttpResponse::text(twoGames));
        const QString address = server.url(QStringLiteral("/live.pgn")).toString();
        {
            const Outcome first = run(address);
            ASSERT_TRUE(first.database);
            // The cast is unchecked and rests on a relay being opened as a ConvertedDatabase.
            auto *copy = static_cast<ConvertedDatabase *>(first.database);
            Game annotated = copy->game(1);
            // Goes past White's first move, so that c5 becomes a second Black reply beside the one
            // played. The change is made in a Game value and reaches the database only with
            // replace().
            annotated.forward(1);
            ASSERT_NE(annotated.addVariation(QStringLiteral("c5")), Game::NoNode);
            ASSERT_TRUE(copy->replace(1, annotated));
            copy->setAutoDelete(false); // as at quitting: the copy stays for the next run
            // Taken off the list before it is deleted here, or TearDown would delete it a second
            // time.
            opened.removeOne(copy);
            delete copy;
            handlers.clear(); // the address leaves the loading set
        }
        server.route(QStringLiteral("/live.pgn"), answers ? HttpResponse::text(threeGames) : HttpResponse::text("gone", 404));

        const Outcome again = run(address);
        ASSERT_TRUE(again.database) << again.failures.join(QLatin1Char('|')).toStdString();
        // One request for the first opening and one for this, also when the second is answered
        // with 404.
        EXPECT_EQ(server.requestCount(QStringLiteral("/live.pgn")), 2) << answers;
        // With an answer the two stored games and the new one make three; without one the copy
        // keeps its two.
        EXPECT_EQ(again.database->size(), answers ? 3 : 2);
        Game first = again.database->game(1);
        first.forward(1);
        EXPECT_EQ(first.variationCount(), 1) << "the user's move is kept";
        // Switched back on, so that the working copy goes when TearDown deletes this database.
        static_cast<ConvertedDatabase *>(again.database)->setAutoDelete(true);
        handlers.clear();
    }
}
