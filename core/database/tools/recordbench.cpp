// Stores every game of a PGN file as the two records of the native database and reads
// them back: games per second for encoding, for decoding into games (each game as a
// database read makes it: a header, then the records decoded into it) and for decoding
// with the search-index signatures, with the average record sizes. With --dump every
// decoded game is written to OUT as its signature in hex and its PGN text, so that two
// builds can be compared game by game.
//   record-bench FILE.pgn [--dump OUT]
#include <nativedecoder.h>
#include <nativeencoder.h>

#include <formatpgn.h>
#include <pgnimport.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <vector>

namespace {

struct Stored
{
    Game header;
    QByteArray mainline;
    QByteArray annotations;
};

// The game as a database read starts it: the header and start position, no moves.
Game headerOf(const Game &game)
{
    Game header = game;
    header.clearMoves();
    header.setModified(false);
    return header;
}

double seconds(const QElapsedTimer &timer)
{
    return qMax<qint64>(1, timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    const bool dump = argc == 4 && qstrcmp(argv[2], "--dump") == 0;
    if (argc != 2 && !dump) {
        std::fprintf(stderr, "usage: record-bench FILE.pgn [--dump OUT]\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    PgnImport importer;
    importer.setVerbose(false);
    const IOStatus status = importer.open(QString::fromLocal8Bit(argv[1]), QString());
    if (!status) {
        std::fprintf(stderr, "record-bench: %s\n", qPrintable(status.errorMessage()));
        return 1;
    }
    std::vector<Game> games;
    while (importer.hasNext())
        games.push_back(importer.next());

    std::vector<Stored> stored;
    stored.reserve(games.size());
    QElapsedTimer timer;
    timer.start();
    for (const Game &game : games) {
        const NativeEncoder encoder(game);
        stored.push_back({Game(), encoder.mainline(), encoder.annotations()});
    }
    const double encodeSeconds = seconds(timer);

    qint64 mainlineBytes = 0;
    qint64 annotationBytes = 0;
    qint64 compressed = 0;
    qint64 annotated = 0;
    for (std::size_t i = 0; i < games.size(); ++i) {
        stored[i].header = headerOf(games[i]);
        mainlineBytes += stored[i].mainline.size();
        annotationBytes += stored[i].annotations.size();
        annotated += stored[i].annotations.isEmpty() ? 0 : 1;
        compressed += stored[i].annotations.startsWith(NativeRecord::Compressed) ? 1 : 0;
    }

    quint64 checksum = 0;
    timer.restart();
    for (const Stored &record : stored) {
        Game game = record.header;
        NativeDecoder::decodeGame(game, record.mainline, record.annotations);
        checksum += quint64(game.nodeCount());
    }
    const double decodeOnlySeconds = seconds(timer);

    qint64 plies = 0;
    timer.restart();
    for (const Stored &record : stored) {
        Game game = record.header;
        GameSignature signature;
        NativeDecoder::decodeGame(game, record.mainline, record.annotations, &signature);
        checksum ^= signature.gameHash() + quint64(game.nodeCount());
        plies += game.plyCount();
    }
    const double decodeSeconds = seconds(timer);

    const double count = qMax<double>(1, double(games.size()));
    std::printf("games: %zu (%.1f plies on average)\n", games.size(), double(plies) / count);
    std::printf("encode: games per second: %.0f\n", double(games.size()) / encodeSeconds);
    std::printf("decode: games per second: %.0f\n", double(games.size()) / decodeOnlySeconds);
    std::printf("decode with signatures: games per second: %.0f\n", double(games.size()) / decodeSeconds);
    std::printf("average main-line record: %.1f bytes\n", double(mainlineBytes) / count);
    std::printf("average annotation record: %.1f bytes (%lld of %zu games annotated, %lld compressed)\n",
        double(annotationBytes) / count, static_cast<long long>(annotated), games.size(),
        static_cast<long long>(compressed));
    std::fprintf(stderr, "record-bench: checksum %016llx\n", static_cast<unsigned long long>(checksum));

    if (dump) {
        QFile out(QString::fromLocal8Bit(argv[3]));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "record-bench: cannot write %s\n", argv[3]);
            return 1;
        }
        FormatPgn writer;
        for (const Stored &record : stored) {
            Game game = record.header;
            GameSignature signature;
            NativeDecoder::decodeGame(game, record.mainline, record.annotations, &signature);
            out.write(signature.toByteArray().toHex() + '\n');
            out.write(writer.saveGame(game).toUtf8() + '\n');
        }
    }
    return 0;
}
