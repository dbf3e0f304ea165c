/*
 * Builds a SELECT from a bit set of columns and an optional game set, runs it and turns its rows
 * into values or games. Each exec() first releases the previous statement and its temporary table,
 * then records where each column will stand in the result, then runs the new text. The accessors
 * find their values through that record, so it must match the statement's column order. How a set
 * is written depends on its size, its order and whether it covers the whole database.
 */
#include "databasequery.h"

#include "database.h"
#include "gameset.h"
#include "nativedecoder.h"

#include <log.h>
#include <services.h>
#include <sqldatabase.h>

#include <QFileInfo>
#include <QSqlError>

#include <atomic>
#include <utility>

namespace {

// Entry i is the SQL name of the column with Index i, so the order must follow the enum.
const char *const columnNames[DatabaseQuery::IndexCount] = {"game_id", "whiteplayer", "blackplayer", "event",
    "site", "result", "round", "date", "eventdate", "white_elo", "black_elo", "eco", "length", "fen",
    "mainline", "game", "white", "black", "event_id", "site_id", "extra"};

// Only the view joins the name tables.
constexpr int nameColumns = DatabaseQuery::column(DatabaseQuery::WhiteIndex)
    | DatabaseQuery::column(DatabaseQuery::BlackIndex) | DatabaseQuery::column(DatabaseQuery::EventIndex)
    | DatabaseQuery::column(DatabaseQuery::SiteIndex);

// Temporary tables are named apart, so that queries on one connection never share one.
std::atomic<quint32> temporaryTables {0};

// The selected columns in bit order, and the table or view that has them.
QString columnList(int columns)
{
    QString names;
    for (int i = 0; i < DatabaseQuery::IndexCount; ++i) {
        if (columns & (1 << i)) {
            if (!names.isEmpty())
                names += QLatin1Char(',');
            names += QLatin1String(columnNames[i]);
        }
    }
    return names;
}

QString tableOf(int columns)
{
    return (columns & nameColumns) ? QStringLiteral("fullgames") : QStringLiteral("games");
}

} // namespace

DatabaseQuery::DatabaseQuery(const DelayedConnection &connection, QueryOrder order)
    : m_connection(std::make_unique<DelayedConnection>(connection))
    , m_order(order)
{
    // Marks every column as not selected, so the accessors read as null until an exec().
    defineColumns(0);
}

// Taking the connection and clearing the table name leaves the source with nothing to release, so
// the temporary table is dropped once, by its new holder.
DatabaseQuery::DatabaseQuery(DatabaseQuery &&other) noexcept
    : m_connection(std::move(other.m_connection))
    , m_query(std::move(other.m_query))
    , m_deleted(std::move(other.m_deleted))
    , m_temporaryTable(std::exchange(other.m_temporaryTable, QString()))
    , m_order(other.m_order)
    , m_endedOnDamage(other.m_endedOnDamage)
{
    std::copy(std::begin(other.m_columns), std::end(other.m_columns), std::begin(m_columns));
}

DatabaseQuery &DatabaseQuery::operator=(DatabaseQuery &&other) noexcept
{
    if (this != &other) {
        // This query's own table must be dropped while its name and connection are still here; the
        // assignments below overwrite both.
        release();
        m_connection = std::move(other.m_connection);
        m_query = std::move(other.m_query);
        m_deleted = std::move(other.m_deleted);
        m_temporaryTable = std::exchange(other.m_temporaryTable, QString());
        m_order = other.m_order;
        m_endedOnDamage = other.m_endedOnDamage;
        std::copy(std::begin(other.m_columns), std::end(other.m_columns), std::begin(m_columns));
    }
    return *this;
}

DatabaseQuery::~DatabaseQuery()
{
    release();
}

// Ends the current statement and drops the temporary table this query made.
void DatabaseQuery::release()
{
    // A moved-from query has neither connection nor statement.
    if (!m_connection)
        return;
    m_query.finish();
    if (m_temporaryTable.isEmpty())
        return;
    // Destroys the old statement before the drop, since SQLite refuses to drop a table while a
    // SELECT on the same connection is still reading.
    m_query = QSqlQuery();
    SqlDatabase *db = m_connection->database();
    const bool readOnly = db->isOpenReadOnly();
    // Read-only mode is lifted for the drop alone and then restored, leaving the connection in the
    // mode it was found in.
    if (readOnly)
        db->setReadOnly(false);
    db->exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(m_temporaryTable));
    if (readOnly)
        db->setReadOnly(true);
    m_temporaryTable.clear();
}

// Maps each Index to its place in the result, or -1 when absent. Selecting GameIdIndex,
// ResultIndex and LengthIndex (bits 0, 5 and 12) gives them positions 0, 1 and 2.
void DatabaseQuery::defineColumns(int columns)
{
    int position = 0;
    for (int i = 0; i < IndexCount; ++i)
        m_columns[i] = (columns & (1 << i)) ? position++ : -1;
}

QString DatabaseQuery::selectStatement(int columns)
{
    return QStringLiteral("SELECT %1 FROM %2").arg(columnList(columns), tableOf(columns));
}

bool DatabaseQuery::next()
{
    // False from the statement can mean the end of the rows or a failed read; only the error left
    // behind tells them apart.
    if (m_query.next())
        return true;
    // The rows before the damage were all there is: the list, the index or the copy is short.
    m_endedOnDamage = Database::isDamaging(m_query.lastError());
    if (m_endedOnDamage) {
        const SqlDatabase *db = m_connection->database();
        Services::log()->error(LogArea::Database,
            QStringLiteral("the database file '%1' is damaged: %2")
                .arg(db ? QFileInfo(db->filename()).fileName() : QString(), m_query.lastError().text()));
    }
    return false;
}

bool DatabaseQuery::run(const QString &statement)
{
    m_query = m_connection->database()->exec(statement);
    // True means that the statement ran, not that it has rows.
    return m_query.isActive();
}

bool DatabaseQuery::exec(int columns)
{
    release();
    defineColumns(columns);
    return run(
        selectStatement(columns) + (m_order == SetOrder ? QStringLiteral(" ORDER BY game_id") : QString()));
}

// Already stands on the row when it returns true, so the accessors can be used at once; calling
// next() first would step past it.
bool DatabaseQuery::exec(int columns, int game)
{
    release();
    defineColumns(columns);
    return run(selectStatement(columns) + QStringLiteral(" WHERE game_id=%1").arg(game)) && m_query.next();
}

// Whether the set is exactly every game, 1 to N: then the statement needs no clause.
bool DatabaseQuery::coversDatabase(const GameSet &set) const
{
    if (!set.database() || set.isEmpty() || !set.isFull())
        return false;
    // Strictly ascending numbers from 1 whose last equals their count can have no gap: 1,2,3
    // passes, while 1,3 fails because its last is 3 and its size 2.
    return set.isLinearAll() || (set.first() == 1 && set.last() == set.size() && set.isStrictlyAscending());
}

QString DatabaseQuery::createTemporaryTable(const GameSet &set)
{
    // The name is stored before the table is created, so release() cleans up whatever follows. The
    // atomic counter keeps names distinct across threads too.
    m_temporaryTable = QStringLiteral("tempgames%1").arg(++temporaryTables);
    SqlDatabase *db = m_connection->database();
    const bool readOnly = db->isOpenReadOnly();
    if (readOnly)
        db->setReadOnly(false);
    db->exec(QStringLiteral("CREATE TEMP TABLE %1 (ordinal INTEGER PRIMARY KEY, number INTEGER)")
                 .arg(m_temporaryTable));
    QVariantList numbers;
    numbers.reserve(set.size());
    for (const int game : set)
        numbers.append(game);
    // The ordinals follow the order of insertion, which is the set's.
    db->execBatch(QStringLiteral("INSERT INTO %1 (number) VALUES (?)").arg(m_temporaryTable), numbers);
    if (readOnly)
        db->setReadOnly(true);
    return QStringLiteral("temp.") + m_temporaryTable;
}

// An IN clause only tests membership: it gives no order and returns a repeated number's game once.
// Callers that need the set's order or its repeats must join instead. A set of 10000 games is
// still written inline; one of 10001 goes into a table.
QString DatabaseQuery::setClause(const GameSet &set)
{
    if (set.size() <= InlineLimit)
        return QStringLiteral(" WHERE game_id IN (%1)").arg(set.toString(QString(), QString()));
    return QStringLiteral(" WHERE game_id IN (SELECT number FROM %1)").arg(createTemporaryTable(set));
}

bool DatabaseQuery::exec(int columns, const GameSet &set)
{
    release();
    defineColumns(columns);
    if (set.isEmpty())
        return false;
    // A statement over all games needs neither a list nor a temporary table, and in SetOrder it
    // still sorts by game_id, which is this set's order.
    if (coversDatabase(set))
        return exec(columns);
    // For a strictly ascending set, sorting by game_id is the set's own order and there are no
    // repeats to lose, so the plain clause is enough. A set 3,1,3 would come back as 1,3 and has
    // to take the join below.
    if (m_order == StorageOrder || set.isStrictlyAscending()) {
        return run(selectStatement(columns) + setClause(set)
            + (m_order == SetOrder ? QStringLiteral(" ORDER BY game_id") : QString()));
    }

    // The set's own order: each entry joined to its game by number and read in entry order.
    QString with;
    QString source;
    if (set.size() <= OrderedInlineLimit) {
        // Only an estimate to avoid repeated growth: 1000 entries reserve 14040 characters.
        with.reserve(40 + 14 * set.size());
        with += QStringLiteral("WITH wanted(ordinal, number) AS (VALUES ");
        // Ordinals start at 1 and carry the order into SQL: the set 7,3,7 becomes
        // (1,7),(2,3),(3,7), and its rows come back as 7, 3, 7.
        qint64 ordinal = 0;
        for (const int game : set) {
            if (ordinal > 0)
                with += QLatin1Char(',');
            with += QStringLiteral("(%1,%2)").arg(++ordinal).arg(game);
        }
        with += QStringLiteral(") ");
        source = QStringLiteral("wanted");
    } else {
        source = createTemporaryTable(set) + QStringLiteral(" AS wanted");
    }
    // From the entries, each game looked up by its number: SQLite would otherwise join the
    // other way round, scanning the entries once for every game of the database.
    return run(with
        + QStringLiteral("SELECT %1 FROM %2 CROSS JOIN %3 ON game_id=wanted.number ORDER BY wanted.ordinal")
              .arg(columnList(columns), source, tableOf(columns)));
}

// An empty set means no restriction here, unlike exec(columns, set), which then runs nothing.
// Ordering is left to the caller's statement, since the clause adds none.
bool DatabaseQuery::exec(const QString &statement, int columns, const GameSet &set)
{
    release();
    defineColumns(columns);
    const QString clause = set.isEmpty() || coversDatabase(set) ? QString() : setClause(set);
    return run(QString(statement).replace(QLatin1String("%where"), clause));
}

bool DatabaseQuery::exec(const QString &statement, int columns, const QVariantList &values)
{
    release();
    defineColumns(columns);
    SqlDatabase *db = m_connection->database();
    if (!db)
        return false;
    m_query = db->prepare(statement);
    // Values are bound by position, so the list must follow the order of the placeholders.
    for (int i = 0; i < values.size(); ++i)
        m_query.bindValue(i, values.at(i));
    if (m_query.exec())
        return true;
    db->logQuery(m_query);
    return false;
}

QVariant DatabaseQuery::queryValue(Index index) const
{
    const int position = m_columns[index];
    // The null value converts to 0 or an empty string, so typed accessors cannot tell an
    // unselected column from an empty one.
    return position < 0 ? QVariant() : m_query.value(position);
}

Game DatabaseQuery::header() const
{
    Game game;
    // Tags are written only for selected columns; otherwise a narrow query would set them to empty
    // values.
    const auto selected = [this](Index index) { return m_columns[index] >= 0; };
    const auto copyText = [&](Tag tag, Index index) {
        if (selected(index))
            game.setTag(tag, textValue(index));
    };
    copyText(TagWhite, WhiteIndex);
    copyText(TagBlack, BlackIndex);
    copyText(TagEvent, EventIndex);
    copyText(TagSite, SiteIndex);
    copyText(TagRound, RoundIndex);
    copyText(TagECO, EcoIndex);
    if (selected(ResultIndex)) {
        const int code = intValue(ResultIndex);
        // A stored code outside the range of Result becomes ResultUnknown instead of an invalid
        // enum value.
        game.setResult(code >= ResultUnknown && code <= BlackWins ? Result(code) : ResultUnknown);
    }
    if (selected(DateIndex))
        game.setTag(TagDate, date().toString());
    if (selected(EventDateIndex))
        game.setTag(TagEventDate, eventDate().toString());
    // Zero stands for both a missing rating and an unselected column, and neither gets a tag.
    if (whiteElo() != 0)
        game.setTag(TagWhiteElo, QString::number(whiteElo()));
    if (blackElo() != 0)
        game.setTag(TagBlackElo, QString::number(blackElo()));
    if (selected(LengthIndex))
        game.setTag(TagPlyCount, QString::number(plyCount()));
    const QString start = fen();
    if (!start.isEmpty())
        game.setStartingBoard(Board(start));
    // Comes after all the setters, so that a game just read does not count as edited.
    game.setModified(false);
    return game;
}

DatabaseQuery::StoredMoves DatabaseQuery::storedMoves() const
{
    // The deletion flag is looked up by id(), which reads as 0 without GameIdIndex, so that column
    // must be selected for the flag to be right.
    return StoredMoves{queryValue(MainlineIndex).toByteArray(), gameData(), isDeleted()};
}

void DatabaseQuery::StoredMoves::addTo(Game *game, GameSignature *signature) const
{
    NativeDecoder::decodeGame(*game, mainline, annotations, signature);
    if (deleted)
        game->setDeleted(true);
    game->setModified(false);
}

Game DatabaseQuery::game(GameSignature *signature) const
{
    // The header comes first because it sets the start position, and addTo() completes an existing
    // game.
    Game game = header();
    storedMoves().addTo(&game, signature);
    return game;
}

// Needs MainlineIndex and, for games that begin from a set-up position, FenIndex: without it the
// start reads as empty and the moves are taken without their board. Annotations are not read.
SimpleGame DatabaseQuery::gameMoves() const
{
    const QByteArray moves = queryValue(MainlineIndex).toByteArray();
    const QString start = fen();
    return start.isEmpty() ? SimpleGame(moves) : SimpleGame(moves, Board(start));
}
