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
}

void FreeLineReader(LineReader &r)
{
    std::free(r.buffer);
    r.buffer = nullptr;
    r.capacity = r.start = r.end = 0;
}

namespace {

bool HasNewline(const LineReader &r)
{
    return std::memchr(r.buffer + r.start, '\n', r.end - r.start) != nullptr;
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
    return DescriptorReady(r.fd);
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
                if (len > 0 && line[len - 1] == '\r')
                    line[--len] = '\0';
                if (length)
                    *length = len;
                return line;
            }
            return nullptr;
        }
    }
    char *line = r.buffer + r.start;
    char *nl = static_cast<char *>(std::memchr(line, '\n', r.end - r.start));
    size_t len = size_t(nl - line);
    r.start += len + 1;
    *nl = '\0';
    if (len > 0 && line[len - 1] == '\r')
        line[--len] = '\0';
    if (length)
        *length = len;
    return line;
}

} // namespace engine
