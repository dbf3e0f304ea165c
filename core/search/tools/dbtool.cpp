// dbtool: command-line access to native databases, for a user at the shell and for scripts. Each
// verb prints what it did with its counts and times:
//   dbtool [--cache FOLDER] import DB FILE...   imports the files (DB is created when
//                                              missing): games imported, errors, speed
//   dbtool [--cache FOLDER] info DB             games, names, flags, the search index,
//                                              the file sizes, what the searches keep in
//                                              memory and the peak memory
//   dbtool [--cache FOLDER] search DB TEXT...   quick searches, one after another in one
//                                              process: per text the count, the time and
//                                              the first games with their remembered move;
//                                              at the end the peak memory
//   dbtool [--cache FOLDER] duplicates DB       the duplicate pairs: original, duplicate (on
//                                              standard error their count and the seconds)
//   dbtool [--cache FOLDER] sort DB COLUMN [desc]  sorts the game list by a column (its
//                                              header or number); with desc the ascending
//                                              list is then reversed: times, first games,
//                                              headers read and peak memory
//   dbtool [--cache FOLDER] export DB FILE [--filter TEXT] [--sort COLUMN [desc]]
//                                              writes the games as PGN as the window exports
//                                              its game list (in the background, with the
//                                              exporter's PGN writer): every game, or those
//                                              a quick search finds, in the order of a
//                                              column: the games written, seconds
// The search index lives in the cache folder: FOLDER, or the user's cache folder of
// this program; stored games get their opening numbers from the shipped opening index. Each verb is one
// function and one line of the verb table.
#include <database.h>
#include <databasegamesource.h>
#include <duplicatesearch.h>
#include <filtermodel.h>
#include <gamecolumns.h>
#include <indexfile.h>
#include <openingindexfile.h>
#include <quicksearch.h>

#include <abstractimport.h>
#include <formatpgn.h>
#include <gamesource.h>
#include <importfactory.h>
#include <paths.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include <sys/resource.h>

namespace {

void print(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
}

int fail(const QString &text)
{
    std::fprintf(stderr, "dbtool: %s\n", qPrintable(text));
    return 1;
}

// The index worker of an opening has ended; false when it found rows SQLite cannot read.
bool waitForIndexing(Database &database)
{
    while (database.isLockedBy(DatabaseProtection::Indexing))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return !database.isLockedBy(DatabaseProtection::Damaged);
}

QString damagedMessage(const Database &database)
{
    return IOStatus::error(IOStatus::Damaged, database.filename()).errorMessage();
}

int importFiles(const QStringList &arguments)
{
    const QString path = arguments.first();
    const QStringList files = arguments.mid(1);
    Database database(path);
    const IOStatus opened = QFileInfo::exists(path) ? database.open() : database.create();
    if (!opened)
        return fail(opened.errorMessage());
    waitForIndexing(database);
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<AbstractImport> importer(
        ImportFactory::importer(files, QStringLiteral("Importing %1").arg(files.join(QStringLiteral(", ")))));
    if (!importer)
        return fail(ImportFactory::lastError().errorMessage());
    const qint64 before = database.size();
    const IOStatus status = database.import(importer.get());
    const double seconds = qMax<qint64>(1, timer.nsecsElapsed()) / 1e9;
    const qint64 imported = database.size() - before;
    print(QStringLiteral("games imported: %1").arg(imported));
    print(QStringLiteral("errors: %1").arg(importer->errorCount()));
    print(QStringLiteral("seconds: %1").arg(seconds, 0, 'f', 3));
    print(QStringLiteral("games per second: %1").arg(qRound64(double(imported) / seconds)));
    return status ? 0 : fail(status.isCancelled() ? QStringLiteral("cancelled") : status.errorMessage());
}

// The most memory this process has held, in MB.
qint64 peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

int showInfo(const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    Database database(arguments.first());
    const IOStatus opened = database.open();
    if (!opened)
        return fail(opened.errorMessage());
    if (!waitForIndexing(database))
        return fail(damagedMessage(database));
    const qint64 openingMs = timer.elapsed();
    const qint64 games = database.size();
    print(QStringLiteral("games: %1").arg(games));
    print(QStringLiteral("players: %1").arg(database.tagCache().players().size()));
    print(QStringLiteral("events: %1").arg(database.tagCache().events().size()));
    print(QStringLiteral("sites: %1").arg(database.tagCache().sites().size()));
    print(QStringLiteral("flagged games: %1").arg(database.deletedGames().size()));
    print(database.isIndexAvailable()
            ? QStringLiteral("index: complete (%1 signatures)").arg(database.indexFile()->size())
            : QStringLiteral("index: incomplete (%1 of %2 signatures)")
                  .arg(database.indexFile()->size())
                  .arg(games));
    print(QStringLiteral("opened with its index in: %1 ms").arg(openingMs));
    // What the searches keep in memory per game: the signatures with their summaries, and the
    // columns read at opening (ECO codes, pawn departures, name ids, dates and main lines).
    const qint64 signatureBytes = qint64(database.indexFile()->size()) * (IndexFile::RecordSize + 2);
    qint64 columnBytes = 0;
    qint64 lineBytes = 0;
    if (const MemoryPass memory = database.memoryPass(); memory.columns()) {
        columnBytes = memory.columns()->memoryBytes();
        lineBytes = memory.columns()->mainlineBytes();
    }
    const auto perGame = [games](qint64 bytes) { return games ? QString::number(double(bytes) / games, 'f', 1) : QStringLiteral("-"); };
    print(QStringLiteral("signatures in memory: %1 bytes (%2 per game)").arg(signatureBytes).arg(perGame(signatureBytes)));
    print(QStringLiteral("columns in memory: %1 bytes (%2 per game, of them main lines %3 per game)")
              .arg(columnBytes)
              .arg(perGame(columnBytes))
              .arg(perGame(lineBytes)));
    print(QStringLiteral("peak memory MB: %1").arg(peakMegabytes()));
    print(QStringLiteral("database file: %1 bytes").arg(QFileInfo(database.filename()).size()));
    print(QStringLiteral("index file: %1 (%2 bytes)")
              .arg(database.indexFilename())
              .arg(QFileInfo(database.indexFilename()).size()));
    return 0;
}

// Opens the database and waits for its index; the error text when it cannot be opened.
QString openIndexed(Database &database)
{
    const IOStatus opened = database.open();
    if (!opened)
        return opened.errorMessage();
    return waitForIndexing(database) ? QString() : damagedMessage(database);
}

// Runs a verb's work on the database opened with its index; fails when it cannot be opened.
int withDatabase(const QString &path, const std::function<int(Database &)> &work)
{
    Database database(path);
    const QString error = openIndexed(database);
    return error.isEmpty() ? work(database) : fail(error);
}

int searchGames(const QStringList &arguments)
{
    return withDatabase(arguments.first(), [&](Database &database) {
        const QStringList texts = arguments.mid(1);
        for (const QString &text : texts) {
            QElapsedTimer timer;
            timer.start();
            QuickSearch search;
            search.setQuery(text);
            const GameSet found = search.execute(GameSet::allGames(&database), search.mode());
            const double seconds = timer.nsecsElapsed() / 1e9;
            if (!search.error().isEmpty())
                return fail(search.error());
            // Several searches are told apart by their texts.
            if (texts.size() > 1)
                print(QStringLiteral("search: %1").arg(text));
            print(QStringLiteral("games found: %1").arg(found.size()));
            print(QStringLiteral("seconds: %1").arg(seconds, 0, 'f', 6));
            QStringList first;
            for (qint64 i = 0; i < qMin<qint64>(found.size(), 20); ++i)
                first.append(QStringLiteral("%1 (%2)").arg(found[i]).arg(found.position(found[i])));
            print(QStringLiteral("first games (remembered move): %1").arg(first.join(QStringLiteral(", "))));
        }
        print(QStringLiteral("peak memory MB: %1").arg(peakMegabytes()));
        return 0;
    });
}

int listDuplicates(const QStringList &arguments)
{
    return withDatabase(arguments.first(), [&](Database &database) {
        QElapsedTimer timer;
        timer.start();
        DuplicateFinder finder(&database);
        finder.find();
        const double seconds = timer.nsecsElapsed() / 1e9;
        for (const DuplicateGame &pair : finder.duplicates())
            print(QStringLiteral("%1 %2").arg(pair.original).arg(pair.duplicate));
        // Apart from the pairs, for benchmarks.
        std::fprintf(stderr, "duplicates: %lld in %.3f s\n", qint64(finder.duplicates().size()), seconds);
        return 0;
    });
}

// A source that counts the games its readers hand out: the games an export wrote.
class CountedSource : public GameSource
{
public:
    explicit CountedSource(std::shared_ptr<const GameSource> games)
        : m_games(std::move(games))
    { }
    QString name() const override { return m_games->name(); }
    int size() const override { return m_games->size(); }
    int number(int row) const override { return m_games->number(row); }
    Game game(int row) const override { return m_games->game(row); }
    QString readBlockReason() const override { return m_games->readBlockReason(); }
    QObject *owner() const override { return m_games->owner(); }
    std::unique_ptr<Reader> reader() const override
    {
        return std::make_unique<CountingReader>(m_games->reader(), m_read);
    }
    qint64 read() const { return m_read; }

private:
    class CountingReader : public Reader
    {
    public:
        CountingReader(std::unique_ptr<Reader> rows, qint64 &read)
            : m_rows(std::move(rows))
            , m_read(read)
        { }
        bool next(Game *game) override { return counted(m_rows->next(game)); }
        bool next(Game *game, std::function<void(Game *)> *finish) override
        {
            return counted(m_rows->next(game, finish));
        }

    private:
        bool counted(bool more)
        {
            m_read += more;
            return more;
        }
        std::unique_ptr<Reader> m_rows;
        qint64 &m_read;
    };

    std::shared_ptr<const GameSource> m_games;
    mutable qint64 m_read = 0;
};

int columnOf(const QString &text);
int usage();

int exportGames(const QStringList &arguments)
{
    const QStringList options = arguments.mid(2);
    const qsizetype filterAt = options.indexOf(QLatin1String("--filter"));
    const qsizetype sortAt = options.indexOf(QLatin1String("--sort"));
    const QString filter = filterAt >= 0 ? options.value(filterAt + 1) : QString();
    const int column = sortAt >= 0 ? columnOf(options.value(sortAt + 1)) : 0;
    const bool descending = sortAt >= 0 && options.value(sortAt + 2) == QLatin1String("desc");
    if ((filterAt >= 0 && filterAt + 1 >= options.size()) || column < 0 || column >= FilterModel::ColumnCount)
        return usage();
    return withDatabase(arguments.first(), [&](Database &database) {
        // The game list of a window: its filter (every game, or what the search found) in
        // the order of the column.
        FilterModel list(&database);
        if (!filter.isEmpty()) {
            QuickSearch search;
            search.setQuery(filter);
            const GameSet found = search.execute(GameSet::allGames(&database), search.mode());
            if (!search.error().isEmpty())
                return fail(search.error());
            list.setFilter(found, true);
        }
        if (sortAt >= 0) {
            // The list starts in ascending number order: the other way first.
            if (column <= 1)
                list.sort(1, Qt::DescendingOrder);
            list.sort(column, Qt::AscendingOrder);
            if (descending)
                list.sort(column, Qt::DescendingOrder);
        }
        QElapsedTimer timer;
        timer.start();
        const CountedSource games(std::make_shared<DatabaseGameSource>(list.filter()));
        // On a thread of its own, which reads the database through a connection of its own,
        // as the window's exporter writes PGN (the exporter itself draws for other formats).
        FormatPgn writer;
        bool saved = false;
        std::thread([&] {
            saved = writer.saveFilter(games, arguments.at(1),
                QStringLiteral("Exporting games to %1").arg(QFileInfo(arguments.at(1)).fileName()));
        }).join();
        if (!saved)
            return fail(writer.errorString());
        print(QStringLiteral("games exported: %1").arg(games.read()));
        print(QStringLiteral("seconds: %1").arg(timer.nsecsElapsed() / 1e9, 0, 'f', 3));
        return 0;
    });
}

// The column of a header text ("White", "Date"; the first "Elo") or a number.
int columnOf(const QString &text)
{
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (isNumber)
        return number;
    for (int column = 0; column < FilterModel::ColumnCount; ++column) {
        if (text.compare(QLatin1String(FilterModel::m_columns[column]), Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

int sortGames(const QStringList &arguments)
{
    return withDatabase(arguments.first(), [&](Database &database) {
        const int column = columnOf(arguments.at(1));
        if (column < 0 || column >= FilterModel::ColumnCount)
            return fail(QStringLiteral("no column %1").arg(arguments.at(1)));
        FilterModel model(&database);
        const auto timed = [&model, column](Qt::SortOrder order, const QString &label) {
            QElapsedTimer timer;
            timer.start();
            model.sort(column, order);
            print(QStringLiteral("%1 seconds: %2").arg(label).arg(timer.nsecsElapsed() / 1e9, 0, 'f', 6));
            QStringList first;
            for (int row = 0; row < qMin(10, model.rowCount()); ++row)
                first.append(model.data(model.index(row, 1)).toString());
            print(QStringLiteral("%1 first games: %2").arg(label, first.join(QStringLiteral(", "))));
        };
        // Column 1 ascending is the order the list starts in: sort it the other way first.
        if (column == 1)
            model.sort(1, Qt::DescendingOrder);
        timed(Qt::AscendingOrder, QStringLiteral("sorted"));
        if (arguments.value(2) == QLatin1String("desc"))
            timed(Qt::DescendingOrder, QStringLiteral("reversed"));
        print(QStringLiteral("games: %1").arg(model.rowCount()));
        print(QStringLiteral("headers read: %1").arg(model.headerReads()));
        print(QStringLiteral("peak memory MB: %1").arg(peakMegabytes()));
        return 0;
    });
}

struct Verb
{
    const char *name;
    const char *arguments;
    int minimumArguments;
    int (*run)(const QStringList &arguments);
};

const Verb verbs[] = {
    {"import", "DB FILE...", 2, importFiles},
    {"info", "DB", 1, showInfo},
    {"search", "DB TEXT...", 2, searchGames},
    {"duplicates", "DB", 1, listDuplicates},
    {"sort", "DB COLUMN [desc]", 2, sortGames},
    {"export", "DB FILE [--filter TEXT] [--sort COLUMN [desc]]", 2, exportGames},
};

int usage()
{
    std::fprintf(stderr, "dbtool: command-line access to native databases\nusage:\n");
    for (const Verb &verb : verbs)
        std::fprintf(stderr, "  dbtool [--cache FOLDER] %s %s\n", verb.name, verb.arguments);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dbtool"));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    Paths::setDataRoot(Paths::dataRootFor(QCoreApplication::applicationDirPath()));
    // Imported games get their opening numbers from the shipped index.
    OpeningIndexFile::install();
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--cache")) {
        Paths::setCacheRoot(arguments.at(1));
        arguments = arguments.mid(2);
    }
    if (arguments.isEmpty())
        return usage();
    const QString name = arguments.takeFirst();
    for (const Verb &verb : verbs) {
        if (name == QLatin1String(verb.name))
            return arguments.size() < verb.minimumArguments ? usage() : verb.run(arguments);
    }
    return usage();
}
