// The background worker that runs a database's clean-up, or a reorder, on the global
// thread pool. The database takes its lock Cleanup before the worker starts and takes
// over the outcome when the worker's end reaches its thread.
#pragma once

#include "gameset.h"

#include <workerpool.h>

class Database;

class CleanupWorker : public AbstractWorker
{
    Q_OBJECT

public:
    // A plain clean-up: the games keep their order.
    explicit CleanupWorker(Database *database);
    // A reorder: the games in the set's order.
    explicit CleanupWorker(const GameSet &games);

    void run() override;

private:
    GameSet m_games;
};
