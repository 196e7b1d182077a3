#include "WindowSystem.h"

#include "WindowStateKeeper.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
#endif

} // namespace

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

std::optional<X11Screen> QtX11Screen()
{
#if QT_CONFIG(xcb)
    xcb_connection_t *connection = Connection();
    if (!connection)
        return std::nullopt;
    char *host = nullptr;
    int display = 0;
    int number = 0;
    const bool parsed = xcb_parse_display(nullptr, &host, &display, &number);
    std::free(host);
    if (!parsed)
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < number && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return std::nullopt;
    return X11Screen{connection, screens.data->root, number};
#else
    return std::nullopt;
#endif
}

void SetSkipTaskbar(QWidget *window)
{
    if (window && IsX11())
        WindowStateKeeper::Instance().Want(window->window(),
                                           { "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" });
}

void KeepTaskbarEntry(QWidget *window)
{
    if (window && IsX11())
        WindowStateKeeper::Instance().Unwant(window->window(),
                                             { "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" });
}

void RaiseTopmost(QWidget *window)
{
    if (window && IsX11())
        WindowStateKeeper::Instance().Want(window->window(), { "_NET_WM_STATE_ABOVE" });
}

void SetOnAllDesktops(QWidget *window)
{
    if (!window || !IsX11())
        return;
    WindowStateKeeper::Instance().Want(window->window(), { "_NET_WM_STATE_STICKY" });
    WindowStateKeeper::Instance().WantAllDesktops(window->window());
}

void SetUtilityType(QWidget *window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *connection = Connection();
    if (!window || !connection || !window->window()->testAttribute(Qt::WA_WState_Created))
        return;
    QList<xcb_atom_t> types;
    // The utility type first; KDE's override keeps KWin from decorating the frameless
    // window, as Qt asks for tool windows.
    for (const char *name : {"_NET_WM_WINDOW_TYPE_UTILITY", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                             "_NET_WM_WINDOW_TYPE_NORMAL"}) {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        if (!reply)
            return;
        types.append(reply->atom);
        std::free(reply);
    }
    const char typeName[] = "_NET_WM_WINDOW_TYPE";
    xcb_intern_atom_reply_t *type = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(sizeof typeName - 1), typeName), nullptr);
    if (!type)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->window()->winId()), type->atom,
                        XCB_ATOM_ATOM, 32, uint32_t(types.size()), types.constData());
    std::free(type);
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

#if QT_CONFIG(xcb)
namespace {
xcb_atom_t InternAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_window_t RootOf(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    const xcb_window_t root = tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(tree);
    return root;
}

// The startup notification protocol's message to the root: 20 bytes a message, the first
// of type _NET_STARTUP_INFO_BEGIN, the string's closing NUL included.
void SendStartupMessage(xcb_connection_t *connection, xcb_window_t root, xcb_window_t from,
                        const QByteArray &text)
{
    const xcb_atom_t begin = InternAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = InternAtom(connection, "_NET_STARTUP_INFO");
    const QByteArray bytes = text + '\0';
    for (qsizetype at = 0; at < bytes.size(); at += 20) {
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 8;
        message.window = from;
        message.type = at == 0 ? begin : more;
        std::memcpy(message.data.data8, bytes.constData() + at, size_t(std::min<qsizetype>(20, bytes.size() - at)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&message));
    }
}
} // namespace
#endif

void SetStartupId(QWidget *window, const QByteArray &token)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *connection = Connection();
    if (!window || token.isEmpty() || !connection)
        return;
    const xcb_window_t id = xcb_window_t(window->window()->winId());
    const xcb_atom_t startupId = InternAtom(connection, "_NET_STARTUP_ID");
    const xcb_atom_t utf8 = InternAtom(connection, "UTF8_STRING");
    if (startupId == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, startupId, utf8, 8, uint32_t(token.size()),
                        token.constData());
    SendStartupMessage(connection, RootOf(connection, id), id, "remove: ID=" + token);
    xcb_flush(connection);
#else
    Q_UNUSED(window);
    Q_UNUSED(token);
#endif
}

void ActivateWithToken(QWidget *window, const QByteArray &token)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *connection = Connection();
    const qsizetype at = token.lastIndexOf("_TIME");
    if (!window || !connection || at < 0)
        return;
    bool ok = false;
    const quint32 time = token.mid(at + 5).toUInt(&ok);
    if (!ok || time == 0)
        return;
    const xcb_window_t id = xcb_window_t(window->window()->winId());
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = InternAtom(connection, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 1;   // from an application
    message.data.data32[1] = time;
    message.data.data32[2] = XCB_WINDOW_NONE;
    xcb_send_event(connection, 0, RootOf(connection, id),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
#else
    Q_UNUSED(window);
    Q_UNUSED(token);
#endif
}

void HideUnlessMinimised(QWidget *window)
{
#if QT_CONFIG(xcb)
    constexpr int MinimiseTimeMs = 1000;
    constexpr quint32 IconicState = 3;
    if (!window || !Connection())
        return;
    QTimer::singleShot(MinimiseTimeMs, window, [window] {
        xcb_connection_t *connection = Connection();
        if (!connection || !window->isVisible() || !(window->windowState() & Qt::WindowMinimized)
            || !window->testAttribute(Qt::WA_WState_Created))
            return;
        const auto screen = QtX11Screen();
        if (!screen)
            return;
        // Without a window manager nobody could minimise it: it stays, for the one to come.
        xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
            connection,
            xcb_get_selection_owner(connection,
                                    InternAtom(connection, ("WM_S" + QByteArray::number(screen->number)).constData())),
            nullptr);
        const bool managerRuns = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
        const xcb_atom_t wmState = InternAtom(connection, "WM_STATE");
        xcb_get_property_reply_t *state = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, xcb_window_t(window->winId()), wmState, wmState, 0, 2),
            nullptr);
        const bool iconic = state && state->format == 32 && xcb_get_property_value_length(state) >= 4
            && *static_cast<const quint32 *>(xcb_get_property_value(state)) == IconicState;
        std::free(state);
        if (managerRuns && !iconic)
            window->hide();
    });
#else
    Q_UNUSED(window);
#endif
}

void EndStartupNotification(const QByteArray &token)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *connection = Connection();
    const auto screen = QtX11Screen();
    if (token.isEmpty() || !connection || !screen)
        return;
    // The protocol's messages come from a window of the sender's: an unmapped one.
    const xcb_window_t from = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, from, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    SendStartupMessage(connection, screen->root, from, "remove: ID=" + token);
    xcb_destroy_window(connection, from);
    xcb_flush(connection);
#else
    Q_UNUSED(token);
#endif
}

void RefuseAttention(QWidget *window)
{
    if (window && IsX11())
        WindowStateKeeper::Instance().Refuse(window->window(), { "_NET_WM_STATE_DEMANDS_ATTENTION" });
}

} // namespace WindowSystem
