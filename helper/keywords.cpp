// Scrambled keywords; see keywords.h.
#include "keywords.h"

#include "helperkeywords.h"

namespace helper {

// Unscrambles the stored word byte by byte while comparing it with the text. The cursor moves only
// on a full match, so another keyword can be tried from the same place.
bool MatchScrambledKeyword(const char *&cursor, int keyword)
{
    if (keyword < 0 || keyword >= kKeywordCount)
        return false;
    const uint8_t *stored = kScrambledKeywords[keyword];
    const char *p = cursor;
    uint8_t key = kKeywordKeyStart;
    // A stored byte that differs from the key never unscrambles to zero, so the end of the text
    // counts as a mismatch and p cannot run past it.
    for (int i = 0; i < kScrambledKeywordSize && stored[i] != key; ++i, --key, ++p)
        if (uint8_t(*p) != uint8_t(stored[i] ^ key))
            return false;
    if (*p && *p != ' ' && *p != '\t' && *p != '\r')
        return false;
    while (*p == ' ' || *p == '\t' || *p == '\r')
        ++p;
    cursor = p;
    return true;
}

} // namespace helper
