#include "SingleInstance.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <vector>

namespace {

const QByteArray kRestoreRequest = InstanceRequestReader::LineOf(InstanceRequest::Kind::Restore);
constexpr int kRequestTimeoutMs = 1000;
// How long accepting rests once descriptors run short.
constexpr int kAcceptPauseMs = 100;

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

// The lowest descriptor number an accepted connection may have: the kernel hands out the
// lowest free one, so a connection numbered above it means that fewer than the reserve
// are left for the program's own files.
int DescriptorCeiling()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    return int(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - SingleInstance::ReservedDescriptors;
}

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(QStringLiteral("%1-%2").arg(name).arg(::getuid()))
{
    m_clock.start();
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

bool SingleInstance::AskHolderToRestore(const QByteArray &activationToken)
{
    QByteArray request = kRestoreRequest;
    if (IsValidToken(activationToken))
        request += ' ' + activationToken;
    return Send(request + '\n');
}

bool SingleInstance::AskHolderToQuit()
{
    return AskHolder(InstanceRequest::Kind::Quit);
}

bool SingleInstance::AskHolder(InstanceRequest::Kind kind)
{
    return Send(InstanceRequestReader::LineOf(kind) + '\n');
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
    const int ceiling = DescriptorCeiling();
    while (true) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // Out of descriptors or memory, the connection stays queued and the listener
            // stays readable: a rest, rather than a loop that spins on it.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                PauseAccepting();
            return;
        }
        if (fd >= ceiling) {
            ::close(fd);
            PauseAccepting();
            return;
        }
        // Requests come only from this user's own copies.
        if (!PeerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        // The newest is the one likeliest to be a copy that has just started: a crowd of
        // idle connections pushes out its own oldest.
        if (int(m_clients.size()) >= MaxClients)
            DropOldestClient();
        Client &client = m_clients[fd];
        client.acceptedAt = m_clock.elapsed();
        client.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(client.notifier, &QSocketNotifier::activated, this, [this, fd] { ReadClient(fd); });
        if (!m_idleCheck) {
            m_idleCheck = new QTimer(this);
            m_idleCheck->setInterval(ClientTimeoutMs / 4);
            connect(m_idleCheck, &QTimer::timeout, this, &SingleInstance::DropIdleClients);
        }
        if (!m_idleCheck->isActive())
            m_idleCheck->start();
        // A copy sends its request right after it connects: it is usually here already.
        ReadClient(fd);
    }
}

void SingleInstance::PauseAccepting()
{
    if (!m_listenerNotifier->isEnabled())
        return;
    m_listenerNotifier->setEnabled(false);
    QTimer::singleShot(kAcceptPauseMs, this, [this] { m_listenerNotifier->setEnabled(true); });
}

void SingleInstance::ReadClient(int fd)
{
    const auto found = m_clients.find(fd);
    if (found == m_clients.end())
        return;
    char buffer[256];
    ssize_t count;
    bool fits = true;
    while (fits && (count = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        fits = found->second.reader.Feed(buffer, qsizetype(count));
    const bool closed = !fits || count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR);
    while (true) {
        const auto client = m_clients.find(fd);
        if (client == m_clients.end())
            return;   // a handler ended this object's interest in the client (a quit)
        const std::optional<InstanceRequest> request = client->second.reader.Next();
        if (!request)
            break;
        if (request->kind == InstanceRequest::Kind::Quit)
            emit QuitRequested();
        else if (request->kind == InstanceRequest::Kind::Restore)
            emit RestoreRequested(request->token);
        else
            emit CardRequested(request->kind);
    }
    if (closed)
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
    if (m_clients.empty() && m_idleCheck)
        m_idleCheck->stop();
}

void SingleInstance::DropOldestClient()
{
    const auto oldest = std::min_element(m_clients.begin(), m_clients.end(), [](const auto &a, const auto &b) {
        return a.second.acceptedAt < b.second.acceptedAt;
    });
    if (oldest != m_clients.end())
        DropClient(oldest->first);
}

void SingleInstance::DropIdleClients()
{
    const qint64 now = m_clock.elapsed();
    std::vector<int> idle;
    for (const auto &client : m_clients) {
        if (now - client.second.acceptedAt >= ClientTimeoutMs)
            idle.push_back(client.first);
    }
    for (const int fd : idle)
        DropClient(fd);
}
