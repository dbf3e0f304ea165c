/*
 * Asks the user questions on standard output and reads the answers as lines of standard input. For
 * a password, a scope guard turns terminal echo off around the prompt and the read, and a signal
 * handler shares its saved settings through globals so that an interrupt restores the terminal
 * too.
 */
#include "terminal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace ostrel::archive {

namespace {

// Reads one line of standard input, line feed included when there was one.
std::optional<std::string> readLine()
{
    char *buffer = nullptr;
    std::size_t capacity = 0;
    const ssize_t length = ::getline(&buffer, &capacity, stdin);
    std::optional<std::string> line;
    if (length >= 0)
        line.emplace(buffer, static_cast<std::size_t>(length));
    // getline can allocate even when it fails, so the buffer is released on both paths, and
    // cleared first because it may hold a password.
    if (buffer) {
        ::explicit_bzero(buffer, capacity);
        std::free(buffer);
    }
    return line;
}

// Terminal settings to put back when the user interrupts the password prompt.
struct termios g_savedTerminal;
volatile std::sig_atomic_t g_echoOff = 0;

void restoreTerminalAndDie(int signal)
{
    if (g_echoOff)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    // Raising the signal again under its default action ends the process as if the handler had not
    // been there.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class EchoOff
{
public:
    EchoOff()
    {
        if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0)
            return;
        struct termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // The handler reads the saved settings, so those are filled in first.
        m_oldInt = std::signal(SIGINT, restoreTerminalAndDie);
        m_oldTerm = std::signal(SIGTERM, restoreTerminalAndDie);
        g_echoOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        // Set even if echo stayed on, because the replaced handlers must still be put back.
        m_active = true;
    }

    ~EchoOff()
    {
        if (!m_active)
            return;
        if (g_echoOff)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
        g_echoOff = 0;
        std::signal(SIGINT, m_oldInt);
        std::signal(SIGTERM, m_oldTerm);
        // The typed line feed was not echoed either.
        if (::isatty(STDOUT_FILENO)) {
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
    }

private:
    bool m_active = false;
    void (*m_oldInt)(int) = SIG_DFL;
    void (*m_oldTerm)(int) = SIG_DFL;
};

} // namespace

bool ask_override_file(const std::string &path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return true;
    std::printf("The file %s already exists. Do you wish to override it? [y/N]\n", path.c_str());
    std::fflush(stdout);
    const std::optional<std::string> line = readLine();
    // A bare Enter or the end of input counts as no.
    return line && !line->empty() && (line->front() == 'y' || line->front() == 'Y');
}

std::optional<std::string> ask_password()
{
    std::optional<std::string> line;
    {
        // Echo goes off before the prompt shows, so nothing typed after it is ever echoed.
        EchoOff echoOff;
        std::fputs("Password:\n", stdout);
        std::fflush(stdout);
        line = readLine();
    }
    // An empty line gives an empty password, which the caller can tell from the nothing returned
    // at end of input.
    if (line && !line->empty() && line->back() == '\n')
        line->pop_back();
    return line;
}

void wipe(std::string &secret)
{
    ::explicit_bzero(secret.data(), secret.size());
    // Clearing sets the size to zero, so the overwrite has to come first.
    secret.clear();
}

} // namespace ostrel::archive
