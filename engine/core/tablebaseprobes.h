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
};

extern TablebaseProbes Tablebases;

// Pieces and pawns besides the two kings: what the piece limits count.
int PiecesBesideKings(const SearchPosition &pos);
// (Own value sum - other's) >> 7 of the side to move: the material part of a tablebase draw.
int TablebaseMaterialTerm(const SearchPosition &pos);

// The node search's probes after its hash cut-off. True when the node is decided; *score is then
// its value (already stored in the transposition table).
bool ProbeTablebasesInNode(
    SearchPosition &pos, ThreadBlock &t, int ply, int depth, int alpha, int beta, int *score);

// Sums the hit counters of the threads in use into the search totals printed as "tbhits".
void SumTablebaseHits();

} // namespace engine
