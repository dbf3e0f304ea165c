// Inputs of the ZerezBase fuzzer: the seeds made by the test writer and the hard cases
// the fuzzer kept. Each must go through without a crash.
#include "databasetestsupport.h"

#include <zerezbasedecoder.h>
#include <zerezbasefuzzing.h>
#include <zerezbasewriter.h>

#include <QDir>
#include <QFile>

namespace {

using namespace databasetest;

// A small database as the fuzzer's four parts: every kind of record and annotation.
QList<QByteArray> seeds()
{
    const QList<Game> games = gamesFromPgn(QStringLiteral(
        "1. e4 $1 {main} (1. d4 d5 (1... Nf6)) 1... c5 2. Nf3 *\n\n"
        "[FEN \"4k3/P7/8/8/8/8/8/R3K2R w KQ - 0 40\"]\n\n40. a8=Q+ Kd7 41. O-O-O+ *\n"));
    zerezbasetest::Writer writer;
    writer.addPlayer("Carlsen", "Magnus");
    writer.addPlayer("Gone", "", true);
    writer.addTournament("Open", "Oslo", zerezbasetest::packDate(2020, 1, 2));
    writer.addAnnotator("Notes");
    for (const Game &game : games)
        writer.addGame(zerezbasetest::Header(), game);
    writer.addIntroduction({QByteArray("Title")}, {QByteArray("<p>text</p>")});
    QList<QByteArray> inputs;
    // The item part serves as players, tournaments and annotators alike.
    inputs << zerezbasefuzzing::join(
        writer.headerFile(), writer.playerFile(), writer.gameFile(), writer.annotationFile());
    inputs << zerezbasefuzzing::join(
        writer.headerFile(), writer.tournamentFile(), writer.gameFile(), writer.annotationFile());
    zerezbasetest::EncodedGame encoded;
    zerezbasetest::encodeGame(games.at(1), &encoded);
    inputs << zerezbasefuzzing::join({}, {}, encoded.position + encoded.moves, encoded.annotations);
    return inputs;
}

TEST(ZerezBaseFuzzRegression, SeedsAndKeptInputs)
{
    servicestest::TemporaryRoots roots;
    zerezbasefuzzing::setUp(roots.root());
    QList<QByteArray> inputs = seeds();
    // Set to a folder, the seeds are written there for a run of the fuzzer.
    const QString seedFolder = qEnvironmentVariable("ZEREZBASE_SEED_DIR");
    for (qsizetype i = 0; !seedFolder.isEmpty() && i < inputs.size(); ++i) {
        QFile file(QStringLiteral("%1/seed-%2").arg(seedFolder).arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(inputs.at(i));
    }
    const QDir folder(QStringLiteral(DATABASE_FIXTURES "/zerezbasefuzz"));
    for (const QString &name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        inputs << file.readAll();
    }
    for (const QByteArray &input : std::as_const(inputs))
        zerezbasefuzzing::run(input);
}

} // namespace
