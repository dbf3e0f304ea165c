// Brings a database's search index up to date in the background each time the database
// is opened: reads the index file, spot-checks it against the stored games, and then
// accepts it, extends it with the games it lacks or rebuilds it. It runs while the
// database holds its lock Indexing, reads through its own connection and is the only
// writer of the index file meanwhile; it changes the signatures in memory, which passes on
// other threads read, under the database's lock.
#pragma once

#include <workerpool.h>

#include <gamesignature.h>

#include <QString>

class Database;
class DatabaseQuery;
class IndexFile;

class IndexWorker : public AbstractWorker
{
    Q_OBJECT

public:
    // The columns read for each game: game_id, result, date, white_elo, black_elo, fen,
    // mainline and game.
    static constexpr int IndexColumns = 59041;

    // Made on the database's thread, which holds the lock Indexing from then on.
    IndexWorker(Database *database, IndexFile *index);

    void run() override;
    // The number of valid signatures read; 0 when the index is missing or refused.
    int read();
    // A new empty index, filled by extend().
    bool recreateIndex();
    // Appends the signatures of the games the index lacks; false when cancelled.
    bool extend();
    // The spot check of games 1, N/2, N-1 and N against the stored games.
    bool verifySignatures();
    // The signature of the query's current game.
    static GameSignature signature(const DatabaseQuery &query);

private:
    // Drops the signatures read and the file.
    void discard();

    QString m_name;
    Database *m_database;
    IndexFile *m_index;
    QString m_filename;
    int m_games;
};
