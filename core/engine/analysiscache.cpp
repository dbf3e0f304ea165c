/*
 * Keeps engine analysis in two SQLite tables: engines gives an engine name a number, and cache
 * holds one depth and one serialized line per engine number and position key. Reading and writing
 * both turn the name into its number with engineIndex first, then look for the row of that number
 * and position. Only add creates engine rows, so asking about an unknown engine leaves the tables
 * as they were. When a prepared statement fails, it is logged and the caller gets the same answer
 * as for a missing entry.
 */
#include "analysiscache.h"

#include "paths.h"
#include "sqlitedatabase.h"

#include "board.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// The primary key of cache allows one row per engine and position, so a second INSERT for the same
// pair would fail; add therefore has to choose between INSERT and UPDATE. The engines table does
// not force unique names: engineIndex looks a name up before inserting it.
const QList<QString> createStatements = {
    QStringLiteral("CREATE TABLE cache(engine_id INTEGER, position INTEGER, depth INTEGER, analysis BLOB,"
                   "PRIMARY KEY(engine_id, position))"),
    QStringLiteral("CREATE TABLE engines(engine_id INTEGER PRIMARY KEY, engine TEXT)"),
    QStringLiteral("CREATE INDEX index_engines ON engines(engine)"),
};

QString cachePath()
{
    return Paths::cacheDirectory() + QStringLiteral("/engine.cache");
}

} // namespace

AnalysisCache::AnalysisCache()
    : m_database(std::make_unique<SqliteDatabase>(cachePath(), createStatements))
{ }

AnalysisCache::~AnalysisCache() = default;

QString AnalysisCache::filename() const
{
    return m_database->path();
}

qint64 AnalysisCache::positionKey(const Board &board)
{
    // SQLite integers are signed 64-bit. The queries here compare keys only for equality, so a
    // negative key does no harm.
    return qint64(board.storedKey());
}

int AnalysisCache::engineIndex(const QString &engine, FindEngine mode)
{
    QSqlQuery query = m_database->prepare(QStringLiteral("SELECT engine_id FROM engines WHERE engine=?"));
    query.addBindValue(engine);
    if (!query.exec()) {
        m_database->logQuery(query);
        return -1;
    }
    if (query.next())
        return query.value(0).toInt();
    if (mode != CreateEngine)
        return -1;
    QSqlQuery insert = m_database->prepare(QStringLiteral("INSERT INTO engines(engine) VALUES(?)"));
    insert.addBindValue(engine);
    if (!insert.exec()) {
        m_database->logQuery(insert);
        return -1;
    }
    // engine_id is an INTEGER PRIMARY KEY, which SQLite makes an alias of the rowid, so the last
    // insert id is the new engine number.
    const QVariant id = insert.lastInsertId();
    return id.isValid() ? id.toInt() : -1;
}

int AnalysisCache::depth(int engineId, const Board &board)
{
    if (engineId == -1)
        return 0;
    QSqlQuery query = m_database->prepare(QStringLiteral("SELECT depth FROM cache WHERE engine_id=? AND position=?"));
    query.addBindValue(engineId);
    query.addBindValue(positionKey(board));
    if (!query.exec()) {
        m_database->logQuery(query);
        return 0;
    }
    return query.next() ? query.value(0).toInt() : 0;
}

bool AnalysisCache::contains(const QString &engine, const Board &board)
{
    return depth(engineIndex(engine, FindOnly), board) > 0;
}

void AnalysisCache::add(const QString &engine, const Board &board, const Analysis &line)
{
    if (line.timeElapsed() < minimumTime)
        return;
    const int id = engineIndex(engine, CreateEngine);
    if (id == -1)
        return;
    // With depth 18 stored, a new line of depth 18 is dropped and one of depth 20 replaces it. A
    // line of depth 0 never gets past this test, which keeps 0 free to mean "no row" below.
    const int stored = depth(id, board);
    if (stored >= line.depth())
        return;
    // Both statements name their parameters in the same order, so one set of bindings serves
    // either.
    QSqlQuery query = m_database->prepare(stored != 0
            ? QStringLiteral("UPDATE cache SET depth=?, analysis=? WHERE position=? AND engine_id=?")
            : QStringLiteral("INSERT INTO cache (depth, analysis, position, engine_id) VALUES (?, ?, ?, ?)"));
    query.addBindValue(line.depth());
    query.addBindValue(line.toByteArray());
    query.addBindValue(positionKey(board));
    query.addBindValue(id);
    if (!query.exec())
        m_database->logQuery(query);
}

Analysis AnalysisCache::cached(const QString &engine, const Board &board, int minimumDepth)
{
    const int id = engineIndex(engine, FindOnly);
    if (id == -1)
        return Analysis();
    QSqlQuery query
        = m_database->prepare(QStringLiteral("SELECT depth, analysis FROM cache WHERE engine_id=? AND position=?"));
    query.addBindValue(id);
    query.addBindValue(positionKey(board));
    if (!query.exec()) {
        m_database->logQuery(query);
        return Analysis();
    }
    if (!query.next() || query.value(0).toInt() < minimumDepth)
        return Analysis();
    Analysis line;
    line.fromByteArray(query.value(1).toByteArray());
    return line.keepLegalMoves(board);
}

void AnalysisCache::clear()
{
    m_database->exec(QStringLiteral("DELETE FROM cache"));
    m_database->exec(QStringLiteral("DELETE FROM engines"));
}

void AnalysisCache::clearExcept(const QList<QString> &engines)
{
    if (engines.isEmpty()) {
        clear();
        return;
    }
    // One placeholder per name, so three names give "?,?,?" and the names themselves are bound as
    // values.
    QList<QString> marks(engines.size(), QStringLiteral("?"));
    QSqlQuery query = m_database->prepare(
        QStringLiteral("DELETE FROM engines WHERE engine NOT IN (%1)").arg(marks.join(QLatin1Char(','))));
    for (const QString &engine : engines)
        query.addBindValue(engine);
    if (!query.exec()) {
        m_database->logQuery(query);
        return;
    }
    // This must come second: the subquery reads the engines that the first DELETE has left.
    m_database->exec(QStringLiteral("DELETE FROM cache WHERE engine_id NOT IN (SELECT engine_id FROM engines)"));
}
