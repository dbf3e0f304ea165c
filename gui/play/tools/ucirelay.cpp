// uci-relay LOG TAG PROGRAM [ARGUMENTS]: runs a UCI engine with its dialogue passed through
// unchanged, and appends the lines that time a match to LOG, each stamped with CLOCK_MONOTONIC
// when it was read: "ns TAG > line" for what the engine was sent ("position", "go",
// "ucinewgame", "stop", "ponderhit"), "ns TAG < line" for its "bestmove". A position keeps only
// whether it has moves ("position moves" or "position start"). Relays of several engines may
// share one log: every line is one write. Used by bench/79-engine-match.sh and the match tests.
#include "stampedlog.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using stampedlog::nowNs;
using stampedlog::writeAll;

bool startsWith(const std::string &line, const char *word)
{
    return line.compare(0, std::strlen(word), word) == 0;
}

bool wanted(const std::string &line, char direction)
{
    if (direction == '<')
        return startsWith(line, "bestmove");
    for (const char *word : {"go", "position", "ucinewgame", "stop", "ponderhit"})
        if (startsWith(line, word))
            return true;
    return false;
}

// Splits what was read into lines and logs the wanted ones, stamped with the time of the read.
struct LineLog
{
    int fd;
    const char *tag;
    char direction;
    std::string pending;

    void feed(const char *data, size_t size, long long ns)
    {
        pending.append(data, size);
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = pending.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (fd < 0 || !wanted(line, direction))
                continue;
            if (startsWith(line, "position"))
                line = line.find(" moves ") == std::string::npos ? "position start" : "position moves";
            stampedlog::writeLine(fd, ns, tag, direction, line);
        }
        pending.erase(0, start);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        const char usage[] = "usage: uci-relay LOG TAG PROGRAM [ARGUMENTS]\n";
        writeAll(2, usage, sizeof usage - 1);
        return 2;
    }
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return 127;
    const pid_t pid = fork();
    if (pid < 0)
        return 127;
    if (pid == 0) {
        // The engine goes with its relay, however the relay ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        execv(argv[3], argv + 3);
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    std::signal(SIGPIPE, SIG_IGN);
    const int log = open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    LineLog sent{log, argv[2], '>', {}};
    LineLog received{log, argv[2], '<', {}};
    pollfd fds[2] = {{0, POLLIN, 0}, {fromChild[0], POLLIN, 0}};
    char buffer[65536];
    while (true) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents) {
            const ssize_t n = read(0, buffer, sizeof buffer);
            const long long ns = nowNs();
            if (n > 0) {
                writeAll(toChild[1], buffer, size_t(n));
                sent.feed(buffer, size_t(n), ns);
            } else {
                close(toChild[1]);
                fds[0].fd = -1;
            }
        }
        if (fds[1].revents) {
            const ssize_t n = read(fromChild[0], buffer, sizeof buffer);
            const long long ns = nowNs();
            if (n <= 0)
                break;
            writeAll(1, buffer, size_t(n));
            received.feed(buffer, size_t(n), ns);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
