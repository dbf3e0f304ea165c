// The export front end: every format written from games in memory and from a database's
// game set, failures reported with the old file kept, and the native database export
// read back game for game.
#include "databasetestsupport.h"

#include <database.h>
#include <databasegamesource.h>
#include <csvexport.h>
#include <exporter.h>
#include <filtermodel.h>
#include <formatpgn.h>
#include <pgnimport.h>
#include <gameset.h>

#include <paths.h>
#include <progressmanager.h>
#include <progressoperation.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <mutex>

namespace {

using namespace databasetest;

Game diagramGame()
{
    Game game = gameFromPgn(QStringLiteral("[White \"White\"]\n[Black \"Black\"]\n\n1.e4 {[diagram]} e5 2.Nf3 "
                                           "{Again [diagram]} *\n"));
    return game;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Runs an export to its end, as the tab does: in the background where the format allows it.
bool exportAndWait(Exporter &exporter, ExportFormat format, std::shared_ptr<const GameSource> games,
    const QString &path, int *finished)
{
    QObject::connect(&exporter, &Exporter::finished, [finished] { ++*finished; });
    exporter.exportGames(format, std::move(games), path);
    return waitFor([finished] { return *finished > 0; });
}

class ExporterTest : public DatabaseTest
{ };

} // namespace

TEST_F(ExporterTest, ExportsEveryFormatAndReportsFailures)
{
    QDir dir(path(QStringLiteral("exports")));
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    auto games = std::make_shared<MemoryGameSource>(QStringLiteral("db"), QList<Game> {diagramGame(), diagramGame()});
    const struct
    {
        ExportFormat format;
        const char *name;
        QByteArray start;
    } cases[] = {
        {ExportPgn, "games.pgn", "[Event"},
        {ExportTqp, "games.tqp", "SQLite format 3"},
        {ExportHtml, "games.html", "<!DOCTYPE html>"},
        {ExportPdf, "games.pdf", "%PDF"},
        {ExportEpub, "games.epub", "PK"},
        {ExportCsv, "games.csv", "Nr,"},
    };
    // Every export gets the permissions of a new file, as the user's other files have.
    QFile reference(dir.filePath(QStringLiteral("reference")));
    ASSERT_TRUE(reference.open(QIODevice::WriteOnly));
    reference.close();
    for (const auto &c : cases) {
        Exporter exporter;
        int finished = 0;
        const QString target = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(exportAndWait(exporter, c.format, games, target, &finished)) << c.name;
        EXPECT_EQ(finished, 1) << c.name;
        EXPECT_TRUE(exporter.succeeded()) << c.name << ": " << exporter.errorString().toStdString();
        EXPECT_TRUE(contents(target).startsWith(c.start)) << c.name;
        EXPECT_EQ(QFileInfo(target).permissions(), QFileInfo(reference).permissions()) << c.name;
    }
    // One game as CSV and as a database, through the in-memory copy.
    Exporter single;
    single.exportGame(ExportCsv, diagramGame(), dir.filePath(QStringLiteral("one.csv")));
    EXPECT_EQ(contents(dir.filePath(QStringLiteral("one.csv"))).count('\n'), 2);
    single.exportGame(ExportTqp, diagramGame(), dir.filePath(QStringLiteral("one.tqp")));
    Database one(dir.filePath(QStringLiteral("one.tqp")));
    ASSERT_TRUE(one.open());
    ASSERT_EQ(one.size(), 1);
    Game expected = diagramGame();
    expected.setTag(TagPlyCount, QString::number(expected.plyCount()));
    EXPECT_EQ(pgnOf(one.game(1)), pgnOf(expected));

    // Unwritable targets (a folder holds the name): failure is reported, the folder stays.
    for (const auto &c : cases) {
        const QString folder = dir.filePath(QStringLiteral("blocked-") + QLatin1String(c.name));
        QDir().mkpath(folder);
        Exporter exporter;
        QString failure;
        QObject::connect(&exporter, &Exporter::failed, [&failure](const QString &m) { failure = m; });
        int finished = 0;
        ASSERT_TRUE(exportAndWait(exporter, c.format, games, folder, &finished)) << c.name;
        EXPECT_EQ(finished, 1) << c.name;
        EXPECT_FALSE(exporter.succeeded()) << c.name;
        EXPECT_FALSE(failure.isEmpty()) << c.name;
        EXPECT_TRUE(QFileInfo(folder).isDir()) << c.name;
    }
    // No temporary database is left behind.
    EXPECT_TRUE(dir.entryList({QStringLiteral(".*tqp")}, QDir::Files | QDir::Hidden).isEmpty())
        << dir.entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
}

// A game set of a database exported as a native database: the games in the set's order,
// an index the new file opens with, and an existing file replaced; a cancelled export
// keeps that file as it was.
TEST_F(ExporterTest, NativeDatabaseExportCopiesTheSetInItsOrder)
{
    const QList<Game> games = numberedGames(12);
    Database source(path(QStringLiteral("source.tqp")));
    ASSERT_TRUE(source.create());
    ASSERT_TRUE(importAll(source, games));

    const QString target = path(QStringLiteral("copy.tqp"));
    ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));
    const QList<int> order {9, 7, 2};
    int finished = 0;
    Exporter exporter;
    ASSERT_TRUE(exportAndWait(exporter, ExportTqp,
        std::make_shared<DatabaseGameSource>(GameSet(&source, order)), target, &finished));
    ASSERT_TRUE(exporter.succeeded()) << exporter.errorString().toStdString();

    {
        Database copy(target);
        ASSERT_TRUE(copy.open());
        ASSERT_EQ(copy.size(), 3);
        for (int row = 0; row < 3; ++row) {
            Game expected = games.at(order.at(row) - 1);
            expected.setTag(TagPlyCount, QString::number(expected.plyCount()));
            const Game stored = copy.game(row + 1);
            EXPECT_EQ(pgnOf(stored), pgnOf(expected)) << row;
        }
        // The index came along, or is rebuilt when the numbering of openings changed meanwhile.
        ASSERT_TRUE(waitForIndexing(copy));
        EXPECT_TRUE(copy.isIndexAvailable());
    }

    // Cancelled on the way (from the progress display, while the copy runs in the
    // background): the file stays as the last export left it.
    const QByteArray written = contents(target);
    Database large(path(QStringLiteral("large.tqp")));
    ASSERT_TRUE(large.create());
    ASSERT_TRUE(importAll(large, numberedGames(12000)));
    takeLogLines();
    const QMetaObject::Connection cancelling = QObject::connect(ProgressOperation::manager(),
        &ProgressManager::progress, [](int id, int) { ProgressOperation::manager()->cancel(id); });
    Exporter cancelled;
    finished = 0;
    ASSERT_TRUE(exportAndWait(cancelled, ExportTqp,
        std::make_shared<DatabaseGameSource>(GameSet::allGames(&large)), target, &finished));
    QObject::disconnect(cancelling);
    EXPECT_FALSE(cancelled.succeeded());
    EXPECT_TRUE(takeLogLines().join(QLatin1Char('\n')).contains(QStringLiteral("cancelled operation")));
    EXPECT_EQ(contents(target), written);
}

// The CSV list of a database's set, read from the headers alone, equals the list of the
// same games read whole.
TEST_F(ExporterTest, CsvFromHeadersEqualsCsvFromWholeGames)
{
    const QList<Game> games = numberedGames(40);
    Database source(path(QStringLiteral("source.tqp")));
    ASSERT_TRUE(source.create());
    ASSERT_TRUE(importAll(source, games));
    const QList<int> order {31, 4, 17, 4, 40};
    MemoryGameSource whole;
    for (int number : order)
        whole.append(source.game(number));
    CsvExport writer;
    ASSERT_TRUE(writer.saveFilter(DatabaseGameSource(GameSet(&source, order)), path(QStringLiteral("headers.csv"))));
    ASSERT_TRUE(writer.saveFilter(whole, path(QStringLiteral("whole.csv"))));
    const QList<QByteArray> fromHeaders = contents(path(QStringLiteral("headers.csv"))).split('\n');
    const QList<QByteArray> fromGames = contents(path(QStringLiteral("whole.csv"))).split('\n');
    ASSERT_EQ(fromHeaders.size(), 7);
    ASSERT_EQ(fromGames.size(), 7);
    for (int line = 1; line <= 5; ++line) {
        // The number column is the game's number in its database; in memory the row's.
        EXPECT_EQ(fromHeaders.at(line).left(fromHeaders.at(line).indexOf(',')).toInt(), order.at(line - 1));
        EXPECT_EQ(fromHeaders.at(line).mid(fromHeaders.at(line).indexOf(',')),
            fromGames.at(line).mid(fromGames.at(line).indexOf(',')))
            << line;
    }
}

// A whole database written as PGN, its games formatted on several threads, is the text of
// its games written one by one: the same bytes, in the database's order. The games mix
// the fixtures' texts in other alphabets and set-up positions with many plain games.
TEST_F(ExporterTest, PgnOfADatabaseIsItsGamesWrittenOneByOne)
{
    QList<Game> fixtures;
    QDirIterator files(QStringLiteral(FORMATS_FIXTURES), {QStringLiteral("*.pgn")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        PgnImport reader;
        reader.setVerbose(false);
        reader.setData(contents(files.next()));
        while (reader.hasNext())
            fixtures.append(reader.next());
    }
    ASSERT_GT(fixtures.size(), 10);
    QList<Game> games = numberedGames(2600);
    for (qsizetype i = 0; i < fixtures.size(); ++i)
        games.insert(i * 131 % games.size(), fixtures.at(i));
    Database source(path(QStringLiteral("source.tqp")));
    ASSERT_TRUE(source.create());
    ASSERT_TRUE(importAll(source, games));

    FormatPgn single;
    QString expected;
    for (int number = 1; number <= source.size(); ++number)
        expected += single.saveGame(source.game(number));
    FormatPgn writer;
    const QString target = path(QStringLiteral("all.pgn"));
    ASSERT_TRUE(writer.saveDatabase(DatabaseGameSource(&source), target, QStringLiteral("Exporting")))
        << writer.errorString().toStdString();
    const QByteArray written = contents(target);
    EXPECT_EQ(written.size(), expected.toUtf8().size());
    EXPECT_TRUE(written == expected.toUtf8());
    EXPECT_EQ(writer.filterToString(DatabaseGameSource(&source), QStringLiteral("Copying")), expected);
}

// A filtered game list sorted by a column other than the number, exported as the window
// exports it (in the background): the text of its games written one by one, in the list's
// order, while the progress moves in steps to its end.
TEST_F(ExporterTest, PgnOfASortedFilterIsItsGamesWrittenOneByOneInItsOrder)
{
    Database source(path(QStringLiteral("source.tqp")));
    ASSERT_TRUE(source.create());
    ASSERT_TRUE(importAll(source, numberedGames(4000)));
    QList<int> found;
    for (int number = 4000; number >= 1; number -= 2)
        found.append(number);
    FilterModel list(&source);
    list.setFilter(GameSet(&source, found), true);
    const int whiteColumn = int(
        std::find(std::begin(FilterModel::m_tags), std::end(FilterModel::m_tags), int(TagWhite)) - std::begin(FilterModel::m_tags));
    list.sort(whiteColumn, Qt::AscendingOrder);
    const GameSet sorted = list.filter();
    ASSERT_EQ(sorted.size(), 2000);
    ASSERT_FALSE(sorted.isSorted());

    FormatPgn single;
    QString expected;
    for (const int number : sorted)
        expected += single.saveGame(source.game(number));
    std::mutex mutex;
    QList<int> progress;
    const QMetaObject::Connection watching = QObject::connect(ProgressOperation::manager(), &ProgressManager::progress,
        [&](int, int percent) {
            const std::lock_guard lock(mutex);
            progress.append(percent);
        });
    Exporter exporter;
    int finished = 0;
    const QString target = path(QStringLiteral("sorted.pgn"));
    ASSERT_TRUE(exportAndWait(exporter, ExportPgn, std::make_shared<DatabaseGameSource>(sorted), target, &finished));
    QObject::disconnect(watching);
    ASSERT_TRUE(exporter.succeeded()) << exporter.errorString().toStdString();
    EXPECT_TRUE(contents(target) == expected.toUtf8());
    const std::lock_guard lock(mutex);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 100);
    EXPECT_TRUE(std::any_of(progress.cbegin(), progress.cend(), [](int percent) { return percent > 0 && percent < 100; }))
        << progress.size() << " steps";
}
