/*
 * Wraps one SQLite connection from opening to removal and runs statements on it. The three opening
 * methods first close what was open, then go through openAndValidate, and record the file name
 * only on success. Failures of exec, prepare, queryToList and execBatch reach the log through
 * logQuery and logError, while value and queryToCount report them only by their result. The
 * auto-commit flag decides whether a write stands alone or joins the open transaction.
 */
#include "sqldatabase.h"

#include "log.h"
#include "services.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>

std::atomic<quint32> SqlDatabase::m_connectionId {0};
bool SqlDatabase::m_showErrors = true;

SqlDatabase::SqlDatabase(QObject *parent)
    : QObject(parent)
{
    // The atomic increment gives each object its own number, also across threads; the first
    // connection is "TQP1".
    const quint32 id = ++m_connectionId;
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("TQP%1").arg(id));
}

SqlDatabase::~SqlDatabase()
{
    // The name is read before the handle is dropped, and the handle is dropped before
    // removeDatabase, because Qt warns about a connection that is still referenced. Copies from
    // database() and live queries should be gone by now.
    const QString name = m_database.connectionName();
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

bool SqlDatabase::openAndValidate(const QString &fileName)
{
    m_database.setDatabaseName(fileName);
    if (!m_database.open())
        return false;
    if (validateDatabase())
        return true;
    m_database.close();
    return false;
}

// Replaces an existing file: its content is lost even if opening the new one then fails. Closing
// comes first because the file may be the one this object has open.
bool SqlDatabase::create(const QString &fileName)
{
    close();
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        return false;
    if (!openAndValidate(fileName))
        return false;
    m_filename = fileName;
    return true;
}

bool SqlDatabase::open(const QString &fileName)
{
    close();
    if (!openAndValidate(fileName))
        return false;
    m_filename = fileName;
    return true;
}

bool SqlDatabase::openReadOnly(const QString &fileName)
{
    close();
    if (!openAndValidate(fileName))
        return false;
    m_openReadOnly = true;
    exec(QStringLiteral("PRAGMA query_only=1"));
    m_filename = fileName;
    return true;
}

bool SqlDatabase::validateDatabase()
{
    // The driver opens any file; only a first statement shows whether it is a database.
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("PRAGMA schema_version"))) {
        logQuery(query);
        return false;
    }
    return query.exec();
}

void SqlDatabase::close()
{
    m_database.close();
}

// The query comes back even after a failure, so callers that need to know must look at its
// lastError or isActive.
QSqlQuery SqlDatabase::exec(const QString &statement, Mode mode)
{
    QSqlQuery query(m_database);
    query.setForwardOnly(mode == ForwardOnly);
    if (!query.exec(statement))
        logQuery(query);
    return query;
}

QSqlQuery SqlDatabase::prepare(const QString &statement)
{
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    if (query.prepare(statement))
        return query;
    // The driver refuses an empty statement without saying why.
    if (!query.lastError().isValid() && m_showErrors)
        Services::log()->error(LogArea::Database,
            QStringLiteral("SQL error '%1' in query: %2 for %3")
                .arg(QStringLiteral("nothing to prepare"), statement,
                    QFileInfo(m_database.databaseName()).fileName()));
    else
        logQuery(query);
    return query;
}

void SqlDatabase::setQuery(int number, const QString &statement)
{
    m_queries.insert(number, statement);
}

// An unregistered number gives an empty statement, which the other overload logs as "nothing to
// prepare".
QSqlQuery SqlDatabase::prepare(int number)
{
    return prepare(m_queries.value(number));
}

// An invalid QVariant means either a failed statement or no row; neither is logged.
QVariant SqlDatabase::value(const QString &statement)
{
    QSqlQuery query(m_database);
    if (!query.exec(statement) || !query.next())
        return {};
    return query.value(0);
}

int SqlDatabase::queryToCount(const QString &statement)
{
    QSqlQuery query(m_database);
    if (!query.exec(statement) || !query.next())
        return -1;
    return query.value(0).toInt();
}

QStringList SqlDatabase::queryToList(const QString &statement)
{
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    QStringList list;
    if (!query.exec(statement)) {
        logQuery(query);
        return list;
    }
    while (query.next())
        list << query.value(0).toString();
    return list;
}

void SqlDatabase::setReadOnly(bool readOnly)
{
    exec(QStringLiteral("PRAGMA query_only=%1").arg(readOnly ? 1 : 0));
}

bool SqlDatabase::setAutoCommitting(bool on)
{
    // Switching off twice does not nest: the second call changes nothing and returns true.
    if (on == m_autoCommitting)
        return true;
    m_autoCommitting = on;
    return on ? m_database.commit() : m_database.transaction();
}

bool SqlDatabase::rollback()
{
    if (m_autoCommitting)
        return false;
    m_autoCommitting = true;
    return m_database.rollback();
}

// Saves the work so far and begins the next transaction at once, so auto-commit stays off;
// rollback, in contrast, returns to auto-commit.
bool SqlDatabase::commit()
{
    if (m_autoCommitting)
        return false;
    if (!m_database.commit())
        Services::log()->error(
            LogArea::Database, QStringLiteral("SQL commit error '%1'").arg(m_database.lastError().text()));
    return m_database.transaction();
}

void SqlDatabase::execBatch(const QString &statement, const QVariantList &values)
{
    // SQLite does not nest transactions, so one is opened here only when none is running. It
    // spares a separate commit for each value.
    if (m_autoCommitting)
        exec(QStringLiteral("BEGIN TRANSACTION"));
    QSqlQuery query(m_database);
    query.prepare(statement);
    // The whole list belongs to the one placeholder: three values run the statement three times.
    query.addBindValue(values);
    if (!query.execBatch())
        logQuery(query);
    if (m_autoCommitting)
        exec(QStringLiteral("COMMIT"));
}

void SqlDatabase::logQuery(const QSqlQuery &query) const
{
    logError(query.lastError(), query.lastQuery());
}

void SqlDatabase::logError(const QSqlError &error, const QString &statement) const
{
    // An error without content is dropped here, which is why prepare words the empty statement
    // itself.
    if (!error.isValid() || !m_showErrors)
        return;
    Services::log()->error(LogArea::Database,
        QStringLiteral("SQL error '%1' in query: %2 for %3")
            .arg(error.text(), statement, QFileInfo(m_database.databaseName()).fileName()));
}
