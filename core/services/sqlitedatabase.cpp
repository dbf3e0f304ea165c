/*
 * Shares one SQLite connection among all objects on the same file by counting references in a
 * process-wide table. The constructor finds or makes the connection name and the first user opens
 * the file; the last destructor closes and removes the connection. The mutex covers the table and
 * the opening, so a second object waits until the file is ready. Statements look the connection up
 * by name each time, so no handle is stored that could block its removal.
 */
#include "sqlitedatabase.h"

#include "log.h"
#include "services.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlError>

namespace {

struct Shared
{
    QString file;
    int references = 0;
};

QMutex g_mutex;
QHash<QString, Shared> g_connections;

// The file as one name, so that two spellings of it share a connection.
QString sameFile(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The file's base name in upper case; another file of that base name already open gets
// a numbered name of its own instead of writing into the first one's file.
QString connectionFor(const QString &path)
{
    const QString base = QFileInfo(path).baseName().toUpper();
    const QString file = sameFile(path);
    QString name = base;
    // Stops at a free name or at the one that already belongs to this file. With "a/sessions.db"
    // open as "SESSIONS", "b/sessions.db" gets "SESSIONS#2", and a second object on it finds
    // "SESSIONS#2" again.
    for (int n = 2; g_connections.contains(name) && g_connections.value(name).file != file; ++n)
        name = QStringLiteral("%1#%2").arg(base).arg(n);
    return name;
}

} // namespace

SqliteDatabase::SqliteDatabase(const QString &path, const QList<QString> &statements)
    : m_path(path)
{
    QMutexLocker locker(&g_mutex);
    m_name = connectionFor(path);
    Shared &shared = g_connections[m_name];
    shared.file = sameFile(path);
    // Only the first user's statements count; those of later objects on the same file are ignored.
    if (shared.references++ == 0)
        openShared(statements);
}

SqliteDatabase::~SqliteDatabase()
{
    QMutexLocker locker(&g_mutex);
    if (--g_connections[m_name].references > 0)
        return;
    g_connections.remove(m_name);
    {
        QSqlDatabase database = QSqlDatabase::database(m_name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QString SqliteDatabase::asideName(const QString &path)
{
    const QString base
        = QStringLiteral("%1.broken-%2")
              .arg(path, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    QString name = base;
    // Two files set aside within the same second would get the same name, so the later one ends in
    // "-2".
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = QStringLiteral("%1-%2").arg(base).arg(n);
    return name;
}

bool SqliteDatabase::isValid(QSqlDatabase &database)
{
    if (!database.open())
        return false;
    // The driver opens any file; only a first statement shows whether it is a database.
    QSqlQuery query(database);
    if (query.exec(QStringLiteral("PRAGMA schema_version")))
        return true;
    // The query lets go of the connection before it is closed, and the closed file can then be
    // renamed.
    query = QSqlQuery();
    database.close();
    return false;
}

void SqliteDatabase::openShared(const QList<QString> &statements)
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    database.setDatabaseName(m_path);
    if (QFileInfo::exists(m_path)) {
        // A usable file keeps its content and runs none of the statements, so a table added to
        // them later does not appear in files that already exist.
        if (isValid(database))
            return;
        const QString aside = asideName(m_path);
        // The broken file is never overwritten: if it cannot be moved, the connection stays
        // closed.
        if (!QFile::rename(m_path, aside)) {
            Services::log()->error(LogArea::Database,
                QStringLiteral("'%1' cannot be opened and cannot be moved aside").arg(m_path));
            return;
        }
        // SQLite's companion files belong to the broken file.
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            QFile::rename(m_path + QLatin1String(suffix), aside + QLatin1String(suffix));
        Services::log()->warning(LogArea::Database,
            QStringLiteral("'%1' cannot be opened: kept as '%2', starting afresh").arg(m_path, aside));
    }
    // No file of this name exists at this point, so opening creates an empty one for the
    // statements to fill.
    if (!isValid(database))
        return;
    for (const QString &statement : statements) {
        QSqlQuery query(database);
        query.exec(statement);
    }
}

QSqlDatabase SqliteDatabase::database() const
{
    // The false keeps Qt from opening a closed connection by itself, so a file that was refused
    // stays closed.
    return QSqlDatabase::database(m_name, false);
}

bool SqliteDatabase::isOpen() const
{
    return database().isOpen();
}

void SqliteDatabase::logQuery(const QSqlQuery &query) const
{
    if (!query.lastError().isValid())
        return;
    Services::log()->error(LogArea::Database,
        QStringLiteral("SQL error '%1' in query: %2 for %3")
            .arg(query.lastError().text(), query.lastQuery(), QFileInfo(m_path).fileName()));
}

QSqlQuery SqliteDatabase::exec(const QString &statement)
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(statement))
        logQuery(query);
    return query;
}

QSqlQuery SqliteDatabase::prepare(const QString &statement)
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        logQuery(query);
    return query;
}
