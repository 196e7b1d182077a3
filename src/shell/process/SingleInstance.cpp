#include "SingleInstance.h"

#include <QElapsedTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// One line each: "restore", "restore <token>", "quit".
const QByteArray kRestoreRequest = QByteArrayLiteral("restore");
const QByteArray kQuitRequest = QByteArrayLiteral("quit");
constexpr int kRequestTimeoutMs = 1000;
// A request is one short line: a client that sends more is not one of ours.
constexpr int kMaxPending = SingleInstance::MaxTokenLength + 64;

// The abstract address: a leading NUL, then the name, its length given exactly (no
// trailing NULs), as other programs that look for the lock spell it.
socklen_t AbstractAddress(const QString &name, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const QByteArray bytes = name.toUtf8().left(int(sizeof address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, bytes.constData(), size_t(bytes.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(bytes.size()));
}

// Waits for the socket to become ready for `events`; false on a timeout or error.
bool WaitFor(int fd, short events)
{
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, kRequestTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (entry.revents & events);
}

// Whether the process at the other end of a connected socket runs as this user. The
// name is in a namespace every local user can bind and connect in: only a peer of the
// same user may hold the lock for us or ask anything of the holder.
bool PeerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer
           && peer.uid == ::getuid();
}

// Connects to the socket listening under `name`; -1 when nobody listens or it does not
// take the connection within the time-out. A holder whose queue of connections is full
// answers "try again".
int ConnectTo(const QString &name)
{
    sockaddr_un address;
    const socklen_t length = AbstractAddress(name, address);
    QElapsedTimer clock;
    clock.start();
    while (true) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -1;
        int connected;
        do {
            connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length);
        } while (connected != 0 && errno == EINTR);
        if (connected == 0)
            return fd;
        const bool busy = errno == EAGAIN;
        ::close(fd);
        if (!busy || clock.elapsed() >= kRequestTimeoutMs)
            return -1;
        ::poll(nullptr, 0, 20);
    }
}

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(QStringLiteral("%1-%2").arg(name).arg(::getuid()))
{
}

SingleInstance::~SingleInstance()
{
    // The notifiers, children of this object, go after their sockets are closed.
    for (const auto &client : m_clients)
        ::close(client.first);
    if (m_listener >= 0)
        ::close(m_listener);
}

bool SingleInstance::Acquire()
{
    if (m_listener >= 0)
        return true;
    sockaddr_un address;
    const socklen_t length = AbstractAddress(m_name, address);
    // A holder that ends between the failed bind and the look at it leaves the name free;
    // one that has bound the name but does not listen yet refuses the look for a moment.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            ::poll(nullptr, 0, 50);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // Any failure but a taken name lets the program start, as a lock that cannot be
        // taken must not keep the user from working.
        if (fd < 0)
            return true;
        // An abstract name has no file: the kernel drops it with the last socket, so a
        // killed holder leaves nothing behind that could block the next start.
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0) {
            if (::listen(fd, SOMAXCONN) != 0) {
                ::close(fd);
                return true;
            }
            m_listener = fd;
            m_listenerNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(m_listenerNotifier, &QSocketNotifier::activated, this, &SingleInstance::AcceptPending);
            return true;
        }
        const bool taken = errno == EADDRINUSE;
        ::close(fd);
        if (!taken)
            return true;
        const int holder = ConnectTo(m_name);
        if (holder >= 0) {
            const bool ours = PeerIsThisUser(holder);
            ::close(holder);
            if (ours)
                return false;
            break;
        }
    }
    // Every local user can bind any abstract name: one who took this user's name must
    // not keep the program from starting. This copy runs without the guard, and says so.
    std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral(
        "Keminta: the name \"%1\" that keeps a second copy from starting is held by a "
        "process of another user; starting without that guard.").arg(m_name)));
    return true;
}

bool SingleInstance::IsValidToken(const QByteArray &token)
{
    if (token.isEmpty() || token.size() > MaxTokenLength)
        return false;
    for (const char c : token) {
        if (c < 0x21 || c > 0x7E || c == '"' || c == '\\')
            return false;
    }
    return true;
}

bool SingleInstance::AskHolderToRestore(const QByteArray &activationToken)
{
    QByteArray request = kRestoreRequest;
    if (IsValidToken(activationToken))
        request += ' ' + activationToken;
    return Send(request + '\n');
}

bool SingleInstance::AskHolderToQuit()
{
    return Send(kQuitRequest + '\n');
}

bool SingleInstance::Send(const QByteArray &request)
{
    const int fd = ConnectTo(m_name);
    if (fd < 0)
        return false;
    bool sent = false;
    // The name may have changed hands since it was found taken.
    if (PeerIsThisUser(fd)) {
        qsizetype written = 0;
        while (written < request.size()) {
            const ssize_t count = ::send(fd, request.constData() + written,
                                         size_t(request.size() - written), MSG_NOSIGNAL);
            if (count > 0)
                written += count;
            else if (count < 0 && errno == EINTR)
                continue;
            else if (count < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT))
                continue;
            else
                break;
        }
        sent = written == request.size();
    }
    // What was sent stays queued for the holder after the close.
    ::close(fd);
    return sent;
}

void SingleInstance::AcceptPending()
{
    int fd;
    while ((fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
        // Requests come only from this user's own copies.
        if (!PeerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        Client &client = m_clients[fd];
        client.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(client.notifier, &QSocketNotifier::activated, this, [this, fd] { ReadClient(fd); });
    }
}

void SingleInstance::ReadClient(int fd)
{
    const auto found = m_clients.find(fd);
    if (found == m_clients.end())
        return;
    char buffer[256];
    ssize_t count;
    while ((count = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        found->second.pending.append(buffer, qsizetype(count));
    QByteArray &pending = found->second.pending;
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        // What follows may end this object's interest in the client (a quit).
        if (line == kRestoreRequest) {
            emit RestoreRequested(QByteArray());
        } else if (line.startsWith(kRestoreRequest + ' ')) {
            const QByteArray token = line.mid(kRestoreRequest.size() + 1);
            if (IsValidToken(token))
                emit RestoreRequested(token);
        } else if (line == kQuitRequest) {
            emit QuitRequested();
        }
        if (m_clients.find(fd) == m_clients.end())
            return;
    }
    const bool closed = count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR);
    // The handler above may have ended this object's interest in the client.
    const auto still = m_clients.find(fd);
    if (still != m_clients.end() && (closed || still->second.pending.size() > kMaxPending))
        DropClient(fd);
}

void SingleInstance::DropClient(int fd)
{
    const auto found = m_clients.find(fd);
    if (found == m_clients.end())
        return;
    // It may be the notifier whose signal is being handled: it goes once that is done.
    found->second.notifier->setEnabled(false);
    found->second.notifier->deleteLater();
    m_clients.erase(found);
    ::close(fd);
}
