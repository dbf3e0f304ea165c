// Shared data files; see filelock.h.
#include "filelock.h"

#include "ucioutput.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace engine {

namespace {

// "info string <what failed> <file> errno=<error>".
void Report(const char *failure, const char *name, int error)
{
    // Without an output stream the failure goes unreported, but TakeFileLock still retries.
    if (!UciOut)
        return;
    std::fprintf(UciOut, "info string %s %s errno=%d", failure, name, error);
    std::fputc('\n', UciOut);
    std::fflush(UciOut);
}

} // namespace

int TakeFileLock(const char *path)
{
    // Pass 0 starts at once and each later one sleeps 10 ms first. Waiting for another holder is
    // no failed pass, since flock blocks until the lock is free.
    for (int attempt = 0; attempt <= 10; ++attempt) {
        if (attempt)
            usleep(10000);
        // O_NOFOLLOW refuses a symbolic link as the lock file, and O_CLOEXEC keeps a program
        // started by exec from holding the lock on.
        const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            Report("failed to create", path, errno);
            continue;
        }
        int result;
        // A signal can interrupt the wait; that is retried without using up a pass.
        do
            result = flock(fd, LOCK_EX);
        while (result != 0 && errno == EINTR);
        if (result == 0)
            return fd;
        Report("unable to get", path, errno);
        close(fd);
    }
    return -1;
}

void ReleaseFileLock(int fd)
{
    if (fd >= 0)
        close(fd);
}

bool ReplaceFile(const char *path, const void *const *parts, const size_t *sizes, int count)
{
    char temporary[1024];
    // A truncated name could hit another file, so a path that is too long fails.
    if (std::snprintf(temporary, sizeof temporary, "%s.%d.tmp", path, int(getpid())) >= int(sizeof temporary))
        return false;
    FILE *out = std::fopen(temporary, "wb");
    if (!out)
        return false;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = sizes[i] == 0 || std::fwrite(parts[i], 1, sizes[i], out) == sizes[i];
    ok = std::fflush(out) == 0 && fsync(fileno(out)) == 0 && ok;
    // Closing comes before the test of ok, so the stream is released after a failed write too.
    ok = std::fclose(out) == 0 && ok;
    if (ok && std::rename(temporary, path) == 0)
        return true;
    std::remove(temporary);
    return false;
}

} // namespace engine
