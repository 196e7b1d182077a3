#include "SingleInstance.h"

#include <QAbstractSocket>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {

const QByteArray kRestoreRequest = QByteArrayLiteral("restore\n");
constexpr int kRequestTimeoutMs = 1000;

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(QStringLiteral("%1-%2").arg(name).arg(::getuid()))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Acquire()
{
    if (m_server && m_server->isListening())
        return true;
    auto server = std::make_unique<QLocalServer>();
    // An abstract name has no file: the kernel drops it with the last socket, so a
    // killed holder leaves nothing behind that could block the next start.
    server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!server->listen(m_name)) {
        if (server->serverError() == QAbstractSocket::AddressInUseError)
            return false;
        // Any other failure lets the program start, as a lock that cannot be taken
        // must not keep the user from working.
        return true;
    }
    connect(server.get(), &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    m_server = std::move(server);
    return true;
}

bool SingleInstance::AskHolderToRestore()
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kRequestTimeoutMs))
        return false;
    socket.write(kRestoreRequest);
    const bool sent = socket.waitForBytesWritten(kRequestTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kRequestTimeoutMs);
    return sent;
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == kRestoreRequest)
                    emit RestoreRequested();
            }
        });
    }
}
