#include "WindowStateKeeper.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QtGlobal>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#endif

namespace {

#if QT_CONFIG(xcb)
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> Owned(Reply *reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

constexpr quint32 AllDesktops = 0xFFFFFFFFu;
constexpr quint32 NetWmStateRemove = 0;
constexpr quint32 NetWmStateAdd = 1;
constexpr quint32 SourceApplication = 1;

xcb_connection_t *Connection()
{
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

// Atoms never change while the connection lives, and the filter looks at every event.
xcb_atom_t Atom(xcb_connection_t *connection, const QByteArray &name)
{
    static QHash<QByteArray, xcb_atom_t> known;
    const auto found = known.constFind(name);
    if (found != known.constEnd())
        return found.value();
    auto reply = Owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr));
    if (!reply)
        return XCB_ATOM_NONE;
    known.insert(name, reply->atom);
    return reply->atom;
}

xcb_window_t DefaultRoot(xcb_connection_t *connection)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The manager selection of the screen whose root this is (ICCCM: WM_S<screen number>).
QByteArray ManagerSelection(xcb_connection_t *connection, xcb_window_t root)
{
    int number = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it), ++number) {
        if (it.data->root == root)
            break;
    }
    return "WM_S" + QByteArray::number(number);
}

void SendToRoot(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                quint32 d0, quint32 d1, quint32 d2, quint32 d3)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = d3;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}
#endif

} // namespace

WindowStateKeeper &WindowStateKeeper::Instance()
{
    // Owned by the application, so that its filter goes with it.
    static QPointer<WindowStateKeeper> keeper;
    if (!keeper)
        keeper = new WindowStateKeeper;
    return *keeper;
}

WindowStateKeeper::WindowStateKeeper()
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        setParent(app);
        app->installNativeEventFilter(this);
    }
}

WindowStateKeeper::Wish &WindowStateKeeper::WishFor(QWidget *window)
{
    m_wishes.removeIf([](const Wish &wish) { return wish.window.isNull(); });
    for (Wish &wish : m_wishes) {
        if (wish.window == window)
            return wish;
    }
    m_wishes.append(Wish { window, {}, {}, false, 0 });
    return m_wishes.last();
}

void WindowStateKeeper::Want(QWidget *window, const QByteArrayList &states)
{
    if (!window)
        return;
    Wish &wish = WishFor(window);
    for (const QByteArray &state : states) {
        if (!wish.states.contains(state))
            wish.states.append(state);
    }
    WatchRoot();
    Apply(wish);
}

void WindowStateKeeper::Unwant(QWidget *window, const QByteArrayList &states)
{
    if (!window)
        return;
    Wish &wish = WishFor(window);
    for (const QByteArray &state : states)
        wish.states.removeAll(state);
    Change(window, states, false, false);
}

void WindowStateKeeper::WantAllDesktops(QWidget *window)
{
    if (!window)
        return;
    Wish &wish = WishFor(window);
    wish.allDesktops = true;
    WatchRoot();
    Apply(wish);
}

void WindowStateKeeper::Refuse(QWidget *window, const QByteArrayList &states)
{
    if (!window)
        return;
    Wish &wish = WishFor(window);
    for (const QByteArray &state : states) {
        if (!wish.refused.contains(state))
            wish.refused.append(state);
    }
    Change(window, states, false, false);
}

WindowStateKeeper::Wish *WindowStateKeeper::WishForWindow(quint32 window)
{
    for (Wish &wish : m_wishes) {
        if (wish.window && wish.window->testAttribute(Qt::WA_WState_Created)
            && quint32(wish.window->winId()) == window)
            return &wish;
    }
    return nullptr;
}

void WindowStateKeeper::Correct(Wish &wish)
{
#if QT_CONFIG(xcb)
    constexpr int MaxCorrections = 4;
    xcb_connection_t *connection = Connection();
    if (!connection || !wish.window || wish.corrections >= MaxCorrections)
        return;
    const xcb_window_t window = xcb_window_t(wish.window->winId());
    QByteArrayList unwanted;
    if (!wish.refused.isEmpty()) {
        auto reply = Owned(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, Atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 1024),
            nullptr));
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
            const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
            for (const QByteArray &name : std::as_const(wish.refused)) {
                if (std::find(atoms, atoms + count, Atom(connection, name)) != atoms + count)
                    unwanted.append(name);
            }
        }
    }
    bool desktopWrong = false;
    if (wish.allDesktops) {
        auto reply = Owned(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, Atom(connection, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1),
            nullptr));
        // No property: the window manager has not placed the window on a desktop yet.
        desktopWrong = reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4
            && *static_cast<const quint32 *>(xcb_get_property_value(reply.get())) != AllDesktops;
    }
    if (unwanted.isEmpty() && !desktopWrong)
        return;
    ++wish.corrections;
    if (!unwanted.isEmpty())
        Change(wish.window, unwanted, false, false);
    if (desktopWrong)
        Change(wish.window, {}, true, true);
#else
    Q_UNUSED(wish);
#endif
}

void WindowStateKeeper::WatchRoot()
{
#if QT_CONFIG(xcb)
    xcb_connection_t *connection = Connection();
    if (m_watching || !connection)
        return;
    m_watching = true;
    // Our own event mask on the root, added to what Qt selected there: property changes
    // (_NET_SUPPORTING_WM_CHECK) and structure events (the MANAGER message goes with them).
    const xcb_window_t root = DefaultRoot(connection);
    auto attributes = Owned(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr));
    const quint32 mask = (attributes ? attributes->your_event_mask : 0u) | XCB_EVENT_MASK_PROPERTY_CHANGE
        | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
#endif
}

// Without a window manager, or before the window is mapped or framed, the properties are
// ours to write and the next window manager reads them when it takes the window over;
// a window manager that runs takes requests through EWMH client messages.
void WindowStateKeeper::Apply(const Wish &wish)
{
    Change(wish.window, wish.states, true, wish.allDesktops);
}

void WindowStateKeeper::Change(QWidget *widget, const QByteArrayList &names, bool add, bool allDesktops)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *connection = Connection();
    if (!connection || !widget || !widget->testAttribute(Qt::WA_WState_Created))
        return;
    const xcb_window_t window = xcb_window_t(widget->winId());
    if (window == XCB_WINDOW_NONE)
        return;

    const xcb_atom_t netWmState = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t netWmDesktop = Atom(connection, "_NET_WM_DESKTOP");
    QList<xcb_atom_t> wanted;
    for (const QByteArray &name : names)
        wanted.append(Atom(connection, name));
    if (netWmState == XCB_ATOM_NONE || netWmDesktop == XCB_ATOM_NONE || wanted.contains(xcb_atom_t(XCB_ATOM_NONE)))
        return;

    auto tree = Owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    auto attributes = Owned(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!tree || !attributes)
        return;   // the window has just gone
    const xcb_window_t root = tree->root;
    const bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    const bool framed = tree->parent != root;
    auto owner = Owned(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, Atom(connection, ManagerSelection(connection, root))),
        nullptr));
    const bool managerRuns = owner && owner->owner != XCB_WINDOW_NONE;

    if (!mapped || !framed || !managerRuns) {
        QList<xcb_atom_t> states;
        auto reply = Owned(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, netWmState, XCB_ATOM_ATOM, 0, 1024), nullptr));
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
            const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
            for (int i = 0; i < count; ++i)
                states.append(atoms[i]);
        }
        bool changed = false;
        for (xcb_atom_t atom : wanted) {
            if (add && !states.contains(atom)) {
                states.append(atom);
                changed = true;
            } else if (!add && states.removeAll(atom) > 0) {
                changed = true;
            }
        }
        if (changed) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netWmState, XCB_ATOM_ATOM, 32,
                                uint32_t(states.size()), states.constData());
        }
        if (allDesktops) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netWmDesktop, XCB_ATOM_CARDINAL, 32, 1,
                                &AllDesktops);
        }
    }
    if (mapped && managerRuns) {
        // One message carries at most two states.
        for (int i = 0; i < wanted.size(); i += 2) {
            SendToRoot(connection, root, window, netWmState, add ? NetWmStateAdd : NetWmStateRemove, wanted[i],
                       i + 1 < wanted.size() ? wanted[i + 1] : 0, SourceApplication);
        }
        if (allDesktops)
            SendToRoot(connection, root, window, netWmDesktop, AllDesktops, SourceApplication, 0, 0);
    }
    xcb_flush(connection);
#else
    Q_UNUSED(widget);
    Q_UNUSED(names);
    Q_UNUSED(add);
    Q_UNUSED(allDesktops);
#endif
}

void WindowStateKeeper::ApplyAll()
{
    m_wishes.removeIf([](const Wish &wish) { return wish.window.isNull(); });
    for (const Wish &wish : std::as_const(m_wishes))
        Apply(wish);
}

bool WindowStateKeeper::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#if QT_CONFIG(xcb)
    if (eventType != "xcb_generic_event_t" || m_wishes.isEmpty())
        return false;
    xcb_connection_t *connection = Connection();
    if (!connection)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (notify->state == XCB_PROPERTY_NEW_VALUE && notify->window == DefaultRoot(connection)
            && notify->atom == Atom(connection, "_NET_SUPPORTING_WM_CHECK")) {
            ApplyAll();
        } else if (notify->state == XCB_PROPERTY_NEW_VALUE
                   && (notify->atom == Atom(connection, "_NET_WM_STATE")
                       || notify->atom == Atom(connection, "_NET_WM_DESKTOP"))) {
            if (Wish *wish = WishForWindow(notify->window))
                Correct(*wish);
        }
        break;
    }
    case XCB_MAP_NOTIFY: {
        // Whatever the window manager decided when it mapped the window (KWin puts a
        // window it maps again on one desktop): the wishes once more.
        const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
        if (Wish *wish = WishForWindow(map->window)) {
            wish->corrections = 0;
            Apply(*wish);
            Change(wish->window, wish->refused, false, false);
        }
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (client->format == 32 && client->type == Atom(connection, "MANAGER")
            && client->data.data32[1] == Atom(connection, ManagerSelection(connection, client->window)))
            ApplyAll();
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        // Framed by a window manager that takes the window over, or given back to the
        // root by one that ends.
        const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        for (const Wish &wish : std::as_const(m_wishes)) {
            if (wish.window && wish.window->testAttribute(Qt::WA_WState_Created)
                && xcb_window_t(wish.window->winId()) == reparent->window) {
                Apply(wish);
                break;
            }
        }
        break;
    }
    default:
        break;
    }
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}
