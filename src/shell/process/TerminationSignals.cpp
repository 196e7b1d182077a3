/*
 * Carries termination signals from the asynchronous handler to the event loop through a socket
 * pair. OnSignal writes one byte, the notifier wakes the loop, and ReadPending emits Received for
 * each byte. The pair and the previous handlers are globals because a signal handler receives no
 * object.
 */
#include "TerminationSignals.h"

#include "AppError.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is read by the event loop, [1] written by the handler.
int g_pipe[2] = {-1, -1};
// Indexed like Handled(): a signal added there needs a slot here.
struct sigaction g_previous[3];

void OnSignal(int signalNumber)
{
    // The write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Nothing else is safe here. A full socket means the loop has ends pending anyway.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

QList<int> TerminationSignals::Handled()
{
    return {SIGTERM, SIGHUP, SIGINT};
}

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    Q_ASSERT(g_pipe[0] == -1);
    // Created before the handlers are installed, since a signal may arrive at once and needs the
    // write end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        throw AppError(QStringLiteral("Cannot watch for the end of the session: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno))));
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::ReadPending);

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    const QList<int> handled = Handled();
    for (int i = 0; i < handled.size(); ++i)
        ::sigaction(handled[i], &action, &g_previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    const QList<int> handled = Handled();
    // Handlers go back first, so that OnSignal no longer writes once the pair is closed; the
    // notifier goes before its descriptor.
    for (int i = 0; i < handled.size(); ++i)
        ::sigaction(handled[i], &g_previous[i], nullptr);
    delete m_notifier;
    for (int &end : g_pipe) {
        ::close(end);
        end = -1;
    }
}

void TerminationSignals::ReadPending()
{
    unsigned char bytes[16];
    ssize_t count;
    // The socket is non-blocking: once it is empty, read returns -1 and the loop ends instead of
    // stalling the interface.
    while ((count = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit Received(bytes[i]);
    }
}
