// Mate-threat detection from the attack words: does the other side have a safe contact check that
// leaves the king no escape, or are the king's escapes covered so that such a check is likely? The
// answer goes into the top undo record (threat bits and, when found, the threatening move).
#pragma once

#include "position.h"

namespace engine {

constexpr uint32_t kUndoThreatMoveStored = 0x800000;
inline uint32_t MatingCheckBit(int side)
{
    return 1u << side;
}
inline uint32_t KingDangerBit(int side)
{
    return 4u << side;
}

void DetectMateThreat(SearchPosition &pos, int side);

} // namespace engine
