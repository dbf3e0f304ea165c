// Live relay figures: a relay of many games in a native database file, refreshed from a loopback
// server. Prints the download time and the time of the merge (`LiveRelay::update`, which runs on
// the GUI thread) for an unchanged download, one with a tenth of the games a move longer, and one
// with every game a move longer. Games are seeded random legal games with the usual tags.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

#include "configuration.h"
#include "database.h"
#include "downloader.h"
#include "formatpgn.h"
#include "liverelay.h"
#include "loopbackhttpserver.h"
#include "networkmanager.h"
#include "paths.h"
#include "services.h"

#include "game.h"

namespace {

// Well above what the rounds need: games start cut at 40 plies and seven rounds raise the cut to
// at most 48.
constexpr int MaxPlies = 140;

QList<QList<Move>> randomGames(int count, unsigned seed)
{
    // The fixed seed yields the same games on each run, so timings of different builds compare
    // like with like.
    std::mt19937 random(seed);
    QList<QList<Move>> games;
    for (int g = 0; g < count; ++g) {
        Board board = Board::p_standardBoard;
        QList<Move> moves;
        for (int ply = 0; ply < MaxPlies; ++ply) {
            MoveBuffer legal;
            // Mate or stalemate ends the game early, so a list may hold fewer than MaxPlies moves.
            if (board.generateLegalMoves(legal) == 0)
                break;
            const Move move = legal.moves[random() % legal.count];
            moves.append(move);
            board.doMove(move);
        }
        games.append(moves);
    }
    return games;
}

// The relay's text with each game cut at its ply count.
QString relayText(const QList<QList<Move>> &games, const QList<int> &plies)
{
    FormatPgn writer;
    QString text;
    for (int g = 0; g < games.size(); ++g) {
        Game game;
        game.setTag(TagEvent, QStringLiteral("Relay benchmark"));
        game.setTag(TagSite, QStringLiteral("Loopback"));
        // Ten games share a round: games 0 to 9 get round 1, game 10 starts round 2.
        game.setTag(TagRound, QString::number(g / 10 + 1));
        game.setTag(TagWhite, QStringLiteral("White, Player %1").arg(g));
        game.setTag(TagBlack, QStringLiteral("Black, Player %1").arg(g));
        // A game that ended before its requested ply count is written whole and stops growing in
        // later versions.
        const int count = std::min<int>(plies.at(g), int(games.at(g).size()));
        for (int ply = 0; ply < count; ++ply)
            game.addMove(games.at(g).at(ply));
        text += writer.saveGame(game) + QLatin1Char('\n');
    }
    return text;
}

double median(QList<double> values)
{
    // Sorts its own copy, so the caller's list keeps its order. With seven values this picks index
    // 3; an even count gives the upper of the two middle ones.
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // At least ten games, so that each round's group of every tenth game has a member.
    const int count = argc > 1 ? std::max(10, atoi(argv[1])) : 500;
    const int rounds = 7;
    QTemporaryDir folder;
    // Settings and data roots are moved into the temporary folder before the services are created;
    // QSettings objects built earlier would not follow setPath.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath(QStringLiteral("settings")));
    Paths::overrideDefaultRoots(folder.filePath(QStringLiteral("documents")), folder.filePath(QStringLiteral("cache")),
        folder.filePath(QStringLiteral("config")));
    Services::add(new Configuration);
    Services::add(new NetworkManager);
    Board::initialize();

    const QList<QList<Move>> games = randomGames(count, 2026);
    QList<int> plies(count, 40);
    QString version = relayText(games, plies);
    LoopbackHttpServer server;
    // The handler reads version by reference at request time, so assigning a new text is enough to
    // change what the next download receives.
    server.setHandler([&](const HttpRequest &) { return HttpResponse::text(version.toUtf8()); });

    Database database(folder.filePath(QStringLiteral("relay.tqp")));
    if (!database.create()) {
        std::fprintf(stderr, "relay-bench: cannot create the relay database\n");
        return 1;
    }
    LiveRelay relay(&database);
    Downloader downloader;
    bool done = false;
    QObject::connect(&downloader, &Downloader::finished, [&] { done = true; });
    // Failure must also set the flag, or the wait in download() would never end.
    QObject::connect(&downloader, &Downloader::failed, [&] { done = true; });

    QElapsedTimer timer;
    // Downloads the current version; its time in ms, or -1 when nothing arrived.
    auto download = [&] {
        // Cleared before the request starts, so that a completion signal cannot be wiped out
        // afterwards.
        done = false;
        timer.restart();
        if (downloader.url().isEmpty())
            downloader.download(server.url(QStringLiteral("/relay.pgn")));
        else
            downloader.reload();
        // main() never calls exec(), so this thread's events are handled only while this loop
        // pumps them.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return downloader.isSuccessful() ? timer.nsecsElapsed() / 1e6 : -1.0;
    };
    // Merges whatever the last download() left in the downloader, so each call needs one before
    // it. Both lambdas restart the same timer and must not overlap.
    auto merge = [&] {
        timer.restart();
        relay.update(downloader.content());
        return timer.nsecsElapsed() / 1e6;
    };

    // Fills the empty database; this first merge stores every game and is therefore kept out of
    // the medians.
    download();
    const double first = merge();
    std::printf("relay: %d games of 40 plies, %.0f KB of PGN; first download stored in %.1f ms\n", count,
        version.size() / 1024.0, first);

    QList<double> downloads, unchanged, tenth, all;
    for (int round = 0; round < rounds; ++round) {
        // The text has not changed since the previous merge, which makes the next merge the
        // unchanged case. This must come before the ply counts are raised.
        downloads.append(download());
        unchanged.append(merge());

        // Round 0 lengthens games 0, 10, 20 and so on, round 1 games 1, 11, 21. Game 0 goes from
        // 40 to 41 plies here and to 42 in the step for all games.
        for (int g = round % 10; g < count; g += 10)
            ++plies[g];
        version = relayText(games, plies);
        // Its time is dropped: only downloads of the unchanged text enter the download median.
        download();
        tenth.append(merge());

        for (int &p : plies)
            ++p;
        version = relayText(games, plies);
        download();
        all.append(merge());
    }
    std::printf("ours: download from the loopback server, median %.1f ms\n", median(downloads));
    std::printf("ours: merge of an unchanged download, median %.1f ms\n", median(unchanged));
    // The division rounds up: 500 games give 50, and 505 give 51, the size of the group that
    // starts at game 0.
    std::printf("ours: merge with %d games a move longer, median %.1f ms\n", (count + 9) / 10, median(tenth));
    std::printf("ours: merge with all %d games a move longer, median %.1f ms (target: under 100 ms)\n", count,
        median(all));
    std::printf("games stored: %lld, updated by the last merge: %lld\n", static_cast<long long>(database.size()),
        static_cast<long long>(relay.updatedGames().size()));
    return 0;
}
