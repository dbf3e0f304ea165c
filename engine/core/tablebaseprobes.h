// The tablebase probes the search calls. The tables themselves live in the protocol layer, which
// fills these in at start-up; while they are null (no tables linked in) the search never probes.
#pragma once

#include <cstdint>

#include "position.h"
#include "searchstate.h"

namespace engine {

struct TablebaseProbes
{
    // Node search probes: score and transposition-table bound (Syzygy) or verdict flags (Nalimov).
    bool (*syzygyInSearch)(const SearchPosition &pos, int ply, int rule50, int drawValue, int materialTerm,
        int *score, uint32_t *bound);
    bool (*nalimovInSearch)(const SearchPosition &pos, int ply, bool swindle, int drawValue, int materialTerm,
        int *score, uint32_t *flags);
    // Root probes.
    int (*syzygyWdl)(const SearchPosition &pos, bool *ok);
    int (*syzygyDtz)(const SearchPosition &pos, bool *ok);
    // The Nalimov line from ply on: each side's best move by the tables, up to the mate.
    void (*nalimovMoves)(SearchPosition &pos, int ply, uint16_t *line, int room);
};

extern TablebaseProbes Tablebases;

// Pieces and pawns besides the two kings: what the piece limits count.
int PiecesBesideKings(const SearchPosition &pos);
// (Own value sum - other's) >> 7 of the side to move: the material part of a tablebase draw.
int TablebaseMaterialTerm(const SearchPosition &pos);

// What a Syzygy bound that does not decide the node still tells about it: the node scores at least
// atLeast (a win proved, not yet found) and at most atMost (a loss or draw proved).
struct TablebaseBounds
{
    int atLeast = -8192;
    int atMost = 8192;
};

// The node search's probes after its hash cut-off. True when the node is decided; *score is then
// its value (already stored in the transposition table). Otherwise bounds may be narrowed.
bool ProbeTablebasesInNode(SearchPosition &pos, ThreadBlock &t, int ply, int depth, int alpha, int beta,
    int *score, TablebaseBounds *bounds);

// Sums the hit counters of the threads in use into the search totals printed as "tbhits".
void SumTablebaseHits();

} // namespace engine
