// The log the engines' relays and the match bench write together: one line per write,
// "ns TAG DIRECTION text", the time stamp from CLOCK_MONOTONIC.
#pragma once

#include <cerrno>
#include <string>
#include <time.h>
#include <unistd.h>

namespace stampedlog {

inline long long nowNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

inline void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

// Whole lines in one write each: several writers append to the same file.
inline void writeLine(int fd, long long ns, const char *tag, char direction, const std::string &text)
{
    if (fd < 0)
        return;
    const std::string line = std::to_string(ns) + ' ' + tag + ' ' + direction + ' ' + text + '\n';
    writeAll(fd, line.data(), line.size());
}

} // namespace stampedlog
