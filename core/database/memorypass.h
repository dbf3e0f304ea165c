// A pass over what a database keeps of every game in memory: the signatures of its search index
// with their summaries, and its columns. Searches and trees on any thread read them through a
// pass, which holds them steady: every write of them (a game saved, replaced or truncated, tags
// edited, players merged, columns adopted after a scan or a clean-up) waits for the passes that
// run. So a pass is short: it reads no rows, waits for no other thread and processes no events,
// and a thread holds one pass at a time. What it read is to be looked at again, in a new pass,
// after the rows are read: the games may have changed meanwhile.
#pragma once

#include "indexfile.h"

#include <shared_mutex>

class GameColumns;

class MemoryPass
{
public:
    // Made by Database::memoryPass(), which holds the lock.
    MemoryPass(std::shared_lock<std::shared_mutex> lock, const IndexFile &index, const GameColumns *columns, qint64 games)
        : m_lock(std::move(lock))
        , m_index(index)
        , m_columns(columns)
        , m_games(games)
    { }

    // The signatures of games 1 to index().size().
    const IndexFile &index() const { return m_index; }
    // The columns of every game, or null while they are not known for every game (during
    // indexing, while a clean-up reads them again or after another program wrote the file).
    const GameColumns *columns() const { return m_columns; }
    // The number of games of the database during the pass.
    qint64 games() const { return m_games; }
    bool isIndexAvailable() const { return m_index.size() == m_games; }

private:
    std::shared_lock<std::shared_mutex> m_lock;
    const IndexFile &m_index;
    const GameColumns *m_columns;
    qint64 m_games;
};
