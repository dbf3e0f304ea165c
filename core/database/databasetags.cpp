// The values of one tag over many games, distinct names, player renames and merges, and
// counts: read from the columns, the name caches and the index, no record decoded.
#include "database.h"
#include "gameset.h"

#include <sqldatabase.h>

#include <partialdate.h>
#include <taglist.h>

#include <QHash>
#include <QSqlQuery>

namespace {

// The one way a column's name reaches a statement: from the fixed column table.
QString columnStatement(Database::Column column)
{
    // The column name is put in as text because SQL placeholders can stand only for values.
    // Ordering by game_id gives the resulting list the order of the game numbers.
    return QStringLiteral("SELECT %1 FROM games ORDER BY game_id").arg(Database::m_columnNames.at(column));
}

// An id is the name's position in the list, counted from 0: with five names 0 to 4 are valid, and
// -1 or 5 gives an empty string instead of reading past the end.
QString nameOf(const QStringList &names, int id)
{
    return id >= 0 && id < names.size() ? names.at(id) : QString();
}

} // namespace

// Picks the source by column: ids translated through a name cache, numbers from the in-memory
// signatures, or the column's values as stored. A tag without a column gives an empty list.
QStringList Database::tagValueList(Tag tag)
{
    if (!canRead() || !m_tagColumns.contains(tag))
        return {};
    const Column column = m_tagColumns.value(tag);
    switch (column) {
    case WhiteColumn:
    case BlackColumn:
    case EventColumn:
    case SiteColumn:
        return tagValueList(column, m_tagCaches.cache(tag).values());
    case ResultColumn:
    case WhiteEloColumn:
    case BlackEloColumn:
        // The signatures hold these three values, so no statement is run while the index is
        // available; otherwise the case falls through to the plain column read.
        if (isIndexAvailable())
            return tagValueList(column);
        [[fallthrough]];
    default:
        return connection().database()->queryToList(columnStatement(column));
    }
}

QStringList Database::tagValueList(Column column, const QStringList &names)
{
    if (!canRead())
        return {};
    DelayedConnection delayed = connection();
    QSqlQuery query = delayed.database()->exec(columnStatement(column));
    QStringList values;
    values.reserve(m_size);
    while (query.next())
        values.append(nameOf(names, query.value(0).toInt()));
    return values;
}

// Reads from the signatures alone. Games are numbered from 1 but list positions from 0, so game 1
// lands at position 0. Without an index the list is empty.
QStringList Database::tagValueList(Column column)
{
    const MemoryPass memory = memoryPass();
    if (!memory.isIndexAvailable())
        return {};
    QStringList values;
    values.reserve(memory.games());
    for (int game = 1; game <= memory.games(); ++game) {
        const GameSignature &signature = memory.index()[game];
        switch (column) {
        case ResultColumn:
            values.append(QString::number(int(signature.result())));
            break;
        case WhiteEloColumn:
            values.append(QString::number(signature.whiteElo()));
            break;
        case BlackEloColumn:
            values.append(QString::number(signature.blackElo()));
            break;
        default:
            return {};
        }
    }
    return values;
}

// Returns one value per game of the set, in the set's order. The statement asks for no order, so
// the rows are first gathered by game number and then read out by walking the set; a game without
// a row gives an empty string, which keeps the list aligned with the set.
QStringList Database::tagValueList(Tag tag, const GameSet &set)
{
    if (!canRead() || !m_tagColumns.contains(tag))
        return {};
    const Column column = m_tagColumns.value(tag);
    const bool names = TagCaches::isStored(tag);
    const QStringList nameList = names ? m_tagCaches.cache(tag).values() : QStringList();
    // The numbers are the set's integers, formatted here.
    const QString statement = QStringLiteral("SELECT game_id, %1 FROM games WHERE game_id IN (%2)")
                                  .arg(m_columnNames.at(column), set.toString(QString(), QString()));
    DelayedConnection delayed = connection();
    QSqlQuery query = delayed.database()->exec(statement);
    QHash<int, QString> byGame;
    byGame.reserve(set.size());
    while (query.next()) {
        const QVariant value = query.value(1);
        byGame.insert(query.value(0).toInt(), names ? nameOf(nameList, value.toInt()) : value.toString());
    }
    QStringList values;
    values.reserve(set.size());
    for (const int game : set)
        values.append(byGame.value(game));
    return values;
}

// Both colours share the players cache, so the list for White also holds names found only with
// Black. Tags other than these four give an empty list.
QStringList Database::tagUniqueValues(Tag tag)
{
    if (!canRead())
        return {};
    switch (tag) {
    case TagWhite:
    case TagBlack:
        return m_tagCaches.players().uniqueValues();
    case TagEvent:
        return m_tagCaches.events().uniqueValues();
    case TagSite:
        return m_tagCaches.sites().uniqueValues();
    default:
        return {};
    }
}

// Writes only the five tags listed here, to every game of the set, and returns false when none of
// them is given or the statement fails. The rows are written first and memory follows only on
// success, so a failed statement leaves the signatures and in-memory columns as they were.
bool Database::updateStandardTags(const GameSet &set, const TagList &tags)
{
    static const Tag Writable[] = {TagEvent, TagSite, TagDate, TagEventDate, TagRound};
    QStringList assignments;
    QList<QVariant> values;
    QHash<Tag, QVariant> written;
    for (const Tag tag : Writable) {
        if (!tags.contains(tag))
            continue;
        const QString text = tags.value(tag);
        // Assignments and values grow together, so each placeholder meets its own value: with only
        // Event and Round given, Event binds at 0 and Round at 1.
        assignments.append(m_columnNames.at(m_tagColumns.value(tag)) + QStringLiteral("=?"));
        if (tag == TagEvent || tag == TagSite)
            values.append(m_tagCaches.cache(tag).add(text));
        else if (tag == TagDate || tag == TagEventDate)
            values.append(PartialDate(text).toInt());
        else
            values.append(text);
        written.insert(tag, values.last());
    }
    if (assignments.isEmpty())
        return false;
    SqlDatabase *db = m_connection;
    QSqlQuery query = db->prepare(QStringLiteral("UPDATE games SET %1 WHERE game_id IN %2")
                                      .arg(assignments.join(QLatin1Char(',')), set.toString(QStringLiteral("("), QStringLiteral(")"))));
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        db->logQuery(query);
        return false;
    }
    // The signatures and the in-memory columns follow the rows (a scan running now is not adopted).
    auto changing = changingMemory();
    if (tags.contains(TagDate)) {
        const int year = PartialDate(tags.value(TagDate)).year();
        for (const int game : set) {
            if (game < 1 || game > m_index.size())
                continue;
            GameSignature signature = m_index.signature(game);
            // Only the year changes; the result and ratings are passed back as they were because
            // setMetadata takes all four.
            signature.setMetadata(signature.result(), signature.whiteElo(), signature.blackElo(), year);
            m_index.replace(game, signature);
        }
    }
    ++m_columnWrites;
    const int columnGames = m_gameColumns.size();
    for (const int game : set) {
        // These columns can cover fewer games than the set names, for instance after renamePlayer
        // has cleared them.
        if (game < 1 || game > columnGames)
            continue;
        if (tags.contains(TagEvent))
            m_gameColumns.setEvent(game, written.value(TagEvent).toInt());
        if (tags.contains(TagSite))
            m_gameColumns.setSite(game, written.value(TagSite).toInt());
        if (tags.contains(TagDate))
            m_gameColumns.setDate(game, written.value(TagDate).toInt());
    }
    // Directly connected slots run inside the emit, so the lock is given up first and is not held
    // while they work.
    changing.unlock();
    setModified(true);
    emit gamesChanged();
    return true;
}

// If the new name is free, only the name cache is renamed; if it is taken, the two players are
// merged by moving the games to the existing id. Merging id 7 into 3 turns every 7 in white or
// black into 3. An unknown old name or a failed merge returns false.
bool Database::renamePlayer(const QString &from, const QString &to)
{
    if (!canWrite(QStringLiteral("rename player")))
        return false;
    TagCache &players = m_tagCaches.players();
    const int fromId = players.indexOf(from);
    if (fromId < 0)
        return false;
    const int toId = players.indexOf(to);
    if (toId < 0) {
        players.rename(from, to);
    } else {
        // A merge: the games move first and the old name goes last, all in one
        // transaction, so no game is ever left pointing at a missing name.
        SqlDatabase *db = m_connection;
        if (!db->setAutoCommitting(false))
            return false;
        bool moved = true;
        for (const QString &statement : {QStringLiteral("UPDATE games SET white=? WHERE white=?"),
                 QStringLiteral("UPDATE games SET black=? WHERE black=?")}) {
            QSqlQuery query = db->prepare(statement);
            query.bindValue(0, toId);
            query.bindValue(1, fromId);
            if (!query.exec()) {
                db->logQuery(query);
                moved = false;
                break;
            }
        }
        // The in-memory player columns follow the rows (a scan running now is not adopted)
        // before the old name goes: a search on another thread that finds both names or only
        // the new one finds the games either way.
        if (moved) {
            const auto changing = changingMemory();
            ++m_columnWrites;
            m_gameColumns.movePlayer(fromId, toId);
        }
        if (moved)
            players.remove(from);
        // Turning auto-committing on again is what commits. After a failed update it is not tried,
        // and the moves already made are rolled back.
        if (!moved || !db->setAutoCommitting(true)) {
            db->rollback();
            // The cache may have lost the old name through remove already, so it is read again
            // once the rows are restored.
            players.retrieve();
            // The games keep the old name: the columns that named the new one are read again
            // at the next opening, the searches read the rows meanwhile.
            if (moved) {
                const auto changing = changingMemory();
                m_gameColumns.clear();
            }
            return false;
        }
    }
    setModified(true);
    emit gamesChanged();
    return true;
}

// A game with the player on both sides matches the OR once and counts once. An unknown name and a
// failed query both give 0.
int Database::gamesByPlayer(const QString &player)
{
    const int id = m_tagCaches.players().indexOf(player);
    if (id < 0)
        return 0;
    DelayedConnection delayed = connection();
    SqlDatabase *db = delayed.database();
    QSqlQuery query = db->prepare(QStringLiteral("SELECT COUNT(*) FROM games WHERE white=? OR black=?"));
    query.bindValue(0, id);
    query.bindValue(1, id);
    if (!query.exec() || !query.next()) {
        db->logQuery(query);
        return 0;
    }
    return query.value(0).toInt();
}

DatabaseQuery Database::frequentPlayers(Color color, const GameSet &set)
{
    DatabaseQuery query(connection(), DatabaseQuery::StorageOrder);
    if (!canRead())
        return query;
    const QString column = color == White ? QStringLiteral("white") : QStringLiteral("black");
    // arg fills both places of %1 but leaves %where, which is no numbered marker, for the query to
    // replace. The left join keeps games whose player id has no row in players.
    const QString statement = QStringLiteral(
        "SELECT player, COUNT(*) AS extra FROM games LEFT JOIN players ON %1=player_id %where GROUP BY %1 "
        "ORDER BY extra DESC LIMIT 30")
                                  .arg(column);
    const int name = color == White ? DatabaseQuery::WhiteIndex : DatabaseQuery::BlackIndex;
    query.exec(statement, DatabaseQuery::column(DatabaseQuery::Index(name)) | DatabaseQuery::column(DatabaseQuery::ExtraIndex), set);
    return query;
}

// Answers from counts held in memory, without running a statement. A category not listed gives an
// invalid QVariant.
QVariant Database::metadata(MetadataCategory category) const
{
    switch (category) {
    case GamesCount:
        return QVariant(qint64(m_size));
    case PlayersCount:
        return QVariant(qint64(m_tagCaches.players().size()));
    case EventsCount:
        return QVariant(qint64(m_tagCaches.events().size()));
    case SitesCount:
        return QVariant(qint64(m_tagCaches.sites().size()));
    case DeletedCount:
        return QVariant(qint64(m_deleted.size()));
    }
    return QVariant();
}
