/*
 * Chooses the connection when database() is called, not when the value is built, so the calling
 * thread decides; DatabaseBatch runs its statements on top of that.
 */
#include "delayedconnection.h"

#include "sqldatabase.h"

#include <QThread>

#include <utility>

DelayedConnection::DelayedConnection(const SqlDatabase *source)
    : m_source(source)
{ }

DelayedConnection::DelayedConnection(const DelayedConnection &other)
    : m_source(other.m_source)
{ }

// Takes only the source; an open connection stays with other, whose destructor deletes it.
DelayedConnection::DelayedConnection(DelayedConnection &&other)
    : m_source(other.m_source)
{ }

DelayedConnection &DelayedConnection::operator=(const DelayedConnection &other)
{
    if (this == &other)
        return *this;
    // The open connection belongs to the previous source, so database() must open a new one.
    delete std::exchange(m_connection, nullptr);
    m_source = other.m_source;
    return *this;
}

DelayedConnection::~DelayedConnection()
{
    delete m_connection;
}

SqlDatabase *DelayedConnection::database()
{
    if (m_connection)
        return m_connection;
    if (QThread::currentThread() == m_source->thread())
        return const_cast<SqlDatabase *>(m_source);
    m_connection = new SqlDatabase;
    // setReadOnly() matters only before this point; an open connection is reused as it is.
    if (m_readOnly)
        m_connection->openReadOnly(m_source->filename());
    else
        m_connection->open(m_source->filename());
    return m_connection;
}

DatabaseBatch::DatabaseBatch(const DelayedConnection &connection)
    : m_connection(connection)
{
    m_connection.setReadOnly(false);
}

DatabaseBatch::DatabaseBatch(DatabaseBatch &&other)
    : m_connection(other.m_connection)
{ }

void DatabaseBatch::execute(const QString &statement, const QList<QList<QVariant>> &columns)
{
    QSqlQuery query = m_connection.database()->prepare(statement);
    for (const QList<QVariant> &column : columns)
        query.addBindValue(column);
    // Columns {1, 2} and {a, b} run as two rows: (1, a) and (2, b).
    query.execBatch();
}
