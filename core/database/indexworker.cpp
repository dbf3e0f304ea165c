/*
 * Compares the signatures found in the index file with the number of games taken when the worker
 * was made, and computes those that are lacking. run() calls read() first, and the count it
 * returns selects recreateIndex(), extend() or neither. Rebuilding ends in extend() as well, which
 * resumes after the last signature m_index holds. The signatures change only in small scopes that
 * hold changingMemory(), while the row queries stay outside them.
 */
#include "indexworker.h"

#include "database.h"
#include "databasequery.h"
#include "gameset.h"
#include "indexfile.h"

#include <log.h>
#include <progressoperation.h>
#include <services.h>

#include <QElapsedTimer>

namespace {

void debug(const QString &text)
{
    Services::log()->debug(LogArea::Index, text);
}

} // namespace

IndexWorker::IndexWorker(Database *database, IndexFile *index)
    : m_name(database->name())
    , m_database(database)
    , m_index(index)
    , m_filename(database->filename())
    , m_games(int(database->size()))
{ }

void WorkerPool::index(IndexFile *index)
{
    start(new IndexWorker(qobject_cast<Database *>(database()), index));
}

void IndexWorker::run()
{
    const int present = read();
    if (present != m_games) {
        // With 1000 games, a count of 0 rebuilds from game 1, 400 goes on from game 401, and 1000
        // skips both. An empty database gives 0 on both sides and builds nothing.
        if (present == 0)
            recreateIndex();
        else
            extend();
    }
    // Reached after a cancelled extension too, as the results of both calls above are ignored.
    m_database->scanGameColumns();
    emit finished(WorkerType::Index);
}

int IndexWorker::read()
{
    QElapsedTimer timer;
    timer.start();
    QList<GameSignature> signatures;
    const int read = m_index->read(m_filename, m_games, signatures);
    if (read < 0) {
        discard();
        debug(QStringLiteral("no index for '%1'").arg(m_filename));
        return 0;
    }
    {
        // The file has been read into a local list by now, so passes on other threads wait only
        // while the list is handed over.
        const auto changing = m_database->changingMemory();
        m_index->adopt(std::move(signatures));
    }
    // Must follow adopt(): the check looks the signatures up in m_index, by game number.
    if (!verifySignatures()) {
        discard();
        return 0;
    }
    if (read == m_games) {
        debug(QStringLiteral("read cache (%1 games) of '%2' in %3 ms.")
                  .arg(read)
                  .arg(m_filename)
                  .arg(timer.elapsed()));
    } else {
        debug(QStringLiteral("read partial cache (%1/%2 games) of '%3' in %4 ms.")
                  .arg(read)
                  .arg(m_games)
                  .arg(m_filename)
                  .arg(timer.elapsed()));
    }
    return read;
}

bool IndexWorker::verifySignatures()
{
    const int count = m_index->size();
    if (count == 0)
        return true;
    QList<int> sample;
    // The cases keep the numbers distinct and at least 1, so that the rows read can be counted
    // against the sample: 8 games give 1, 7 and 8, and 100 give 1, 50, 99 and 100.
    if (count == 1)
        sample = {1};
    else if (count == 2)
        sample = {1, 2};
    else if (count <= 10)
        sample = {1, count - 1, count};
    else
        sample = {1, count / 2, count - 1, count};
    DatabaseQuery query(m_database->connection());
    query.exec(IndexColumns, GameSet(nullptr, sample));
    int checked = 0;
    while (query.next()) {
        ++checked;
        if (!(signature(query) == (*m_index)[query.id()])) {
            debug(QStringLiteral("signature for game %1 of '%2' does not match index")
                      .arg(query.id())
                      .arg(m_filename));
            return false;
        }
    }
    // A sampled row SQLite cannot read is damage of the file, not of the index.
    if (query.endedOnDamage())
        m_database->noteDamaged();
    // A sampled game that cannot be read (its row gone, or the file busy in another process)
    // proves nothing against the index: it is kept.
    if (checked < sample.size())
        debug(QStringLiteral("%1 of %2 sampled games of '%3' read, index kept")
                  .arg(checked)
                  .arg(sample.size())
                  .arg(m_filename));
    return true;
}

bool IndexWorker::recreateIndex()
{
    debug(QStringLiteral("recreating cache for '%1'").arg(m_filename));
    {
        const auto changing = m_database->changingMemory();
        m_index->create(m_filename, m_games);
    }
    return extend();
}

bool IndexWorker::extend()
{
    const int present = m_index->size();
    ProgressOperation progress(m_database, tr("Indexing %1").arg(m_name), m_games - present);
    DatabaseQuery query(m_database->connection());
    // The rows arrive in game order, so that each signature lands at its game's place.
    if (present == 0) {
        query.exec(IndexColumns);
    } else {
        query.exec(DatabaseQuery::selectStatement(IndexColumns)
                + QStringLiteral(" WHERE game_id>%1 ORDER BY game_id").arg(present),
            IndexColumns, GameSet(nullptr));
    }
    debug(QStringLiteral("extending index (games %1-%2) for '%3'")
              .arg(present + 1)
              .arg(m_games)
              .arg(m_filename));
    while (query.next()) {
        if (progress.isCancelled()) {
            debug(QStringLiteral("cancel indexing of '%1'").arg(m_filename));
            m_index->close();
            return false;
        }
        // The signature is worked out before the lock is taken, so passes wait only for the
        // append.
        const GameSignature found = signature(query);
        {
            const auto changing = m_database->changingMemory();
            m_index->append(found);
        }
        progress.nextStep();
    }
    m_index->flush();
    // Rows SQLite cannot read end the index short, for good: the file is damaged.
    if (query.endedOnDamage())
        m_database->noteDamaged();
    return true;
}

void IndexWorker::discard()
{
    {
        // The lock covers the clearing alone and is released before the file is removed.
        const auto changing = m_database->changingMemory();
        m_index->clear();
    }
    m_index->removeFile();
}

GameSignature IndexWorker::signature(const DatabaseQuery &query)
{
    // A row with extra information is read as a whole game, which fills the signature on the way;
    // for others the moves, the result, both ratings and the year are enough.
    if (query.hasExtraInformation()) {
        GameSignature signature;
        query.game(&signature);
        return signature;
    }
    return query.gameMoves().signature(
        query.result(), query.whiteElo(), query.blackElo(), query.date().year());
}
