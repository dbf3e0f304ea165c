// Whole input lines of any length from a file descriptor, with a readiness test that also counts
// lines already buffered. A line ends with "\n", "\r\n" or a carriage return alone; the line end is
// removed, and a last line without a line end is kept whole.
#pragma once

#include <cstddef>

namespace engine {

struct LineReader
{
    int fd;
    char *buffer; // grows to fit the longest line
    size_t capacity;
    size_t start; // first unconsumed byte
    size_t end; // one past the last byte read
    bool endOfInput;
    bool lineFeedAfterReturn; // the last line ended with "\r": a "\n" right after it belongs to it
};

void InitLineReader(LineReader &r, int fd);
void FreeLineReader(LineReader &r);

// True when a whole line (or the end of input) can be had without waiting; reads what is waiting.
bool LineAvailable(LineReader &r);

// Blocks until a line is read; returns its text (valid until the next call) or null at the end of
// input. length receives the text length.
const char *ReadLine(LineReader &r, size_t *length);

} // namespace engine
