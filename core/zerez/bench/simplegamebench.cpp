// Replays a generated corpus of random legal games as compact games with
// signature updates (what the search index does for every stored game) and
// prints games per second on one core.
// Usage: simplegame-bench [games] [plies]
#include "board.h"
#include "simplegame.h"

#include "../tests/randomgames.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char **argv)
{
    const int games = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int plies = argc > 2 ? std::atoi(argv[2]) : 80;
    Board::initialize();

    QElapsedTimer timer;
    timer.start();
    std::mt19937 rng(4242);
    std::vector<SimpleGame> corpus;
    corpus.reserve(size_t(games));
    long long totalPlies = 0;
    for (int i = 0; i < games; ++i) {
        corpus.emplace_back(randomgames::randomGame(Board::p_standardBoard, plies, rng));
        totalPlies += corpus.back().plyCount();
    }
    std::printf("generated %d random legal games (%.1f plies on average) in %.1f s\n", games,
        double(totalPlies) / games, timer.elapsed() / 1000.0);

    // Plain replay, for comparison.
    timer.restart();
    quint64 check = 0;
    for (const SimpleGame &game : corpus) {
        Board board = game.startingPosition();
        for (SimpleGame::iterator it = game.begin(); it != game.end(); ++it)
            board.doMove(*it);
        check ^= board.storedKey();
    }
    const double replaySeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    for (const SimpleGame &game : corpus)
        check ^= game.signature(Result(0), 2400, 2300, 2020).materialSig();
    const double signatureSeconds = timer.nsecsElapsed() / 1e9;

    std::printf("replay only:            %10.0f games/s  %12.0f plies/s\n", games / replaySeconds,
        totalPlies / replaySeconds);
    std::printf("replay with signatures: %10.0f games/s  %12.0f plies/s\n", games / signatureSeconds,
        totalPlies / signatureSeconds);
    std::printf("(checksum %llx)\n", static_cast<unsigned long long>(check));
    return 0;
}
