#include "importpipelinefuzzing.h"

#include <importpipeline.h>
#include <storedgame.h>

#include <pgnimport.h>

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace importpipelinefuzzing {

namespace {

struct Reading
{
    QList<StoredGame> games;
    QStringList messages;
};

// Everything a stored game holds, as one comparable text.
QString describe(const StoredGame &game)
{
    return QStringList(
        {game.white, game.black, game.event, game.site, game.round, game.eco, game.fen.toString(),
            QString::number(game.result), QString::number(game.date), QString::number(game.eventDate),
            QString::number(game.whiteElo), QString::number(game.blackElo), QString::number(game.length),
            QString::fromLatin1(game.mainline.toHex()), QString::fromLatin1(game.annotations.toHex())})
        .join(QLatin1Char('|'));
}

void listen(PgnImport &reader, Reading &reading)
{
    reader.setVerbose(false);
    // Errors come from the thread that reads, one at a time, with the number of their game.
    QObject::connect(&reader, &AbstractImport::error, [&reading, &reader](const QString &message) {
        reading.messages.append(QString::number(reader.gameNumber()) + QLatin1Char(' ') + message);
    });
}

} // namespace

QString difference(const QByteArray &bytes, qsizetype runSize, const QString &folder)
{
    const QString path = folder + QStringLiteral("/pipeline.pgn");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QStringLiteral("cannot write %1").arg(path);
    file.close();

    Reading sequential;
    {
        PgnImport reader;
        listen(reader, sequential);
        if (reader.open(path, QString()).isError())
            return QStringLiteral("cannot open %1").arg(path);
        while (reader.hasNext())
            sequential.games.append(StoredGame::from(reader.next()));
    }
    Reading piped;
    PgnImport reader;
    listen(reader, piped);
    if (reader.open(path, QString()).isError())
        return QStringLiteral("cannot open %1").arg(path);
    {
        ImportPipeline pipeline(&reader, runSize);
        StoredGame game;
        while (pipeline.next(&game))
            piped.games.append(game);
        if (pipeline.progress() != 100 && !bytes.isEmpty())
            return QStringLiteral("progress %1 at the end").arg(pipeline.progress());
    }
    for (qsizetype i = 0; i < qMin(piped.games.size(), sequential.games.size()); ++i) {
        const QString expected = describe(sequential.games.at(i));
        const QString actual = describe(piped.games.at(i));
        if (actual != expected)
            return QStringLiteral("game %1: %2 instead of %3").arg(i + 1).arg(actual, expected);
    }
    if (piped.games.size() != sequential.games.size())
        return QStringLiteral("%1 games instead of %2").arg(piped.games.size()).arg(sequential.games.size());
    if (piped.messages != sequential.messages) {
        return QStringLiteral("messages %1 instead of %2")
            .arg(piped.messages.join(QLatin1String("; ")), sequential.messages.join(QLatin1String("; ")));
    }
    // The reader stands at the end of the file, as after reading it all.
    if (reader.hasNext())
        return QStringLiteral("the reader has games left");
    return QString();
}

void run(const QByteArray &input, const QString &folder)
{
    if (input.isEmpty())
        return;
    const qsizetype runSize = 1 + quint8(input.at(0)) % 64;
    const QString found = difference(input.mid(1), runSize, folder);
    if (!found.isEmpty()) {
        std::fprintf(stderr, "run size %d: %s\n", int(runSize), qPrintable(found));
        std::abort();
    }
}

} // namespace importpipelinefuzzing
