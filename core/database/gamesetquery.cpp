/*
 * Runs the kept statement on a connection asked for at exec() time and collects column 0 of each
 * row, in row order, as game numbers.
 */
#include "gamesetquery.h"

#include "database.h"

#include <sqldatabase.h>

#include <QSqlQuery>

GameSetQuery::GameSetQuery(Database *database)
    : m_database(database)
{ }

GameSetQuery::GameSetQuery(Database *database, const QString &query, const QList<QVariant> &values)
    : m_database(database)
    , m_query(query)
    , m_values(values)
{ }

GameSet GameSetQuery::exec() const
{
    GameSet result(m_database);
    if (m_query.isEmpty())
        return result;
    DelayedConnection connection = m_database->connection();
    SqlDatabase *db = connection.database();
    if (!db)
        return result;
    QSqlQuery query = db->prepare(m_query);
    // Forward-only mode has to be chosen before exec(); the rows are read once, front to back.
    query.setForwardOnly(true);
    for (int i = 0; i < m_values.size(); ++i)
        query.bindValue(i, m_values.at(i));
    if (!query.exec()) {
        db->logQuery(query);
        return result;
    }
    while (query.next())
        result.append(query.value(0).toInt());
    return result;
}
