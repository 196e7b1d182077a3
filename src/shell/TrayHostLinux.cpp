/*
 * Tracks whether something on the desktop can show a tray icon, in two ways: a StatusNotifier
 * watcher with a registered host on the session bus, and an XEmbed tray that owns the tray
 * selection on the X screen. Each way reads the present state once and then follows change
 * notices. Both end in SetState with a full copy of the state, so a change on one side keeps what
 * the other side has found. The X part runs on a connection of its own, opened and closed here.
 */
#include "TrayHostLinux.h"

#include "WindowSystem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString WatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

// xcb returns replies and events in malloc'd memory that the caller must release with free.
template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

} // namespace

TrayHostLinux::TrayHostLinux()
{
    WatchBus();
    WatchXEmbed();
}

TrayHostLinux::~TrayHostLinux()
{
    // The notifier watches the connection's descriptor, so it has to go before the disconnect
    // closes that descriptor.
    m_xNotifier.reset();
    if (m_x)
        xcb_disconnect(m_x);
}

// The field is a pointer to a member, so one function serves every flag: with
// &TrayHostState::xembed and true, only xembed changes in the copy that is handed to SetState.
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
    // Reports a gain, a loss and a direct change of owner; on a loss the new owner is an empty
    // string.
    m_busWatcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_busWatcher.addWatchedService(WatcherService);
    connect(&m_busWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &owner) { OnWatcherOwner(owner); });
    // Signals of whichever process owns the name, also one that takes it later.
    for (const char *signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
        bus.connect(WatcherService, WatcherPath, WatcherInterface, QString::fromLatin1(signal), this,
                    SLOT(OnNotifierHostsChanged()));
    }
    // A watcher that was running before the subscription sends no owner change, so it is looked up
    // here, after the subscriptions are in place.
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
    // Asked without waiting, so a slow watcher does not hold up the window thread.
    m_hostQuery = new QDBusPendingCallWatcher(m_busWatcher.connection().asyncCall(get), this);
    connect(m_hostQuery, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // Not deleted directly, because this object is still emitting the signal being handled.
        call->deleteLater();
        if (call != m_hostQuery)
            return;
        m_hostQuery = nullptr;
        // A failed call counts as no host.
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
        // Acts only on a difference: OnWatcherOwner clears notifierHost until a new answer comes,
        // which would drop a known host for no reason.
        if (watcher != State().watcher)
            OnWatcherOwner(watcher ? bus.interface()->serviceOwner(WatcherService) : QString());
    }
    TrayHost::NoteIconMade();
}

// ---- The XEmbed tray on the X screen ----

void TrayHostLinux::WatchXEmbed()
{
    if (!WindowSystem::IsX11())
        return;
    int screenNumber = 0;
    m_x = xcb_connect(nullptr, &screenNumber);
    // xcb_connect does not return null on failure; it gives a connection in an error state, which
    // must still be disconnected.
    if (xcb_connection_has_error(m_x)) {
        xcb_disconnect(m_x);
        m_x = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_x));
    // The setup lists the screens in order, so screen 0 takes no step and screen 1 takes one; rem
    // reaches 0 if the list is shorter than the number.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    const xcb_window_t root = screens.data->root;

    // The selection is named per screen: screen 0 gives _NET_SYSTEM_TRAY_S0.
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber);
    // The 0 asks the server to create the atom if it is not there yet, so the selection can be
    // watched before any tray has started.
    XReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(m_x, xcb_intern_atom(m_x, 0, uint16_t(name.size()), name.constData()), nullptr),
        &std::free);
    if (!atom)
        return;
    m_trayAtom = atom->atom;

    // A tray takes the selection when it starts and loses it when it ends: XFixes
    // reports both, so nothing needs to look again later.
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(m_x, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        // The extension expects a client to state its version before it sends other XFixes
        // requests.
        XReply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(m_x, xcb_xfixes_query_version(m_x, 5, 0), nullptr), &std::free);
        if (version) {
            // The server assigns each extension's event numbers at run time, so the number to
            // compare with is its base plus the event's offset.
            m_xfixesEvent = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
            xcb_xfixes_select_selection_input(m_x, root, m_trayAtom,
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
    }
    // Read after the subscription above: a tray that starts in between shows up in this reply or
    // as an event, so it is not missed.
    XReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_x, xcb_get_selection_owner(m_x, m_trayAtom), nullptr), &std::free);
    Update(&TrayHostState::xembed, owner && owner->owner != XCB_WINDOW_NONE);

    // Without XFixes there are no events to wait for, and the owner just read remains the answer.
    if (m_xfixesEvent < 0)
        return;
    m_xNotifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_x), QSocketNotifier::Read);
    connect(m_xNotifier.get(), &QSocketNotifier::activated, this, &TrayHostLinux::ReadXEvents);
    // Events read along with the replies above wait in the queue already.
    ReadXEvents();
}

void TrayHostLinux::ReadXEvents()
{
    // Drains the whole queue, because events already read from the socket would not make the
    // notifier fire again.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_x)) {
        XReply<xcb_generic_event_t> owned(event, &std::free);
        // The top bit only marks events sent by another client; masking it off turns 0x80 + 87
        // back into 87.
        if ((event->response_type & 0x7f) != m_xfixesEvent)
            continue;
        const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->selection == m_trayAtom)
            Update(&TrayHostState::xembed, notify->owner != XCB_WINDOW_NONE);
    }
    // A broken connection can leave its descriptor readable for good, and the notifier would then
    // fire without end.
    if (xcb_connection_has_error(m_x))
        m_xNotifier->setEnabled(false);
}
