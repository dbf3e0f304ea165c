// Reading a request line after its keyword: "id" and the request id, at most one limit ("time",
// "elo" or "depth" and a number), then "position" with "startpos" or "fen" and a FEN, and optionally
// "moves" and the moves. Pure: nothing is set up here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace helper {

enum class Limit { None, Time, Elo, Depth };

struct RequestLine
{
    int id;
    Limit limit;
    int64_t value; // of the limit
    bool hasPosition;
    bool startpos;
    bool fen;
    const char *fenText; // into the line
    size_t fenLength;
    const char *moves; // the text after "moves", or null without the word
};

// False for a malformed line (no "id", no number after it, an id of 0, a limit word without a
// number): such requests are dropped without a reply.
bool ParseRequestLine(const char *afterKeyword, RequestLine &out);

// The request id of a line (" id " and a number), or -1.
int RequestIdOf(const char *line);

} // namespace helper
