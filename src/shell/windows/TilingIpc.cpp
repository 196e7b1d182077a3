/*
 * Keeps one floating window on top and in its place under a tiling window manager that speaks the
 * i3 IPC protocol. Place() remembers the window and position, subscribes to window events on a
 * lasting connection and sends the raise command. ReadEvents() cuts the incoming stream into
 * messages and hands window events to WindowEvent(), which raises again when another window gets
 * in front. Commands use a connection of their own, so their replies do not mix with the events.
 */
#include "TilingIpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray Magic = QByteArrayLiteral("i3-ipc");
// Magic, payload length, message type: the length is therefore read at offset 6 and the type at
// offset 10.
constexpr int HeaderSize = 6 + 4 + 4;
constexpr quint32 RunCommandType = 0;
constexpr quint32 SubscribeType = 2;
constexpr quint32 WindowEventType = 0x80000003u;
constexpr int ReplyTimeoutMs = 500;
// Far more than any window event; a peer that sends more is not the window manager.
constexpr int MaxMessage = 4 << 20;

QByteArray SocketPath()
{
    const QByteArray sway = qgetenv("SWAYSOCK");
    return sway.isEmpty() ? qgetenv("I3SOCK") : sway;
}

int Connect(const QByteArray &path, bool nonBlocking)
{
    sockaddr_un address {};
    // One byte must stay free for the terminating zero, which the zeroed address supplies: a
    // 108-byte sun_path takes 107 characters.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    if (nonBlocking)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

bool WriteAll(int fd, const QByteArray &data)
{
    qsizetype written = 0;
    while (written < data.size()) {
        // MSG_NOSIGNAL makes a closed peer an ordinary error; without it SIGPIPE would end the
        // program.
        const ssize_t count = ::send(fd, data.constData() + written, size_t(data.size() - written), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

// Reads exactly `size` bytes, waiting at most the reply time-out for each part.
bool ReadAll(int fd, char *into, int size)
{
    int done = 0;
    while (done < size) {
        pollfd entry { fd, POLLIN, 0 };
        const int ready = ::poll(&entry, 1, ReplyTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t count = ::recv(fd, into + done, size_t(size - done), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += int(count);
    }
    return true;
}

quint32 ReadU32(const char *at)
{
    quint32 value;
    // Copied because the position in the buffer need not be aligned for a quint32. The protocol
    // uses the machine's own byte order, so nothing is swapped.
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

TilingIpc &TilingIpc::Instance()
{
    return ApplicationOwned<TilingIpc>();
}

TilingIpc::TilingIpc(QObject *application)
    : QObject(application)
    , m_path(SocketPath())
{
}

bool TilingIpc::Available()
{
    return !SocketPath().isEmpty();
}

QByteArray TilingIpc::Message(quint32 type, const QByteArray &payload)
{
    // The length counts the payload alone: the 10 bytes of ["window"] make a message of 24.
    QByteArray message = Magic;
    const quint32 length = quint32(payload.size());
    message.append(reinterpret_cast<const char *>(&length), sizeof length);
    message.append(reinterpret_cast<const char *>(&type), sizeof type);
    return message + payload;
}

QByteArray TilingIpc::RaiseCommand(quint32 windowId, const QPoint &at)
{
    // Floating again appends the window to the floating ones, which are stacked in
    // that order, and drops its sticky state; the place comes last, as floating again
    // centres it.
    return QByteArray("[id=%1] floating disable, floating enable, sticky enable, move absolute position %2 %3")
        .replace("%1", QByteArray::number(windowId))
        .replace("%2", QByteArray::number(at.x()))
        .replace("%3", QByteArray::number(at.y()));
}

quint32 TilingIpc::WindowId() const
{
    // The attribute is tested first because winId() would create the native window. Zero means
    // there is none yet.
    return m_window && m_window->testAttribute(Qt::WA_WState_Created) ? quint32(m_window->winId()) : 0;
}

void TilingIpc::Place(QWidget *window, const QPoint &at)
{
    if (!window || m_path.isEmpty())
        return;
    // Set before RunCommand(), which looks up the id through m_window.
    m_window = window;
    m_at = at;
    // Subscribed before the command is sent, so that a window mapped between the two steps is
    // still reported.
    Subscribe();
    // Not known to the manager until it has mapped the window: then its "new" event
    // comes and the place follows.
    m_pending = !RunCommand(RaiseCommand(WindowId(), at));
}

void TilingIpc::Move(QWidget *window, const QPoint &at)
{
    if (!window || m_path.isEmpty())
        return;
    m_window = window;
    // Remembered so that the next raise, prompted by an event, returns the window here and not to
    // its earlier place.
    m_at = at;
    RunCommand(QByteArray("[id=%1] move absolute position %2 %3")
                   .replace("%1", QByteArray::number(WindowId()))
                   .replace("%2", QByteArray::number(at.x()))
                   .replace("%3", QByteArray::number(at.y())));
}

// One connection a command: the reply says whether a window matched.
bool TilingIpc::RunCommand(const QByteArray &command)
{
    if (WindowId() == 0)
        return false;
    // Blocks the caller, but each wait for reply data ends after ReplyTimeoutMs.
    const int fd = Connect(m_path, false);
    if (fd < 0)
        return false;
    bool success = false;
    char header[HeaderSize];
    if (WriteAll(fd, Message(RunCommandType, command)) && ReadAll(fd, header, HeaderSize)
        && QByteArray(header, 6) == Magic) {
        const quint32 length = ReadU32(header + 6);
        if (length <= quint32(MaxMessage)) {
            QByteArray reply(int(length), Qt::Uninitialized);
            if (ReadAll(fd, reply.data(), int(length))) {
                const QJsonArray results = QJsonDocument::fromJson(reply).array();
                // The reply holds a list of results, and all must succeed: true, true, false
                // counts as failure, and so does an empty or unreadable list.
                success = !results.isEmpty();
                for (const QJsonValue &result : results)
                    success = success && result.toObject().value(QStringLiteral("success")).toBool();
            }
        }
    }
    ::close(fd);
    return success;
}

void TilingIpc::Subscribe()
{
    if (m_events >= 0)
        return;
    m_events = Connect(m_path, false);
    if (m_events < 0)
        return;
    // The answer to this is not awaited; it arrives in ReadEvents(), which drops it for its type.
    if (!WriteAll(m_events, Message(SubscribeType, "[\"window\"]"))) {
        ::close(m_events);
        m_events = -1;
        return;
    }
    ::fcntl(m_events, F_SETFL, ::fcntl(m_events, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_events, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TilingIpc::ReadEvents);
}

void TilingIpc::ReadEvents()
{
    char chunk[4096];
    ssize_t count;
    // Reads until the socket is drained, which relies on Subscribe() having made it non-blocking;
    // a blocking one would stall the event loop here.
    while ((count = ::recv(m_events, chunk, sizeof chunk, 0)) > 0)
        m_buffer.append(chunk, qsizetype(count));
    // Decided now, because the commands run from WindowEvent() below can overwrite errno.
    const bool closed = count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR);
    // A read can end inside a message or span several. With a payload of 100 bytes, 60 buffered
    // bytes wait until all 114 are there.
    while (m_buffer.size() >= HeaderSize) {
        const quint32 length = ReadU32(m_buffer.constData() + 6);
        if (!m_buffer.startsWith(Magic) || length > quint32(MaxMessage)) {
            // Without a valid header the next message boundary is unknown, so everything buffered
            // goes.
            m_buffer.clear();
            break;
        }
        if (m_buffer.size() < HeaderSize + qsizetype(length))
            break;
        const quint32 type = ReadU32(m_buffer.constData() + 10);
        const QByteArray payload = m_buffer.mid(HeaderSize, length);
        m_buffer.remove(0, HeaderSize + length);
        if (type == WindowEventType)
            WindowEvent(payload);
    }
    // Handled after the loop, so that complete messages sent before the end still count.
    if (closed) {
        // The manager ended (or was replaced): a later Place subscribes again.
        m_notifier->setEnabled(false);
        // Not deleted at once, as this runs inside the notifier's own signal.
        m_notifier->deleteLater();
        m_notifier = nullptr;
        ::close(m_events);
        m_events = -1;
        m_buffer.clear();
    }
}

void TilingIpc::WindowEvent(const QByteArray &payload)
{
    const quint32 ours = WindowId();
    if (!ours || !m_window->isVisible())
        return;
    const QJsonObject event = QJsonDocument::fromJson(payload).object();
    const QString change = event.value(QStringLiteral("change")).toString();
    // Read as a double because an id may exceed the range of int. A container without an X11
    // window gives 0, which never equals ours.
    const quint32 window = quint32(event.value(QStringLiteral("container")).toObject()
                                       .value(QStringLiteral("window")).toDouble());
    // The raise command itself causes events for our window; answering those with another raise
    // would go on without end.
    if (window == ours) {
        if (m_pending && change == QLatin1String("new"))
            m_pending = !RunCommand(RaiseCommand(ours, m_at));
        return;
    }
    // Another window came or took the focus, which raises it: the card on top again.
    if (change == QLatin1String("new") || change == QLatin1String("focus") || change == QLatin1String("floating"))
        RunCommand(RaiseCommand(ours, m_at));
}
