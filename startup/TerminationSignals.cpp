/*
 * Turns termination signals into an orderly exit of Qt's event loop. The handler writes the
 * signal's number into a pipe, a socket notifier wakes the loop, and onReadable() asks the
 * application to exit. The pipe is global because a signal handler receives no object.
 */
#include "startup/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = { -1, -1 };
const int kSignals[] = { SIGTERM, SIGINT, SIGHUP };

// Only what is safe in a signal handler: one byte into the pipe.
void onSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals()
{
    // Non-blocking at both ends: a full pipe cannot hold up the handler, and the read loop in
    // onReadable() ends once the pipe is empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // The handlers go before the pipe, so none can write to a closed descriptor.
    for (const int number : kSignals)
        ::signal(number, SIG_DFL);
    delete m_notifier;
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminationSignals::onReadable()
{
    unsigned char byte = 0;
    while (::read(g_pipe[0], &byte, 1) == 1) {
        // The first signal is kept; later ones are drained.
        if (m_received == 0) {
            m_received = byte;
            std::fprintf(stderr, "sonavia-player: ending on signal %d (%s).\n", int(byte),
                         sigabbrev_np(byte));
        }
    }
    if (m_received != 0)
        QCoreApplication::exit(0);
}
