/*
 * Steers Qt to a platform plugin before start-up, and later sets window-manager hints on X11
 * windows. The first step works only through the environment. After it the running Qt platform
 * decides: without an X11 connection the hint calls return and change nothing. State hints are
 * handed to WindowStateKeeper as EWMH state names to want, unwant or refuse, while the window type
 * is written straight to the X server over Qt's own connection.
 */
#include "WindowSystem.h"

#include "WindowStateKeeper.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QWidget>
#include <QtGlobal>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace WindowSystem {

namespace {

// Covers both spellings, "-platform xcb" as two arguments and "-platform=xcb" as one. The prefixes
// end in "=" so that "-platformtheme" does not count as a choice of platform.
bool NamesPlatform(const QByteArray &argument)
{
    return argument == "-platform" || argument == "--platform"
        || argument.startsWith("-platform=") || argument.startsWith("--platform=");
}

void PreferX11(const QList<QByteArray> &arguments)
{
    const bool waylandSession = qgetenv("XDG_SESSION_TYPE") == "wayland"
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // A QT_QPA_PLATFORM that is set but empty still counts as a choice, since only its presence is
    // tested.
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
    // Null before the application object exists and on any platform plugin but X11's. The
    // connection belongs to Qt, so callers must not close it.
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
    // With a null name xcb reads DISPLAY: ":0.1" gives display 0 and screen 1. Only the screen
    // number is used, but the call allocates the host, which has to be freed.
    const bool parsed = xcb_parse_display(nullptr, &host, &display, &number);
    std::free(host);
    if (!parsed)
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // A screen number past the last screen runs the iterator out: number 1 on a server with one
    // screen takes one step, leaves rem at 0 and gives no result.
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

// Withdraws the states SetSkipTaskbar asks for, so the two lists must stay the same.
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
    // winId() would create a native window that does not exist yet, so a window not yet created is
    // left alone.
    if (!window || !connection || !window->window()->testAttribute(Qt::WA_WState_Created))
        return;
    QList<xcb_atom_t> types;
    // The utility type first; KDE's override keeps KWin from decorating the frameless
    // window, as Qt asks for tool windows.
    for (const char *name : {"_NET_WM_WINDOW_TYPE_UTILITY", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                             "_NET_WM_WINDOW_TYPE_NORMAL"}) {
        // The 0 lets the server create an atom nobody has named before, so a reply always carries
        // a usable one.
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
    // Written in one go after all the atoms are known, so a failed lookup leaves the old type
    // whole.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->window()->winId()), type->atom,
                        XCB_ATOM_ATOM, 32, uint32_t(types.size()), types.constData());
    std::free(type);
    // xcb buffers requests; without the flush the change could sit unsent.
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

void RefuseAttention(QWidget *window)
{
    if (window && IsX11())
        WindowStateKeeper::Instance().Refuse(window->window(), { "_NET_WM_STATE_DEMANDS_ATTENTION" });
}

} // namespace WindowSystem
