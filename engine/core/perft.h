// Perft: counts the leaf nodes of the legal move tree, the guard of move generation.
#pragma once

#include <cstdint>

#include "position.h"

namespace engine {

// Moves come from the generators (evasions when in check); legality from MakeMove's answer, at the
// last ply from the legality test without make.
uint64_t Perft(SearchPosition &pos, int depth);

} // namespace engine
