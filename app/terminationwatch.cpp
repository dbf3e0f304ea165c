/*
 * Carries a termination signal from the signal handler to the Qt event loop through a socket pair:
 * the handler writes one byte to s_fds[0], and a notifier on s_fds[1] wakes the loop, which closes
 * the window. The descriptors are static because a signal handler has no object, so one instance
 * at a time can exist.
 */
#include "terminationwatch.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

int TerminationWatch::s_fds[2] = {-1, -1};

TerminationWatch::TerminationWatch(QWidget *window)
    : QObject(window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s_fds) != 0)
        return;
    m_notifier = new QSocketNotifier(s_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [window] {
        char byte;
        // close() returns false when the window refuses to close; the application is then told to
        // quit anyway.
        if (::read(s_fds[1], &byte, 1) == 1 && !window->close())
            QApplication::quit();
    });
    // The handlers are installed last, once the sockets and the notifier exist, so a signal cannot
    // write to a descriptor of -1.
    struct sigaction action = {};
    action.sa_handler = &TerminationWatch::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationWatch::~TerminationWatch()
{
    // Default handling returns before the descriptors close; a signal in between would otherwise
    // write to a closed or reused descriptor.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    for (int &fd : s_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminationWatch::handle(int)
{
    // Only async-signal-safe work here: one byte to the event loop.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(s_fds[0], &byte, 1);
}
