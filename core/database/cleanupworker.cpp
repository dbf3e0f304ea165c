/*
 * A clean-up and a reorder are the same job, Database::cleanup on the worker's game set;
 * WorkerPool's two starters differ in how they fill it.
 */
#include "cleanupworker.h"

#include "database.h"

CleanupWorker::CleanupWorker(Database *database)
    : m_games(database)
{ }

CleanupWorker::CleanupWorker(const GameSet &games)
    : m_games(games)
{ }

void CleanupWorker::run()
{
    m_games.database()->cleanup(m_games);
    emit finished(WorkerType::Cleanup);
}

void WorkerPool::cleanup()
{
    start(new CleanupWorker(qobject_cast<Database *>(database())));
}

void WorkerPool::reorder(const GameSet &games)
{
    start(new CleanupWorker(games));
}
