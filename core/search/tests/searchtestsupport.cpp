/*
 * Builds the databases the search tests run on. PGN text is first written as a UTF-8 file in the
 * test's temporary root and then goes the way of a fixture file: a new database, an importer
 * picked for the file, the import with its index.
 */
#include "searchtestsupport.h"

#include <abstractimport.h>
#include <importfactory.h>

#include <QFile>

#include <algorithm>

namespace searchtest {

QString SearchTest::fixture(const QString &name)
{
    return QStringLiteral(SEARCH_FIXTURES "/") + name;
}

std::unique_ptr<Database> SearchTest::importFile(const QString &pgnFile, const QString &name)
{
    auto database = std::make_unique<Database>(path(name));
    EXPECT_TRUE(database->create());
    processEventsUntil([&] { return !database->isLockedBy(DatabaseProtection::Indexing); });
    const std::unique_ptr<AbstractImport> importer(ImportFactory::importer(pgnFile, QStringLiteral("Importing")));
    EXPECT_TRUE(importer);
    // EXPECT_TRUE does not leave the function, so a missing importer has to be skipped here.
    if (importer) {
        EXPECT_TRUE(database->import(importer.get()));
    }
    EXPECT_TRUE(database->isIndexAvailable());
    return database;
}

std::unique_ptr<Database> SearchTest::importText(const QString &pgn, const QString &name)
{
    const QString file = path(name + QStringLiteral(".pgn"));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pgn.toUtf8());
    // Closing flushes the text before the importer opens the file.
    out.close();
    return importFile(file, name);
}

QList<int> numbers(const GameSet &set)
{
    return set.toList();
}

QList<int> sorted(const GameSet &set)
{
    QList<int> list = set.toList();
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace searchtest
