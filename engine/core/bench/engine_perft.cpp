// engine-perft: perft of the engine's generators and make/unmake on the standard perft
// positions, with the published counts and the speed in nodes per second.
//
//   engine-perft                 all positions at their benchmark depths
//   engine-perft FEN DEPTH       one position (prints "nodes N nps R")
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fen.h"
#include "perft.h"
#include "state.h"

namespace {

// One position with the node count that Perft must return at the given depth.
struct Case
{
    const char *name;
    const char *fen;
    int depth;
    uint64_t nodes;
};

const Case kCases[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"position4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
    {"zerez960", "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 4, 326672},
};

// Sets up the position and counts its nodes. The clock starts after parsing, so `seconds` covers
// the perft alone. A refused FEN ends the program with status 2.
uint64_t RunOne(const char *fen, int depth, double *seconds)
{
    char text[256];
    // ParseFen is given a writable copy; snprintf ends it with a zero and cuts a FEN longer than
    // 255 characters.
    snprintf(text, sizeof text, "%s", fen);
    if (!engine::ParseFen(text)) {
        fprintf(stderr, "engine-perft: refused FEN: %s\n", fen);
        exit(2);
    }
    auto start = std::chrono::steady_clock::now();
    uint64_t nodes = engine::Perft(engine::RootPosition(), depth);
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return nodes;
}

} // namespace

// The tables must be initialised before the first FEN is parsed. Two arguments select a single
// position, which is not checked against a count; any other number runs the whole list.
int main(int argc, char **argv)
{
    engine::InitEngineCore();
    if (argc == 3) {
        double seconds = 0;
        uint64_t nodes = RunOne(argv[1], atoi(argv[2]), &seconds);
        printf("nodes %llu nps %.0f\n", (unsigned long long)nodes, seconds > 0 ? nodes / seconds : 0.0);
        return 0;
    }
    uint64_t total = 0;
    double totalSeconds = 0;
    int failures = 0;
    for (const Case &c : kCases) {
        double seconds = 0;
        uint64_t nodes = RunOne(c.fen, c.depth, &seconds);
        bool ok = nodes == c.nodes;
        // A mismatch does not stop the run: its nodes and time still enter the totals, and the
        // exit status becomes 1.
        failures += !ok;
        total += nodes;
        totalSeconds += seconds;
        printf("%-10s depth %d  nodes %10llu  %s  %6.2f s  %12.0f nodes/s\n", c.name, c.depth,
            (unsigned long long)nodes, ok ? "ok      " : "MISMATCH", seconds,
            seconds > 0 ? nodes / seconds : 0.0);
    }
    // The overall speed is total nodes over total time, not the mean of the single speeds, so long
    // runs weigh more. A time of zero prints 0 instead of dividing.
    printf("total nodes %llu  %.2f s  %.0f nodes/s\n", (unsigned long long)total, totalSeconds,
        totalSeconds > 0 ? total / totalSeconds : 0.0);
    return failures ? 1 : 0;
}
