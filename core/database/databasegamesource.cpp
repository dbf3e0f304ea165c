#include "databasegamesource.h"

#include "database.h"

DatabaseGameSource::DatabaseGameSource(Database *database)
    : m_database(database)
{ }

DatabaseGameSource::DatabaseGameSource(const GameSet &set)
    : m_database(set.database())
    , m_set(set)
{ }

QString DatabaseGameSource::name() const
{
    return m_database->name();
}

int DatabaseGameSource::size() const
{
    return int(m_set ? m_set->size() : m_database->size());
}

int DatabaseGameSource::number(int row) const
{
    return m_set ? m_set->value(row) : row + 1;
}

Game DatabaseGameSource::game(int row) const
{
    return m_database->game(number(row));
}

QString DatabaseGameSource::readBlockReason() const
{
    return m_database->readLockReason();
}

QObject *DatabaseGameSource::owner() const
{
    return m_database;
}
