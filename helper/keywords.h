// The request and control keywords of the helper protocol. The program keeps them only scrambled
// (every byte combined with a running one-byte key that drops by one per letter; a stored byte
// equal to the key ends the word), written by the build from the word list it shares with the
// application's helper client.
#pragma once

#include <cstdint>

namespace helper {

// Kinds of request, in the order the keywords are tried; then the two control keywords.
enum KeywordIndex : int {
    MeritAnalysis,
    BestMoveSearch,
    ResponseLines,
    ComparisonLines,
    AnnotationLines,
    BookMoveList,
    BookTries,
    PositionEvaluation,
    TimeToElo,
    EloToTime,
    EnableRequests,
    ReloadCache,
};
constexpr int kRequestKindCount = 10;
constexpr int kKeywordCount = 12;
constexpr int kScrambledKeywordSize = 32;
constexpr uint8_t kKeywordKeyStart = 0xb5;

// Names of the keywords in the word list ("keyword." + name), by KeywordIndex.
constexpr const char *kKeywordNames[kKeywordCount] = {"merits", "bestmove", "response", "comparison",
    "annotation", "bookmoves", "booktries", "evaluation", "timetoelo", "elototime", "enable", "reloadcache"};

// Writes the scrambled form of a word (shorter than kScrambledKeywordSize) with its end mark.
inline void ScrambleKeyword(const char *word, uint8_t *stored)
{
    uint8_t key = kKeywordKeyStart;
    for (; *word; ++word, --key)
        *stored++ = uint8_t(uint8_t(*word) ^ key);
    *stored = key;
}

// True when the text at cursor is the keyword followed by white space or the end of the text; the
// cursor then moves past it and the blanks after it.
bool MatchScrambledKeyword(const char *&cursor, int keyword);

} // namespace helper
