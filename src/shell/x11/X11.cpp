/*
 * Wraps the xcb requests that the window code shares, all on the connection Qt opened. Queries
 * wait for the server's reply and turn a failed one into an empty or null result, while property
 * changes and messages are only queued, so callers flush when they are done. The screen and the
 * atoms are cached for the current connection and looked up anew when it changes. Those caches
 * have no lock, so calls have to stay on one thread.
 */
#include "X11.h"

#include <QGuiApplication>
#include <QHash>
#include <QtGlobal>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#endif

namespace X11 {

bool WaylandSession()
{
    // Either sign is enough; an empty WAYLAND_DISPLAY counts as unset.
    return qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

xcb_connection_t *Connection()
{
#if QT_CONFIG(xcb)
    // Null before the application object exists and on any platform but xcb, which is how callers
    // learn that there is nothing to do.
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
#else
    return nullptr;
#endif
}

std::optional<Screen> QtScreen()
{
    xcb_connection_t *connection = Connection();
    if (!connection)
        return std::nullopt;
    // The screen number comes from $DISPLAY, as Qt reads it; looked up once a connection.
    static xcb_connection_t *known = nullptr;
    static std::optional<Screen> screen;
    if (connection == known)
        return screen;
    // Remembered before the lookup, so a failure is kept as well: later calls on this connection
    // return the empty result without parsing again.
    known = connection;
    screen.reset();
    char *host = nullptr;
    int display = 0;
    int number = 0;
    const bool parsed = xcb_parse_display(nullptr, &host, &display, &number);
    // The parser allocates the host name; on failure the pointer is still null, which free
    // accepts.
    std::free(host);
    if (!parsed)
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // A display of ":0.1" gives number 1 and one step to the second screen. A number past the last
    // screen uses the list up, and the result stays empty.
    for (int i = 0; i < number && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem)
        screen = Screen{connection, screens.data->root, number};
    return screen;
}

xcb_atom_t Atom(xcb_connection_t *connection, const QByteArray &name)
{
    static xcb_connection_t *knownFor = nullptr;
    static QHash<QByteArray, xcb_atom_t> known;
    // Atom numbers belong to one server, so those learnt on another connection must not be used.
    if (connection != knownFor) {
        known.clear();
        knownFor = connection;
    }
    const auto found = known.constFind(name);
    if (found != known.constEnd())
        return found.value();
    // The zero asks the server to create the atom if it does not exist. A failed reply is not
    // stored, so the next call asks again.
    auto reply = Own(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr));
    if (!reply)
        return XCB_ATOM_NONE;
    known.insert(name, reply->atom);
    return reply->atom;
}

// The limit counts 32-bit items, the unit the request itself uses, and a longer property is cut
// off there without notice.
QList<uint32_t> Property32(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                           uint32_t most)
{
    auto reply = Own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, most), nullptr));
    QList<uint32_t> items;
    if (!reply || reply->format != 32 || reply->type != type)
        return items;
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // The length comes in bytes: three atoms are 12 bytes, giving a count of 3.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.append(values[i]);
    return items;
}

void SetProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 const QList<uint32_t> &items)
{
    // The length is the number of items, not of bytes; the format of 32 tells the server their
    // size.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 32, uint32_t(items.size()),
                        items.constData());
}

void SetProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 const QByteArray &text)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8, uint32_t(text.size()),
                        text.constData());
}

void AddEventMask(xcb_connection_t *connection, xcb_window_t window, uint32_t events)
{
    // Without the present mask nothing is set: a mask of ours alone would take Qt's away.
    auto attributes = Own(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!attributes || (attributes->your_event_mask & events) == events)
        return;
    // Setting the attribute replaces this connection's whole mask on the window, so the old bits
    // are sent along with the new ones.
    const uint32_t mask = attributes->your_event_mask | events;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

xcb_window_t RootOf(xcb_connection_t *connection, xcb_window_t window)
{
    auto tree = Own(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
}

QByteArray ManagerSelection(xcb_connection_t *connection, xcb_window_t root)
{
    int number = 0;
    // Counts roots in the server's order, so the second one gives "WM_S1". A window that is no
    // root runs through the list and gets the number after the last screen.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it), ++number) {
        if (it.data->root == root)
            break;
    }
    return "WM_S" + QByteArray::number(number);
}

bool ManagerRuns(xcb_connection_t *connection, xcb_window_t root)
{
    // Asked afresh each time, because a manager can start or end at any moment. A failed query
    // counts as no manager.
    auto owner = Own(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, Atom(connection, ManagerSelection(connection, root))),
        nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void SendToManager(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                   const std::array<uint32_t, 5> &data)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (size_t i = 0; i < data.size(); ++i)
        message.data.data32[i] = data[i];
    // A window manager selects substructure redirection on the root, so this mask is what makes
    // the message reach it. The event names the window concerned but is sent to the root.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

} // namespace X11
