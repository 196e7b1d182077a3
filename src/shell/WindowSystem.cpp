#include "WindowSystem.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QWidget>
#include <QtGlobal>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace WindowSystem {

namespace {

bool NamesPlatform(const QByteArray &argument)
{
    return argument == "-platform" || argument == "--platform"
        || argument.startsWith("-platform=") || argument.startsWith("--platform=");
}

void PreferX11(const QList<QByteArray> &arguments)
{
    const bool waylandSession = qgetenv("XDG_SESSION_TYPE") == "wayland"
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!waylandSession || qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    for (const QByteArray &argument : arguments) {
        if (NamesPlatform(argument))
            return;
    }
    // Wayland lets no client place itself or stay on top; XWayland does.
    qputenv("QT_QPA_PLATFORM", "xcb");
}

#if QT_CONFIG(xcb)
xcb_connection_t *Connection()
{
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t RootOf(xcb_connection_t *connection, xcb_window_t window)
{
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    if (tree)
        return tree->root;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

bool IsMapped(xcb_connection_t *connection, xcb_window_t window)
{
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
        &std::free);
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

// Before the window is mapped the property is ours to write (Qt merges what it finds
// there when it maps the window); afterwards the window manager owns it and takes
// requests through the EWMH client message.
void ChangeNetWmStates(QWidget *widget, bool add, std::initializer_list<const char *> names)
{
    xcb_connection_t *connection = Connection();
    if (!connection || !widget)
        return;
    const xcb_window_t window = xcb_window_t(widget->window()->winId());
    if (window == XCB_WINDOW_NONE)
        return;

    const xcb_atom_t netWmState = Atom(connection, "_NET_WM_STATE");
    QList<xcb_atom_t> wanted;
    for (const char *name : names)
        wanted.append(Atom(connection, name));
    if (netWmState == XCB_ATOM_NONE || wanted.contains(xcb_atom_t(XCB_ATOM_NONE)))
        return;

    if (!IsMapped(connection, window)) {
        QList<xcb_atom_t> states;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection,
                xcb_get_property(connection, 0, window, netWmState, XCB_ATOM_ATOM, 0, 1024), nullptr),
            &std::free);
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
            const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
            for (int i = 0; i < count; ++i)
                states.append(atoms[i]);
        }
        for (xcb_atom_t atom : wanted) {
            if (!add)
                states.removeAll(atom);
            else if (!states.contains(atom))
                states.append(atom);
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netWmState, XCB_ATOM_ATOM, 32,
            uint32_t(states.size()), states.constData());
    } else {
        const xcb_window_t root = RootOf(connection, window);
        // One message carries at most two states.
        for (int i = 0; i < wanted.size(); i += 2) {
            xcb_client_message_event_t message {};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = netWmState;
            message.data.data32[0] = add ? 1 : 0;   // _NET_WM_STATE_ADD or _REMOVE
            message.data.data32[1] = wanted[i];
            message.data.data32[2] = i + 1 < wanted.size() ? wanted[i + 1] : 0;
            message.data.data32[3] = 1;   // source: a normal application
            xcb_send_event(connection, 0, root,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char *>(&message));
        }
    }
    xcb_flush(connection);
}
#endif

} // namespace

void PreferX11OnWayland()
{
    // Before the application object exists the command line is only in /proc.
    QList<QByteArray> arguments;
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly))
        arguments = cmdline.readAll().split('\0');
    PreferX11(arguments);
}

void PreferX11OnWayland(int argc, char **argv)
{
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    PreferX11(arguments);
}

bool IsX11()
{
#if QT_CONFIG(xcb)
    return Connection() != nullptr;
#else
    return false;
#endif
}

void SetSkipTaskbar(QWidget *window)
{
#if QT_CONFIG(xcb)
    ChangeNetWmStates(window, true, { "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" });
#else
    Q_UNUSED(window);
#endif
}

void KeepTaskbarEntry(QWidget *window)
{
#if QT_CONFIG(xcb)
    ChangeNetWmStates(window, false, { "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" });
#else
    Q_UNUSED(window);
#endif
}

void RaiseTopmost(QWidget *window)
{
#if QT_CONFIG(xcb)
    ChangeNetWmStates(window, true, { "_NET_WM_STATE_ABOVE" });
#else
    Q_UNUSED(window);
#endif
}

} // namespace WindowSystem
