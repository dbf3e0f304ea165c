/*
 * Serves database rows to game consumers, either one at a time by row number or as a stream from a
 * single query. An optional set decides the route: without it, rows stand for the whole database
 * and row numbers translate directly. The streaming reader owns its query, so each reader advances
 * independently of game().
 */
#include "databasegamesource.h"

#include "database.h"
#include "databasequery.h"

namespace {

class QueryReader : public GameSource::Reader
{
public:
    explicit QueryReader(DatabaseQuery &&rows)
        : m_rows(std::move(rows))
    { }
    bool next(Game *game) override
    {
        if (!m_rows.next())
            return false;
        *game = m_rows.game();
        return true;
    }
    // Splits the work of a row: the header is filled in here, while decoding the moves is left to
    // the callback. The callback owns its copy of the stored moves, so it stays usable after the
    // reader has stepped on.
    bool next(Game *game, std::function<void(Game *)> *finish) override
    {
        if (!m_rows.next())
            return false;
        *game = m_rows.header();
        *finish = [moves = m_rows.storedMoves()](Game *header) { moves.addTo(header); };
        return true;
    }

private:
    DatabaseQuery m_rows;
};

} // namespace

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
    // Rows count from 0 and games from 1: without a set, row 0 is game 1.
    return m_set ? m_set->value(row) : row + 1;
}

Game DatabaseGameSource::game(int row) const
{
    return m_database->game(number(row));
}

GameSet DatabaseGameSource::gameSet() const
{
    return m_set ? *m_set : GameSet::allGames(m_database);
}

QString DatabaseGameSource::readBlockReason() const
{
    return m_database->readLockReason();
}

QObject *DatabaseGameSource::owner() const
{
    return m_database;
}

std::unique_ptr<GameSource::Reader> DatabaseGameSource::reader() const
{
    constexpr int columns = DatabaseQuery::AllColumns;
    return std::make_unique<QueryReader>(
        m_set ? m_database->gameList(columns, *m_set) : m_database->gameList(columns));
}
