#include "databasetestsupport.h"

#include <database.h>
#include <nativeencoder.h>

#include <formatpgn.h>
#include <log.h>
#include <pgnimport.h>
#include <services.h>
#include <sqldatabase.h>

#include <partialdate.h>

#include <QSqlQuery>

namespace databasetest {

namespace {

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
    EXPECT_EQ(importer.errorCount(), 0) << qPrintable(importer.lastError());
    return games;
}

Game gameFromPgn(const QString &pgn)
{
    const QList<Game> games = gamesFromPgn(pgn);
    EXPECT_FALSE(games.isEmpty()) << qPrintable(pgn);
    return games.isEmpty() ? Game() : games.first();
}

bool writeGame(Database &database, const Game &game)
{
    SqlDatabase *db = database.connection().database();
    QSqlQuery query = db->prepare(0);
    TagCaches &caches = database.tagCache();
    const NativeEncoder encoder(game);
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
    query.addBindValue(game.hasNonstandardPosition() ? QVariant(game.startingPosition().toFen())
                                                     : QVariant(QMetaType::fromType<QString>()));
    query.addBindValue(encoder.mainline());
    query.addBindValue(encoder.annotations());
    if (!query.exec()) {
        db->logQuery(query);
        return false;
    }
    database.indexFile()->append(game.signature());
    return true;
}

QString pgnOf(const Game &game)
{
    FormatPgn format;
    return format.saveGame(game);
}

Game headerOf(const Game &game)
{
    Game header;
    for (int tag = TagEvent; tag <= TagPlyCount; ++tag)
        header.setTag(Tag(tag), game.tag(Tag(tag)));
    header.setResult(game.result());
    if (game.hasNonstandardPosition())
        header.setStartingBoard(game.startingPosition());
    return header;
}

QStringList takeLogLines()
{
    const QStringList lines = Services::log()->messages();
    Services::log()->clear();
    return lines;
}

} // namespace databasetest
