// The statement that appends rows through SQLite's own binding, against the SQL driver
// binding the same values: the rows must be the same, column by column with their
// storage classes, so that a game reads back alike whichever way it was written.
#include "databasetestsupport.h"

#include <database.h>
#include <gamerowstatement.h>
#include <nativeencoder.h>
#include <sqldatabase.h>
#include <storedgame.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace {

using namespace databasetest;

// Writes each sample game twice into the same table, once through QSqlQuery and once through
// GameRowStatement, and compares the two rows as text. Both ways use this one statement, so its
// placeholders fix the order in which values are bound: the four name ids first, then the game's
// own fields. storedRow() turns a row into text that shows storage classes as well as values. The
// second test covers failures: a statement that cannot work, and a row refused by the table, after
// which the same statement object must still write.
const QString insertRow = QStringLiteral(
    "INSERT INTO games (white, black, event_id, site_id, result, round, date, eventdate, white_elo, "
    "black_elo, eco, length, fen, mainline, game) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// The row as SQLite holds it: every column's storage class and value.
QString storedRow(const QSqlDatabase &database, qint64 id)
{
    // typeof() and quote() keep apart what a plain read could blur: a null gives null:NULL, an
    // empty text text:'' and an empty blob blob:X''.
    QStringList columns;
    for (const char *column : {"white", "black", "event_id", "site_id", "result", "round", "date", "eventdate",
             "white_elo", "black_elo", "eco", "length", "fen", "mainline", "game"})
        columns.append(QStringLiteral("typeof(%1) || ':' || quote(%1)").arg(QLatin1String(column)));
    QSqlQuery query(database);
    // The id is part of the failure text, so two missing rows do not compare as equal.
    if (!query.exec(QStringLiteral("SELECT %1 FROM games WHERE game_id=%2").arg(columns.join(QLatin1String(", ")))
                        .arg(id))
        || !query.next())
        return QStringLiteral("no row %1").arg(id);
    QStringList values;
    for (int i = 0; i < columns.size(); ++i)
        values.append(query.value(i).toString());
    return values.join(QLatin1Char('|'));
}

using DatabaseRows = DatabaseTest;

TEST_F(DatabaseRows, WrittenThroughSQLiteAsTheDriverWritesThem)
{
    Database db(path(QStringLiteral("rows.tqp")));
    ASSERT_TRUE(db.create());
    const QSqlDatabase sql = db.connection().database()->database();

    const Game annotated = gameFromPgn(QStringLiteral(
        "[Round \"3.1\"]\n[ECO \"C20\"]\n\n1. e4 {Ein schöner Zug, \u0445\u043e\u0434} e5 (1... c5 $1) 2. Nf3 $14 *\n"));
    const StoredGame fromGame = StoredGame::from(annotated);
    // Left as constructed, to show what unset fields become in the row.
    StoredGame nothing;
    StoredGame emptyTexts;
    // Empty but not null, unlike the unset fields of the case before. The start position is a set
    // variant that holds a null string, a third state the two ways must treat alike.
    emptyTexts.round = QLatin1String("");
    emptyTexts.eco = QLatin1String("");
    emptyTexts.fen = QVariant(QString());
    emptyTexts.mainline = QByteArray("");
    emptyTexts.annotations = QByteArray("");
    StoredGame setUp = fromGame;
    setUp.fen = QStringLiteral("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    setUp.result = -1;
    setUp.date = 20240601;
    setUp.whiteElo = 2850;
    setUp.blackElo = -5;
    setUp.annotations = NativeEncoder::compressed(QByteArray(300, 'x'));
    const struct
    {
        const char *what;
        StoredGame game;
    } cases[] = {
        {"a game read from PGN", fromGame},
        {"nothing set: null texts and records", nothing},
        {"empty texts and records", emptyTexts},
        {"a set-up start and numbers of every sign", setUp},
    };
    const GameRowStatement::NameIds ids = {1, 2, 3, 4};
    // One statement object serves all cases, while the driver's query is prepared anew for each. A
    // value left bound from the full first game would show in the row of the empty second one.
    GameRowStatement rows(sql, insertRow);
    qint64 id = 0;
    for (const auto &c : cases) {
        QSqlQuery driver(sql);
        ASSERT_TRUE(driver.prepare(insertRow));
        const StoredGame &game = c.game;
        // The order must follow the columns of insertRow, since the values are bound by position.
        const QVariant values[] = {ids[0], ids[1], ids[2], ids[3], game.result, game.round, game.date,
            game.eventDate, game.whiteElo, game.blackElo, game.eco, game.length, game.fen, game.mainline,
            game.annotations};
        for (int i = 0; i < int(std::size(values)); ++i)
            driver.bindValue(i, values[i]);
        // Both writes must succeed before the comparison: a missing row would shift the ids of the
        // cases after it.
        ASSERT_TRUE(driver.exec()) << c.what;
        ASSERT_TRUE(rows.exec(game, ids)) << c.what << ": " << qPrintable(rows.lastError().text());
        // Each case adds two rows, the driver's first: the first case compares row 2 with row 1,
        // the second row 4 with row 3.
        id += 2;
        EXPECT_EQ(storedRow(sql, id), storedRow(sql, id - 1)) << c.what;
    }
}

TEST_F(DatabaseRows, ARefusedStatementSaysWhy)
{
    Database db(path(QStringLiteral("refused.tqp")));
    ASSERT_TRUE(db.create());
    const QSqlDatabase sql = db.connection().database()->database();
    const GameRowStatement::NameIds ids = {1, 1, 1, 1};

    // replace() changes the string in place, so it works on a copy. The constructor reports
    // nothing here; the failure and its reason come from exec().
    GameRowStatement unknownTable(sql, QString(insertRow).replace(QLatin1String("games"), QLatin1String("nothing")));
    EXPECT_FALSE(unknownTable.exec(StoredGame(), ids));
    EXPECT_TRUE(unknownTable.lastError().text().contains(QLatin1String("nothing")));

    // A row the table refuses (here a trigger stands for a full disk or a locked file):
    // the statement fails with SQLite's code and is ready for the next row.
    QSqlQuery(sql).exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON games WHEN NEW.result = 9 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    GameRowStatement rows(sql, insertRow);
    StoredGame refused;
    refused.result = 9;
    EXPECT_FALSE(rows.exec(refused, ids));
    EXPECT_TRUE(rows.lastError().text().contains(QLatin1String("refused")));
    // SQLite's extended codes keep the primary code in the low byte: a trigger's 1811 is 7 * 256 +
    // 19, so the mask gives 19 with or without them.
    EXPECT_EQ(rows.lastError().nativeErrorCode().toInt() & 0xFF, 19); // SQLITE_CONSTRAINT
    // The same object writes again after the refusal, now with a result the trigger lets through.
    EXPECT_TRUE(rows.exec(StoredGame(), ids));
}

} // namespace
