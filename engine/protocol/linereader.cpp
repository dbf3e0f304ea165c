// Buffered line reading; see linereader.h.
#include "linereader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace engine {

void InitLineReader(LineReader &r, int fd)
{
    r.fd = fd;
    r.capacity = 4096;
    r.buffer = static_cast<char *>(std::malloc(r.capacity));
    r.start = r.end = 0;
    r.endOfInput = false;
    r.lineFeedAfterReturn = false;
}

void FreeLineReader(LineReader &r)
{
    std::free(r.buffer);
    r.buffer = nullptr;
    r.capacity = r.start = r.end = 0;
}

namespace {

// The first line end in the buffer, or null.
char *LineEnd(const LineReader &r)
{
    for (char *p = r.buffer + r.start; p < r.buffer + r.end; ++p)
        if (*p == '\n' || *p == '\r')
            return p;
    return nullptr;
}

// Drops the "\n" of a "\r\n" whose "\r" ended the previous line.
void SkipLineFeedOfReturn(LineReader &r)
{
    if (!r.lineFeedAfterReturn || r.start == r.end)
        return;
    r.lineFeedAfterReturn = false;
    if (r.buffer[r.start] == '\n')
        ++r.start;
}

bool HasNewline(LineReader &r)
{
    SkipLineFeedOfReturn(r);
    return LineEnd(r) != nullptr;
}

bool DescriptorReady(int fd)
{
    pollfd p {fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Reads once more into the buffer, growing it when full; false at the end of input or on error.
bool Fill(LineReader &r)
{
    if (r.start > 0) {
        std::memmove(r.buffer, r.buffer + r.start, r.end - r.start);
        r.end -= r.start;
        r.start = 0;
    }
    if (r.end == r.capacity) {
        size_t grown = r.capacity * 2;
        char *p = static_cast<char *>(std::realloc(r.buffer, grown));
        if (!p)
            return false;
        r.buffer = p;
        r.capacity = grown;
    }
    for (;;) {
        ssize_t n = read(r.fd, r.buffer + r.end, r.capacity - r.end);
        if (n > 0) {
            r.end += size_t(n);
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        r.endOfInput = true;
        return false;
    }
}

} // namespace

bool LineAvailable(LineReader &r)
{
    if (HasNewline(r) || r.endOfInput)
        return true;
    // What is waiting is read now: a part of a line, or the "\n" of a "\r\n" that came late, is no
    // line, and reading for it would hold up the search until the next line arrives.
    while (DescriptorReady(r.fd)) {
        if (!Fill(r) || HasNewline(r))
            return true;
    }
    return false;
}

const char *ReadLine(LineReader &r, size_t *length)
{
    while (!HasNewline(r)) {
        if (r.endOfInput || !Fill(r)) {
            if (r.end > r.start) {
                // A last line without a line end: hand it out whole.
                if (r.end == r.capacity) {
                    char *p = static_cast<char *>(std::realloc(r.buffer, r.capacity + 1));
                    if (!p)
                        return nullptr;
                    r.buffer = p;
                    r.capacity += 1;
                }
                char *line = r.buffer + r.start;
                size_t len = r.end - r.start;
                line[len] = '\0';
                r.start = r.end;
                if (length)
                    *length = len;
                return line;
            }
            return nullptr;
        }
    }
    char *line = r.buffer + r.start;
    char *nl = LineEnd(r);
    size_t len = size_t(nl - line);
    r.start += len + 1;
    // A "\r" ends the line at once (a client may send nothing after it until it hears an answer).
    if (*nl == '\r') {
        if (r.start < r.end && r.buffer[r.start] == '\n')
            ++r.start;
        else if (r.start == r.end)
            r.lineFeedAfterReturn = true;
    }
    *nl = '\0';
    if (length)
        *length = len;
    return line;
}

} // namespace engine
