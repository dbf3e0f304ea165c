/*
 * Turns PGN text into games, stores them in a database and gives tests the means to check the
 * outcome. Parsed or generated games reach the database through appendGame, through a bulk import
 * fed by ListImport, or through writeGame, which binds the row itself. Other helpers reduce a game
 * to text or header for comparison, wait for indexing, or go below the Database class to its
 * SQLite handle or the file. The log is shared state: taking its lines also empties it.
 */
#include "databasetestsupport.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <database.h>
#include <nativeencoder.h>

#include <abstractimport.h>
#include <formatpgn.h>
#include <log.h>
#include <pgnimport.h>
#include <services.h>
#include <sqldatabase.h>

#include <partialdate.h>

#include <QSqlQuery>

namespace databasetest {

namespace {

// Text that is not a whole number counts as 0, so a missing rating or "?" is stored as 0 and
// "2400" as 2400.
int numberOf(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

QList<Game> gamesFromPgn(const QString &pgn)
{
    PgnImport importer;
    importer.setVerbose(false);
    // The reader wants a tag section; tests often give move text alone.
    const QString text = pgn.startsWith(QLatin1Char('[')) ? pgn : QStringLiteral("[Event \"?\"]\n\n") + pgn;
    importer.setData(text.toUtf8());
    QList<Game> games;
    while (importer.hasNext())
        games.append(importer.next());
    // A parse error marks the test as failed but does not stop it, so callers still get the games
    // read up to then.
    EXPECT_EQ(importer.errorCount(), 0) << qPrintable(importer.lastError());
    return games;
}

Game gameFromPgn(const QString &pgn)
{
    const QList<Game> games = gamesFromPgn(pgn);
    EXPECT_FALSE(games.isEmpty()) << qPrintable(pgn);
    // The expectation above does not return, and first() must not be called on an empty list.
    return games.isEmpty() ? Game() : games.first();
}

bool writeGame(Database &database, const Game &game)
{
    SqlDatabase *db = database.connection().database();
    QSqlQuery query = db->prepare(0);
    TagCaches &caches = database.tagCache();
    const NativeEncoder encoder(game);
    // Values are bound by position, so the order of these calls has to match the placeholders of
    // statement 0.
    query.addBindValue(caches.players().add(game.tag(TagWhite)));
    query.addBindValue(caches.players().add(game.tag(TagBlack)));
    query.addBindValue(caches.events().add(game.tag(TagEvent)));
    query.addBindValue(caches.sites().add(game.tag(TagSite)));
    query.addBindValue(int(game.result()));
    query.addBindValue(game.tag(TagRound));
    query.addBindValue(PartialDate(game.tag(TagDate)).toInt());
    query.addBindValue(PartialDate(game.tag(TagEventDate)).toInt());
    query.addBindValue(numberOf(game.tag(TagWhiteElo)));
    query.addBindValue(numberOf(game.tag(TagBlackElo)));
    query.addBindValue(game.tag(TagECO));
    query.addBindValue(game.plyCount());
    // An ordinary start is bound as a null string, which the database stores as NULL; only a
    // set-up position has its FEN written.
    query.addBindValue(game.hasNonstandardPosition() ? QVariant(game.startingPosition().toFen())
                                                     : QVariant(QMetaType::fromType<QString>()));
    query.addBindValue(encoder.mainline());
    query.addBindValue(encoder.annotations());
    if (!query.exec()) {
        db->logQuery(query);
        return false;
    }
    // Reached only once the row is stored, so a failed insert adds no signature to the index.
    database.indexFile()->append(game.signature());
    return true;
}

QList<Game> numberedGames(int count)
{
    const QList<Game> openings = gamesFromPgn(QStringLiteral(
        "[Event \"Open\"]\n[Site \"Riga\"]\n[Date \"1960.03.15\"]\n\n1. e4 e5 2. Nf3 {main} Nc6 $1 1-0\n\n"
        "[Event \"Cup\"]\n[Site \"Oslo\"]\n\n1. d4 d5 (1... Nf6 2. c4) 2. c4 0-1\n\n"
        "[Event \"Cup\"]\n\n1. c4 e5 2. Nc3 1/2-1/2\n"));
    QList<Game> games;
    games.reserve(count);
    for (int i = 0; i < count; ++i) {
        Game game = openings.at(i % openings.size());
        game.setTag(TagRound, QString::number(i + 1));
        // 37 and 41 share no factor, so a pairing of players comes back only after 1517 games.
        // Game 37 (i = 36) has Player 36 against Player 0.
        game.setTag(TagWhite, QStringLiteral("Player %1").arg(i % 37));
        game.setTag(TagBlack, QStringLiteral("Player %1").arg((i + 5) % 41));
        games.append(game);
    }
    return games;
}

bool appendAll(Database &database, const QList<Game> &games)
{
    // Stops at the first failure; the games before it have already been appended.
    for (const Game &game : games) {
        if (!database.appendGame(game))
            return false;
    }
    return true;
}

ListImport::ListImport(const QList<Game> &games, int finalProgress)
    : m_games(games)
    , m_finalProgress(finalProgress)
{ }

int ListImport::progress() const
{
    // Rounds down: three games and a final value of 100 give 0, 33, 66 and 100. An empty list
    // reports the final value at once, which avoids dividing by zero.
    return m_games.isEmpty() ? m_finalProgress : int(m_next * m_finalProgress / m_games.size());
}

bool importAll(Database &database, const QList<Game> &games)
{
    ListImport importer(games);
    return bool(database.import(&importer));
}

QString pgnOf(const Game &game)
{
    FormatPgn format;
    return format.saveGame(game);
}

Game headerOf(const Game &game)
{
    Game header;
    // Walks the tags by their numeric values, so a tag outside this range is not copied.
    for (int tag = TagEvent; tag <= TagPlyCount; ++tag)
        header.setTag(Tag(tag), game.tag(Tag(tag)));
    header.setResult(game.result());
    if (game.hasNonstandardPosition())
        header.setStartingBoard(game.startingPosition());
    return header;
}

bool waitForIndexing(Database &database)
{
    return processEventsUntil([&database] { return !database.isLockedBy(DatabaseProtection::Indexing); });
}

QStringList takeLogLines()
{
    const QStringList lines = Services::log()->messages();
    Services::log()->clear();
    return lines;
}

QString StandInTab::filename() const
{
    return m_database->filename();
}

sqlite3 *sqliteHandleOf(Database &database)
{
    const QVariant handle = database.connection().database()->database().driver()->handle();
    // The variant holds a sqlite3 pointer and constData() points at that pointer, hence the extra
    // dereference. The handle still belongs to the connection, so callers must not close it.
    return *static_cast<sqlite3 *const *>(handle.constData());
}

void runRaw(const QString &file, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString &statement : statements)
            EXPECT_TRUE(query.exec(statement)) << qPrintable(statement);
    }
    // Qt wants no query or connection object left when a connection is removed, so the block above
    // ends their lives first. Removal frees the name for the next call.
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

} // namespace databasetest
