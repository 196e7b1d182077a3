#pragma once

#include "InstanceRequests.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <map>

class QSocketNotifier;
class QTimer;

// A per-user lock held for the life of the process; the kernel releases it when the
// process dies, so a killed copy never blocks the next start. The lock is a listening
// socket in the abstract namespace, which the holder also uses to take requests.
// Both ends check that the other runs as the same user (SO_PEERCRED).
// Plain sockets rather than Qt's local server: that one would load Qt's network
// library, and with it Kerberos and the proxy libraries, into every start.
// Any process of the user can connect, as often as it likes: the holder keeps at most
// MaxClients connections (a new one pushes out the oldest), hangs up on one that says
// nothing within ClientTimeoutMs or more than a request can be, and takes none while
// fewer than ReservedDescriptors descriptors are left, so that a flood of connections
// never leaves a save without the descriptors it needs.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The lock's name: the given name and the user's id.
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // False when a copy of this user holds the lock; true when this process now holds
    // it, and also when it cannot be had (a process of another user holds the name),
    // since that must not keep the user from working: then Guarded() is false.
    bool Acquire();
    bool Guarded() const { return m_listener >= 0; }
    // Asks the copy that holds the lock to bring its window forward; the start's
    // activation token (a startup notification id), if any, lets the desktop give it
    // the focus. A token that is not one line of printable ASCII is left out.
    bool AskHolderToRestore(const QByteArray &activationToken = QByteArray());
    // Asks the copy that holds the lock to Exit, as its tray menu does.
    bool AskHolderToQuit();
    // Asks the copy that holds the lock for a request without a token (Quit or one of
    // the card's); false when no copy of this user took it.
    bool AskHolder(InstanceRequest::Kind kind);

    // The longest token passed on; startup notification ids are well below it.
    static constexpr int MaxTokenLength = InstanceRequestReader::MaxTokenLength;
    static bool IsValidToken(const QByteArray &token) { return InstanceRequestReader::IsValidToken(token); }

    static constexpr int MaxClients = 32;
    static constexpr int ClientTimeoutMs = 1000;
    static constexpr int ReservedDescriptors = 64;
    // Connections open now (tests).
    int Clients() const { return int(m_clients.size()); }

    // The name the lock is held under ("<name>-<uid>").
    QString LockName() const { return m_name; }

signals:
    void RestoreRequested(const QByteArray &activationToken);
    void QuitRequested();
    // Knew, Forgot, Next, Back or Pause: as the card's buttons.
    void CardRequested(InstanceRequest::Kind kind);

private:
    struct Client
    {
        QSocketNotifier *notifier = nullptr;
        InstanceRequestReader reader;
        qint64 acceptedAt = 0;   // on m_clock
    };

    bool Send(const QByteArray &request);
    void AcceptPending();
    void ReadClient(int fd);
    void DropClient(int fd);
    void DropOldestClient();
    void DropIdleClients();
    void PauseAccepting();

    QString m_name;
    int m_listener = -1;
    QSocketNotifier *m_listenerNotifier = nullptr;
    QTimer *m_idleCheck = nullptr;
    QElapsedTimer m_clock;
    std::map<int, Client> m_clients;
};
