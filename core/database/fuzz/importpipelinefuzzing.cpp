/*
 * Reads the same files twice, once straight through an importer and once through ImportPipeline
 * over a second importer, and reports the first disagreement as text. Both readings fill a
 * Reading; games are compared first, then messages, error counts and the final state of the piped
 * reader. An empty result means agreement, and run() turns any other into an abort.
 */
#include "importpipelinefuzzing.h"

#include <importpipeline.h>
#include <storedgame.h>

#include <importfactory.h>
#include <multipleimport.h>
#include <pgnimport.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <memory>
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
    // The separator keeps neighbouring fields apart, and the binary fields are written as hex so
    // that a difference can be printed.
    return QStringList(
        {game.white, game.black, game.event, game.site, game.round, game.eco, game.fen.toString(),
            QString::number(game.result), QString::number(game.date), QString::number(game.eventDate),
            QString::number(game.whiteElo), QString::number(game.blackElo), QString::number(game.length),
            QString::fromLatin1(game.mainline.toHex()), QString::fromLatin1(game.annotations.toHex())})
        .join(QLatin1Char('|'));
}

// Errors come from the thread that reads, one at a time, with the file and the number of
// their game.
void listen(PgnImport &reader, Reading &reading)
{
    reader.setVerbose(false);
    const QString file = QFileInfo(reader.filename()).fileName();
    // Without a context object the lambda runs directly in the emitting thread. It holds
    // references, so the Reading must outlive the reader; difference() declares it first for that.
    QObject::connect(&reader, &AbstractImport::error, [&reading, &reader, file](const QString &message) {
        reading.messages.append(file + QLatin1Char(' ') + QString::number(reader.gameNumber()) + QLatin1Char(' ') + message);
    });
}

// The importer of the files, its readers listened to; null when it cannot be made.
std::unique_ptr<AbstractImport> importer(const QStringList &paths, Reading &reading)
{
    std::unique_ptr<AbstractImport> made(paths.size() == 1 ? new PgnImport : ImportFactory::importer(paths, QString()));
    if (!made || (paths.size() == 1 && made->open(paths.first(), QString()).isError()))
        return nullptr;
    const auto *many = qobject_cast<MultipleImport *>(made.get());
    // The cast to PgnImport rests on the .pgn names that difference() gives its files.
    for (AbstractImport *file : many ? many->importers() : QList<AbstractImport *> {made.get()})
        listen(*static_cast<PgnImport *>(file), reading);
    return made;
}

} // namespace

QString difference(const QByteArray &bytes, qsizetype runSize, const QString &folder)
{
    return difference(QList<QByteArray> {bytes}, runSize, folder);
}

QString difference(const QList<QByteArray> &files, qsizetype runSize, const QString &folder)
{
    QStringList paths;
    for (qsizetype i = 0; i < files.size(); ++i) {
        paths.append(folder + QStringLiteral("/pipeline%1.pgn").arg(i));
        QFile file(paths.last());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(files.at(i)) != files.at(i).size())
            return QStringLiteral("cannot write %1").arg(paths.last());
    }

    Reading sequential;
    // Kept outside the block because the first importer is destroyed at its end, before the second
    // one opens the same files.
    int sequentialErrors = 0;
    {
        const std::unique_ptr<AbstractImport> reader = importer(paths, sequential);
        if (!reader)
            return QStringLiteral("cannot open %1").arg(paths.join(QLatin1String(", ")));
        while (reader->hasNext())
            sequential.games.append(StoredGame::from(reader->next()));
        sequentialErrors = reader->errorCount();
    }
    Reading piped;
    const std::unique_ptr<AbstractImport> reader = importer(paths, piped);
    if (!reader)
        return QStringLiteral("cannot open %1").arg(paths.join(QLatin1String(", ")));
    {
        // The pipeline ends with this block, before the reader is asked for its own error count
        // and position.
        ImportPipeline pipeline(reader.get(), runSize);
        StoredGame game;
        while (pipeline.next(&game))
            piped.games.append(game);
        // The check for 100 is skipped only when every file is empty; one file with content is
        // enough to require it.
        const bool empty = std::all_of(files.cbegin(), files.cend(), [](const QByteArray &bytes) { return bytes.isEmpty(); });
        if (pipeline.progress() != 100 && !empty)
            return QStringLiteral("progress %1 at the end").arg(pipeline.progress());
    }
    // The common part is compared before the counts, so with 5 games against 3 a difference in
    // game 2 is the one reported.
    for (qsizetype i = 0; i < qMin(piped.games.size(), sequential.games.size()); ++i) {
        const QString expected = describe(sequential.games.at(i));
        const QString actual = describe(piped.games.at(i));
        if (actual != expected)
            return QStringLiteral("game %1: %2 instead of %3").arg(i + 1).arg(actual, expected);
    }
    if (piped.games.size() != sequential.games.size())
        return QStringLiteral("%1 games instead of %2").arg(piped.games.size()).arg(sequential.games.size());
    // Order counts as well as text, since the lists are compared item by item.
    if (piped.messages != sequential.messages) {
        return QStringLiteral("messages %1 instead of %2")
            .arg(piped.messages.join(QLatin1String("; ")), sequential.messages.join(QLatin1String("; ")));
    }
    if (reader->errorCount() != sequentialErrors)
        return QStringLiteral("%1 errors counted instead of %2").arg(reader->errorCount()).arg(sequentialErrors);
    // The reader stands at the end of the files, as after reading them all.
    if (reader->hasNext())
        return QStringLiteral("the reader has games left");
    if (reader->progress() != 100)
        return QStringLiteral("the reader's progress is %1 at the end").arg(reader->progress());
    return QString();
}

void run(const QByteArray &input, const QString &folder)
{
    if (input.isEmpty())
        return;
    // The run size lies between 1 and 64: a first byte of 200 gives 1 + 200 % 64 = 9. Without
    // quint8, a signed char could make it zero or negative for bytes from 128 on.
    const qsizetype runSize = 1 + quint8(input.at(0)) % 64;
    const QString found = difference(input.mid(1), runSize, folder);
    if (!found.isEmpty()) {
        std::fprintf(stderr, "run size %d: %s\n", int(runSize), qPrintable(found));
        std::abort();
    }
}

} // namespace importpipelinefuzzing
