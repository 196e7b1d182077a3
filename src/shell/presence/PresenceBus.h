#pragma once

#include "PresenceSource.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>

class QDBusMessage;
class QDBusPendingCall;
class QDBusServiceWatcher;

// The desktop's side of presence on D-Bus, every call asynchronous, a missing bus or
// service silently meaning "nothing to report": the screen saver's ActiveChanged, the
// login session's LockedHint, and on Wayland sessions the compositor's idle monitor.
class PresenceBus : public QObject
{
    Q_OBJECT
public:
    void WatchIdle(std::chrono::milliseconds after);   // zero: no watches
    void WatchLocked(bool on);

signals:
    void IdleChanged(bool idle);
    void LockedChanged(PresenceSource::LockReporter from, bool locked);

private slots:
    void OnScreenSaverActive(bool active);
    void OnSessionProperties(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);
    void OnWatchFired(uint id);

private:
    template <typename Reply, typename Handler>
    void Ask(bool system, const QDBusMessage &call, Handler handler);
    void WatchSession(bool on);
    void AskLockedHint();
    void RemoveIdleWatches();

    bool m_watchLocked = false;
    QDBusServiceWatcher *m_saverGone = nullptr;   // while the screen saver is watched
    QString m_sessionPath;
    int m_lockGeneration = 0;   // replies of an earlier watch are dropped

    qint64 m_idleAfter = 0;
    uint m_idleWatch = 0;
    uint m_activeWatch = 0;
    int m_idleGeneration = 0;
};
