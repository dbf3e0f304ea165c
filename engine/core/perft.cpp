// Above the last ply legality comes from MakeMove's answer, as in the search: every generated move is
// made. The moves of the last ply are counted with the legality test that needs no make, as perft
// counters commonly do (the move tests agree with make on every move: see the perft tests).
#include "perft.h"

#include "makemove.h"
#include "movegen.h"

namespace engine {

uint64_t Perft(SearchPosition &pos, int depth)
{
    ScoredMove list[kMovesPerPly];
    ScoredMove *end = GeneratePseudoLegalMoves(pos, list);
    uint64_t nodes = 0;
    if (depth <= 1) {
        for (ScoredMove *m = list; m < end; ++m)
            nodes += IsMoveLegal(pos, m->move);
        return nodes;
    }
    for (ScoredMove *m = list; m < end; ++m) {
        if (MakeMoveWithoutProbe(pos, m->move)) {
            nodes += Perft(pos, depth - 1);
        }
        UnmakeMove(pos);
    }
    return nodes;
}

} // namespace engine
