// A from-scratch recomputation of every incremental field of a position, for tests and
// debugging: attack words and slot sets, keys, material and the threat bookkeeping.
#pragma once

#include <cstddef>

#include "position.h"

namespace engine {

// Compares the position with a recomputation from its board, castling rights and
// en-passant square. `valueDrift` is what the fixed amounts of promotions and en-passant
// captures have added to each side's value sum (null for none). Returns true when all
// agree; otherwise describes the first difference in `message`.
bool VerifyPosition(const SearchPosition &pos, const int *valueDrift, char *message, size_t size);

} // namespace engine
