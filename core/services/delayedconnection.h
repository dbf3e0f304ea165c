// Stands for a connection to the same file as a given SqlDatabase: on the thread that
// owns that database it is the database itself; on any other thread it opens a private
// connection to the file on first use. Copies never carry an open connection, so the
// value is cheap to pass around.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class SqlDatabase;

class DelayedConnection
{
public:
    explicit DelayedConnection(const SqlDatabase *source);
    DelayedConnection(const DelayedConnection &other);
    DelayedConnection(DelayedConnection &&other);
    DelayedConnection &operator=(const DelayedConnection &other);
    ~DelayedConnection();

    SqlDatabase *database();
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

private:
    bool m_readOnly = false;
    SqlDatabase *m_connection = nullptr;
    const SqlDatabase *m_source;
};

// Runs one statement over many rows of bound values through a delayed connection.
class DatabaseBatch
{
public:
    explicit DatabaseBatch(const DelayedConnection &connection);
    DatabaseBatch(DatabaseBatch &&other);

    // One inner list per placeholder: the inner lists are the columns of the rows.
    void execute(const QString &statement, const QList<QList<QVariant>> &columns);

private:
    DelayedConnection m_connection;
};
