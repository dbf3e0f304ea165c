// A prepared statement over a database, kept as text with its positional values, run later
// to give the game set of the numbers in its first result column. The text is the
// program's own; whatever came from a user travels in the values.
#pragma once

#include "gameset.h"

#include <QList>
#include <QString>
#include <QVariant>

class Database;

class GameSetQuery
{
public:
    explicit GameSetQuery(Database *database);
    GameSetQuery(Database *database, const QString &query, const QList<QVariant> &values);

    QString query() const { return m_query; }
    QList<QVariant> values() const { return m_values; }
    // Runs on the calling thread's connection; the empty set for an empty query or a
    // statement that fails.
    GameSet exec() const;

private:
    Database *m_database;
    QString m_query;
    QList<QVariant> m_values;
};
