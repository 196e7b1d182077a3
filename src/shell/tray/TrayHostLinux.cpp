#include "TrayHostLinux.h"

#include "X11.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QCoreApplication>

#include <xcb/xfixes.h>

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString WatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

TrayHostLinux::TrayHostLinux()
{
    WatchBus();
    WatchXEmbed();
}

TrayHostLinux::~TrayHostLinux() = default;

void TrayHostLinux::Update(bool TrayHostState::*field, bool value)
{
    TrayHostState state = State();
    state.*field = value;
    SetState(state);
}

// ---- StatusNotifierItem hosts on the session bus ----

void TrayHostLinux::WatchBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return;
    m_busWatcher.setConnection(bus);
    m_busWatcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_busWatcher.addWatchedService(WatcherService);
    connect(&m_busWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &owner) { OnWatcherOwner(owner); });
    // Signals of whichever process owns the name, also one that takes it later.
    for (const char *signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
        bus.connect(WatcherService, WatcherPath, WatcherInterface, QString::fromLatin1(signal), this,
                    SLOT(OnNotifierHostsChanged()));
    }
    if (bus.interface()->isServiceRegistered(WatcherService))
        OnWatcherOwner(bus.interface()->serviceOwner(WatcherService));
}

void TrayHostLinux::OnWatcherOwner(const QString &owner)
{
    TrayHostState state = State();
    state.watcher = !owner.isEmpty();
    state.notifierHost = false;   // until the new watcher says otherwise
    SetState(state);
    if (state.watcher)
        AskForNotifierHost();
}

void TrayHostLinux::OnNotifierHostsChanged()
{
    AskForNotifierHost();
}

void TrayHostLinux::AskForNotifierHost()
{
    QDBusMessage get = QDBusMessage::createMethodCall(WatcherService, WatcherPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << WatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    // Only the latest answer counts: an older one may describe a watcher that has gone.
    delete m_hostQuery;
    m_hostQuery = new QDBusPendingCallWatcher(m_busWatcher.connection().asyncCall(get), this);
    connect(m_hostQuery, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        call->deleteLater();
        if (call != m_hostQuery)
            return;
        m_hostQuery = nullptr;
        Update(&TrayHostState::notifierHost, !reply.isError() && reply.value().variant().toBool());
    });
}

void TrayHostLinux::NoteIconMade()
{
    // Qt asks the bus itself at this moment: ask too, rather than trust a notice that
    // may still be on its way.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()) {
        const bool watcher = bus.interface()->isServiceRegistered(WatcherService);
        if (watcher != State().watcher)
            OnWatcherOwner(watcher ? bus.interface()->serviceOwner(WatcherService) : QString());
    }
    TrayHost::NoteIconMade();
}

// ---- The XEmbed tray on the X screen ----

void TrayHostLinux::WatchXEmbed()
{
    const std::optional<X11::Screen> screen = X11::QtScreen();
    if (!screen)
        return;
    xcb_connection_t *x = screen->connection;
    const xcb_atom_t trayAtom = X11::Atom(x, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen->number));
    if (trayAtom == XCB_ATOM_NONE)
        return;
    m_trayAtom = trayAtom;

    // A tray takes the selection when it starts and loses it when it ends: XFixes
    // reports both, so nothing needs to look again later. Selected before the owner is
    // read, so that no change falls in between.
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(x, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        const auto version = X11::Own(xcb_xfixes_query_version_reply(x, xcb_xfixes_query_version(x, 5, 0), nullptr));
        if (version) {
            m_xfixesEvent = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
            QCoreApplication::instance()->installNativeEventFilter(this);
            xcb_xfixes_select_selection_input(x, screen->root, m_trayAtom,
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
    }
    const auto owner = X11::Own(xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, m_trayAtom), nullptr));
    Update(&TrayHostState::xembed, owner && owner->owner != XCB_WINDOW_NONE);
}

bool TrayHostLinux::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) == m_xfixesEvent) {
        const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->selection == m_trayAtom)
            Update(&TrayHostState::xembed, notify->owner != XCB_WINDOW_NONE);
    }
    // Qt sees the event too: its clipboard looks at selection events of its own.
    return false;
}
