/*
 * Feeds one byte array to the readers of stored game data; the one result checked here is that the
 * signature built during decoding equals the decoded game's own. setUp() must run first, since it
 * fills the database path and the index header that readIndex() works with. run() spends the first
 * byte on choosing a path and hands the rest to decodeRecords() or readIndex().
 */
#include "recordfuzzing.h"

#include <indexfile.h>
#include <nativeextradecoder.h>
#include <nativedecoder.h>
#include <nativeencoder.h>

#include <game.h>
#include <paths.h>
#include <simplegame.h>

#include <QFile>

#include <cstdlib>

namespace recordfuzzing {

namespace {

QString databasePath;
// A sound header for databasePath, so that inputs also reach the records behind it.
QByteArray soundHeader;

void decodeRecords(const QByteArray &records)
{
    // Doubling keeps the main line at whole two-byte plies unless the input is too short. A 3
    // before ten bytes splits at 6 and leaves 4 for the annotations; a 3 before four bytes is
    // capped at 4 and leaves none.
    const qsizetype split
        = records.isEmpty() ? 0 : qMin<qsizetype>(quint8(records.at(0)) * 2, records.size() - 1);
    const QByteArray mainline = records.mid(1, split);
    const QByteArray annotations = records.mid(1 + split);

    Game game;
    NativeDecoder::decodeGame(game, mainline, annotations);
    // The signature built while decoding is the decoded game's own, whatever the bytes.
    Game withSignature;
    GameSignature built;
    NativeDecoder::decodeGame(withSignature, mainline, annotations, &built);
    if (built != game.signature())
        abort();
    const NativeEncoder encoder(game);
    Game again;
    NativeDecoder::decodeGame(again, encoder.mainline(), encoder.annotations());

    const SimpleGame moves(mainline);
    moves.signature(ResultUnknown, 0, 0, 0);
    moves.contains(game.position());
    const Board setUp(QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
    SimpleGame(mainline, setUp).signature(ResultUnknown, 0, 0, 0);

    // The scanner walks the same annotations without building the game.
    const NativeExtraDecoder scanner(annotations);
    scanner.findComment(QStringLiteral("a"));
    scanner.findComment(QRegularExpression(QStringLiteral("[a-z]+")));
    scanner.findNag(Nag(1));
    scanner.containsStandardTag(32, QString());
    scanner.containsExtraTag(QStringLiteral("WhiteClock"), QString());
    scanner.tags();
}

void readIndex(const QByteArray &file, bool withHeader)
{
    const int count = file.isEmpty() ? 0 : quint8(file.at(0));
    {
        // The block closes the file, and so flushes it, before IndexFile reads it.
        QFile index(Paths::indexForDatabase(databasePath));
        if (!index.open(QIODevice::WriteOnly))
            return;
        if (withHeader)
            index.write(soundHeader);
        index.write(file.mid(1));
    }
    IndexFile index;
    index.read(databasePath, count);
    index.append(GameSignature());
    index.removeGames({1});
}

} // namespace

void setUp(const QString &folder)
{
    Paths::setCacheRoot(folder + QStringLiteral("/cache"));
    databasePath = folder + QStringLiteral("/games.tqp");
    QFile database(databasePath);
    if (database.open(QIODevice::WriteOnly))
        database.write("database");
    // An index of zero games is written and closed first, so that its whole file can be read back
    // as the header.
    IndexFile index;
    index.create(databasePath, 0);
    index.close();
    QFile header(Paths::indexForDatabase(databasePath));
    if (header.open(QIODevice::ReadOnly))
        soundHeader = header.readAll();
}

void run(const QByteArray &input)
{
    if (input.isEmpty())
        return;
    const quint8 mode = quint8(input.at(0));
    // Bit 1 counts only when bit 0 is set: 3 reads an index behind the sound header, 1 reads one
    // without it, 2 decodes records.
    if (mode & 1)
        readIndex(input.mid(1), mode & 2);
    else
        decodeRecords(input.mid(1));
}

} // namespace recordfuzzing
