// The material query language and the material search's tests, apart from
// the position: parsing a query text into constraints, and enumerating the
// material flags of every combination the constraints admit. `Board` offers
// them as its members and adds the per-position test.
#pragma once

#include "materialconstraints.h"

#include <QtGlobal>

namespace MaterialQuery {

enum Code : int {
    EndsAfterCount = 0,
    EqualsOnWhiteSide = 1,
    SignOnWhiteSide = 2,
    BadRelativeCount = 3,
    BadPieceLetter = 4,
    BadRangeBound = 5,
    BadBishopMarker = 6,
    BadSeparator = 7,
    UnbalancedRest = 8,
    NothingAdmissible = 9,
    Success = 10,
};

// One side's men as the query sees them.
struct SideCounts
{
    int count[MaterialConstraints::SlotCount] = {0, 0, 0, 0, 0, 0}; // minors in the last slot
    int bishopClass = 0; // 0 none, 1 one light, 2 one dark, 3 two bishops (more: -1)
};

int parse(MaterialConstraints &constraints, const char *text);

// Union of the material flags of every admissible combination (varying detail
// flags go to the constraints); 10, or 9 when nothing is admissible.
int enumerate(quint64 &materialWord, MaterialConstraints &constraints, int orientation);

// The material flags `sampleMaterial` gives for such sides.
quint64 flagsOf(const SideCounts &white, const SideCounts &black);

// 1 match, 0 no later position can match, 2 go on.
int match(const SideCounts &white, const SideCounts &black, quint64 patternWord,
    const MaterialConstraints &constraints, int orientation);

} // namespace MaterialQuery
