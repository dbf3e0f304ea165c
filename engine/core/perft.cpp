// Legality comes from MakeMove's answer, as in the search: every generated move is made.
#include "perft.h"

#include "makemove.h"
#include "movegen.h"

namespace engine {

uint64_t Perft(SearchPosition &pos, int depth)
{
    ScoredMove list[kMovesPerPly];
    ScoredMove *end = GeneratePseudoLegalMoves(pos, list);
    uint64_t nodes = 0;
    for (ScoredMove *m = list; m < end; ++m) {
        if (MakeMove(pos, m->move)) {
            nodes += depth > 1 ? Perft(pos, depth - 1) : 1;
        }
        UnmakeMove(pos);
    }
    return nodes;
}

} // namespace engine
