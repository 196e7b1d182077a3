/*
 * Turns D-Bus signals and replies into two notices, LockedChanged and IdleChanged. The lock side
 * follows the screen saver on the session bus and the login session on the system bus, and names
 * the reporter with each notice. The idle side asks the compositor for an idle watch and, when it
 * fires, for a second watch that tells when the user is back. Method calls are asynchronous and
 * may be answered after the watching has changed, so each side keeps a generation number by which
 * late answers are recognised.
 */
#include "PresenceBus.h"

#include "BusObject.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

const QString LoginService = QStringLiteral("org.freedesktop.login1");
const QString LoginPath = QStringLiteral("/org/freedesktop/login1");
const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString LockedHint = QStringLiteral("LockedHint");
const BusObject LoginManager{LoginService, LoginPath, QStringLiteral("org.freedesktop.login1.Manager")};

const BusObject IdleMonitor{QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                            QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                            QStringLiteral("org.gnome.Mutter.IdleMonitor")};

// A reference rather than a copy: the object is built in another source file, and the order in
// which statics of different files are built is not fixed, so a copy could be taken too early.
const BusObject &Saver = DesktopScreenSaver;

QDBusConnection Bus(bool system)
{
    return system ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
}

BusObject Session(const QString &path)
{
    return BusObject{LoginService, path, SessionInterface};
}

} // namespace

// Answers are handled when they come; an error (no bus, no such service) is no answer.
template <typename Reply, typename Handler>
void PresenceBus::Ask(bool system, const QDBusMessage &call, Handler handler)
{
    QDBusConnection bus = Bus(system);
    if (!bus.isConnected())
        return;
    // The watcher is a child of this object and the handler is tied to it, so destroying the
    // object drops the calls still pending and no handler runs on a dead one.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [handler](QDBusPendingCallWatcher *finished) {
        // Also invalid when the answer's type does not match Reply, so a handler sees only values
        // of the type it asked for.
        const QDBusPendingReply<Reply> reply = *finished;
        finished->deleteLater();
        if (reply.isValid())
            handler(reply.value());
    });
}

// ---- Locked: the screen saver and the login session ----

void PresenceBus::WatchLocked(bool on)
{
    if (on == m_watchLocked)
        return;
    m_watchLocked = on;
    // Raised on switching off as well as on. If switching on makes it 5 and off makes it 6, an
    // answer that still carries 5 is dropped. WatchSession below relies on it being raised
    // already.
    const int generation = ++m_lockGeneration;
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        const QString signal = QStringLiteral("ActiveChanged");
        if (on) {
            session.connect(Saver.service, Saver.path, Saver.interface, signal, this, SLOT(OnScreenSaverActive(bool)));
            // A screen saver that quits or crashes while active never says it is off.
            m_saverGone = new QDBusServiceWatcher(Saver.service, session, QDBusServiceWatcher::WatchForUnregistration,
                                                  this);
            connect(m_saverGone, &QDBusServiceWatcher::serviceUnregistered, this,
                    [this] { OnScreenSaverActive(false); });
        } else {
            session.disconnect(Saver.service, Saver.path, Saver.interface, signal, this, SLOT(OnScreenSaverActive(bool)));
            delete m_saverGone;
            m_saverGone = nullptr;
        }
    }
    if (on) {
        // The signal tells only of changes, so the present state is asked for once. The signal is
        // connected first, so a change in between is not missed.
        Ask<bool>(false, Saver.Call(QStringLiteral("GetActive")),
                  [this, generation](bool active) {
                      if (generation == m_lockGeneration)
                          OnScreenSaverActive(active);
                  });
    }
    WatchSession(on);
}

void PresenceBus::OnScreenSaverActive(bool active)
{
    emit LockedChanged(PresenceSource::LockReporter::ScreenSaver, active);
}

void PresenceBus::WatchSession(bool on)
{
    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected())
        return;
    const QString signal = QStringLiteral("PropertiesChanged");
    const char *slot = SLOT(OnSessionProperties(QString, QVariantMap, QStringList));
    if (!on) {
        // The path is empty while the session lookup is unanswered. Nothing is connected then, and
        // the late answer is stopped by the generation check in follow.
        if (!m_sessionPath.isEmpty())
            system.disconnect(LoginService, m_sessionPath, PropertiesInterface, signal, this, slot);
        m_sessionPath.clear();
        return;
    }
    // Changes are announced on the session's own path, never on the "auto" alias.
    const int generation = m_lockGeneration;
    // Last step of the lookup: it stores the path for the later disconnect, connects, and only
    // then asks for the current hint.
    auto follow = [this, generation, signal, slot](const QDBusObjectPath &path) {
        if (generation != m_lockGeneration)
            return;
        m_sessionPath = path.path();
        QDBusConnection::systemBus().connect(LoginService, m_sessionPath, PropertiesInterface, signal, this, slot);
        AskLockedHint();
    };
    auto getSession = [this, follow](const QString &id) {
        Ask<QDBusObjectPath>(true, LoginManager.Call(QStringLiteral("GetSession"), {id}),
                             follow);
    };
    // With the ID in the environment one call is enough. Otherwise the ID is first read through
    // the "auto" alias, and GetSession then turns it into the real path.
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (!id.isEmpty()) {
        getSession(id);
        return;
    }
    Ask<QDBusVariant>(true, Session(LoginPath + QStringLiteral("/session/auto")).GetProperty(QStringLiteral("Id")),
                      [getSession](const QDBusVariant &autoId) { getSession(autoId.variant().toString()); });
}

void PresenceBus::AskLockedHint()
{
    const int generation = m_lockGeneration;
    Ask<QDBusVariant>(true, Session(m_sessionPath).GetProperty(LockedHint),
                      [this, generation](const QDBusVariant &locked) {
                          if (generation == m_lockGeneration)
                              emit LockedChanged(PresenceSource::LockReporter::Session, locked.variant().toBool());
                      });
}

void PresenceBus::OnSessionProperties(const QString &interface, const QVariantMap &changed,
                                      const QStringList &invalidated)
{
    // The signal serves all interfaces of the object, so those of others are passed over.
    if (interface != SessionInterface)
        return;
    // A changed property brings its value along; an invalidated one brings only its name and has
    // to be asked for.
    if (changed.contains(LockedHint))
        emit LockedChanged(PresenceSource::LockReporter::Session, changed.value(LockedHint).toBool());
    else if (invalidated.contains(LockedHint))
        AskLockedHint();
}

// ---- No input for a while, from the compositor ----

void PresenceBus::WatchIdle(std::chrono::milliseconds after)
{
    const qint64 ms = after.count();
    QDBusConnection session = QDBusConnection::sessionBus();
    // Without a bus m_idleAfter stays as it was, so a later call with the same time tries again
    // instead of being taken for a repeat.
    if (ms == m_idleAfter || !session.isConnected())
        return;
    RemoveIdleWatches();
    const int generation = ++m_idleGeneration;
    const QString signal = QStringLiteral("WatchFired");
    // m_idleAfter still holds the old time here. The signal is connected only when going from 0 to
    // a time and disconnected only when going back to 0; a change from 60000 to 300000 keeps the
    // one connection, so a firing is not delivered twice.
    if (m_idleAfter == 0)
        session.connect(IdleMonitor.service, IdleMonitor.path, IdleMonitor.interface, signal, this, SLOT(OnWatchFired(uint)));
    else if (ms == 0)
        session.disconnect(IdleMonitor.service, IdleMonitor.path, IdleMonitor.interface, signal, this, SLOT(OnWatchFired(uint)));
    m_idleAfter = ms;
    if (ms == 0)
        return;
    Ask<uint>(false, IdleMonitor.Call(QStringLiteral("AddIdleWatch"), {quint64(ms)}),
              [this, generation](uint id) {
                  // A watch granted for an outdated time is stored nowhere, so it is removed at
                  // once; otherwise it would stay with the compositor.
                  if (generation == m_idleGeneration)
                      m_idleWatch = id;
                  else
                      QDBusConnection::sessionBus().send(
                          IdleMonitor.Call(QStringLiteral("RemoveWatch"), {id}));
              });
}

void PresenceBus::RemoveIdleWatches()
{
    // 0 means no watch. Both are cleared without waiting for an answer, so a firing already on its
    // way no longer matches.
    for (uint *watch : {&m_idleWatch, &m_activeWatch}) {
        if (*watch) {
            QDBusConnection::sessionBus().send(
                IdleMonitor.Call(QStringLiteral("RemoveWatch"), {*watch}));
        }
        *watch = 0;
    }
}

void PresenceBus::OnWatchFired(uint id)
{
    // An unset watch is 0 as well, so this id would match one by mistake.
    if (id == 0)
        return;
    if (id == m_activeWatch) {
        m_activeWatch = 0;   // such a watch fires once and is gone
        emit IdleChanged(false);
        return;
    }
    if (id != m_idleWatch)
        return;
    emit IdleChanged(true);
    const int generation = m_idleGeneration;
    // Asked for anew at each idle spell, because the active watch is used up when it fires. The
    // idle watch is kept for the next spell.
    Ask<uint>(false, IdleMonitor.Call(QStringLiteral("AddUserActiveWatch")),
              [this, generation](uint active) {
                  if (generation == m_idleGeneration)
                      m_activeWatch = active;
              });
}
