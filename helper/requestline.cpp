// Request lines; see requestline.h.
#include "requestline.h"

#include "ucicommands.h"

#include <cctype>
#include <cstring>

namespace helper {

namespace {

// Splits the text of a request into an id, a limit and a position without changing the text. A
// pointer passed by reference moves forward through the helpers word by word, so the parts are
// accepted in one fixed order. The FEN and the move list are not copied: the result points into
// the caller's line, which has to outlive it.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal number at p (which holds a digit), capped far beyond any request's values; moves past
// it and the blanks after it.
int64_t ReadNumber(const char *&p)
{
    int64_t v = 0;
    // Digits past the cap are stepped over but not added, which keeps the value clear of overflow:
    // fifteen nines come out as thirteen.
    for (; IsDigit(*p); ++p)
        if (v < 1000000000000LL)
            v = v * 10 + (*p - '0');
    while (IsBlank(*p))
        ++p;
    return v;
}

// A word followed by a number.
bool ReadLimit(const char *&p, const char *word, int64_t &value, bool &malformed)
{
    if (!engine::MatchKeyword(p, word))
        return false;
    // The result is still true when the number is missing, so the caller's chain of limit words
    // stops here and the flag refuses the line.
    if (!IsDigit(*p))
        malformed = true;
    else
        value = ReadNumber(p);
    return true;
}

// The word "moves" standing alone in text, or null.
const char *FindMovesWord(const char *text)
{
    for (const char *q = text; *q; ++q) {
        if (q != text && !IsBlank(q[-1]))
            continue;
        const char *w = q;
        if (engine::MatchKeyword(w, "moves"))
            return q;
    }
    return nullptr;
}

} // namespace

bool ParseRequestLine(const char *p, RequestLine &r)
{
    r = RequestLine {};
    if (!engine::MatchKeyword(p, "id") || !IsDigit(*p))
        return false;
    const int64_t id = ReadNumber(p);
    if (id <= 0 || id > 2147483647)
        return false;
    r.id = int(id);
    bool malformed = false;
    if (ReadLimit(p, "time", r.value, malformed))
        r.limit = Limit::Time;
    else if (ReadLimit(p, "elo", r.value, malformed))
        r.limit = Limit::Elo;
    else if (ReadLimit(p, "depth", r.value, malformed))
        r.limit = Limit::Depth;
    if (malformed)
        return false;
    if (!engine::MatchKeyword(p, "position"))
        return true;
    r.hasPosition = true;
    const char *moves = FindMovesWord(p);
    if (engine::MatchKeyword(p, "startpos")) {
        r.startpos = true;
    } else if (engine::MatchKeyword(p, "fen")) {
        r.fen = true;
        r.fenText = p;
        const char *end = moves ? moves : p + std::strlen(p);
        // The blanks between the FEN and the next word must not count towards its length.
        while (end > p && IsBlank(end[-1]))
            --end;
        r.fenLength = size_t(end - p);
    }
    if (moves) {
        const char *w = moves;
        engine::MatchKeyword(w, "moves");
        r.moves = w;
    }
    return true;
}

int RequestIdOf(const char *line)
{
    // The search resumes one character on because two matches can share a blank: in " id id 5"
    // only the second is followed by a number.
    for (const char *q = std::strstr(line, " id "); q; q = std::strstr(q + 1, " id ")) {
        const char *p = q + 4;
        while (IsBlank(*p))
            ++p;
        if (IsDigit(*p)) {
            const int64_t id = ReadNumber(p);
            return id > 2147483647 ? -1 : int(id);
        }
    }
    return -1;
}

} // namespace helper
