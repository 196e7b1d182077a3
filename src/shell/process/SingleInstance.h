#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <map>

class QSocketNotifier;

// A per-user lock held for the life of the process; the kernel releases it when the
// process dies, so a killed copy never blocks the next start. The lock is a listening
// socket in the abstract namespace, which the holder also uses to take requests.
// Both ends check that the other runs as the same user (SO_PEERCRED).
// Plain sockets rather than Qt's local server: that one would load Qt's network
// library, and with it Kerberos and the proxy libraries, into every start.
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

    // The longest token passed on; startup notification ids are well below it.
    static constexpr int MaxTokenLength = 512;
    static bool IsValidToken(const QByteArray &token);

    // The name the lock is held under ("<name>-<uid>").
    QString LockName() const { return m_name; }

signals:
    void RestoreRequested(const QByteArray &activationToken);
    void QuitRequested();

private:
    struct Client
    {
        QSocketNotifier *notifier = nullptr;
        QByteArray pending;
    };

    bool Send(const QByteArray &request);
    void AcceptPending();
    void ReadClient(int fd);
    void DropClient(int fd);

    QString m_name;
    int m_listener = -1;
    QSocketNotifier *m_listenerNotifier = nullptr;
    std::map<int, Client> m_clients;
};
