/*
 * Finds and strips extra tags in two passes over a database. A scan picks candidate games by their
 * index signature, then decodes the annotation records of those games alone to count the names.
 * Removal works on the game set the scan left behind, so a scan has to come first: with an empty
 * set nothing is read or written. Each operation ends with one signal.
 */
#include "extratags.h"

#include "database.h"
#include "databasequery.h"
#include "nativeencoder.h"
#include "nativeextradecoder.h"

#include <delayedconnection.h>
#include <progressoperation.h>
#include <sqldatabase.h>

#include <game.h>
#include <gamesignature.h>

ExtraTags::ExtraTags(Database *database, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_games(database)
{ }

void ExtraTags::scan()
{
    m_tagCounts.clear();
    const qint64 size = m_database->size();
    ProgressOperation progress(
        m_database, tr("Looking for extra tags in %1").arg(m_database->name()), int(2 * size));
    m_games = GameSet(m_database);
    for (qint64 game = 1; game <= size; ++game) {
        if (progress.isCancelled())
            break;
        if (m_database->signature(int(game)).containsAttribute(GameSignature::ExtraTags))
            m_games.append(int(game));
        progress.nextStep();
    }
    if (progress.isCancelled()) {
        emit cancelled();
        return;
    }
    // The total began at two steps per game, the worst case. The second pass needs one per
    // candidate: 1000 games with 30 candidates give 1000 and 1030.
    progress.setSteps(size, size + m_games.size());
    if (!m_games.isEmpty()) {
        DatabaseQuery query = m_database->gameList(DatabaseQuery::column(DatabaseQuery::GameIdIndex)
                | DatabaseQuery::column(DatabaseQuery::GameIndex),
            m_games);
        while (!progress.isCancelled() && query.next()) {
            for (const QString &name : NativeExtraDecoder(query.gameData()).tags())
                ++m_tagCounts[name];
            progress.nextStep();
        }
    }
    emit scanned();
}

void ExtraTags::remove(const QStringList &names)
{
    ProgressOperation progress(m_database, tr("Removing selected extra tags from %1").arg(m_database->name()),
        int(2 * m_games.size()));
    // Held from the first read, so that no edit made meanwhile is overwritten by the
    // records read here. The lock refuses reading to everyone else: this reads and
    // writes through the calling thread's own connection directly.
    m_database->lock(DatabaseProtection::RemovingTags);
    QList<QVariant> records;
    QList<QVariant> ids;
    if (!m_games.isEmpty()) {
        DatabaseQuery query(m_database->connection());
        query.exec(DatabaseQuery::AllColumns, m_games);
        while (!progress.isCancelled() && query.next()) {
            Game game = query.game();
            bool changed = false;
            // removeTag() stands left of the || so that it runs for every name; the other way
            // round, the first hit would skip the rest.
            for (const QString &name : names)
                changed = game.removeTag(name) || changed;
            if (changed) {
                records.append(NativeEncoder(game).annotations());
                ids.append(query.id());
            } else {
                // A game that needs no write takes its second step here. With 10 games and 4
                // changed, reading takes 6 * 2 + 4 steps and the write 4, 20 in all.
                progress.nextStep();
            }
            progress.nextStep();
        }
    }
    // Read once, so that a cancel arriving during the write cannot report written games as
    // cancelled.
    const bool wasCancelled = progress.isCancelled();
    if (!wasCancelled && !records.isEmpty()) {
        DelayedConnection connection = m_database->connection();
        connection.database()->setAutoCommitting(false);
        DatabaseBatch(connection)
            .execute(QStringLiteral("UPDATE games SET game=? WHERE game_id=?"), {records, ids});
        connection.database()->setAutoCommitting(true);
        progress.nextSteps(int(records.size()));
    }
    // Released before the signal, so that receivers do not meet this lock.
    m_database->unlock(DatabaseProtection::RemovingTags);
    if (wasCancelled)
        emit cancelled();
    else
        emit removed(names);
}
