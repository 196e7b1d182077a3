/*
 * Turns what the program's windows need from the desktop into X11 requests. Lasting wishes about
 * states and desktops go through WindowStateKeeper, which repeats them for later window managers;
 * the window type, startup and focus requests are sent once, directly on Qt's connection. Without
 * that connection these requests do nothing. The choice of platform stands apart: it only sets an
 * environment variable, so it has to happen before Qt creates the application.
 */
#include "WindowSystem.h"

#include "WindowStateKeeper.h"
#include "X11.h"

#include <QByteArray>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace WindowSystem {

namespace {

// Accepts one or two dashes, with the value after an equals sign or in the next argument. An
// option such as "-platformtheme" does not match, because the name must end there or be followed
// by "=".
bool NamesPlatform(const QByteArray &argument)
{
    return argument == "-platform" || argument == "--platform"
        || argument.startsWith("-platform=") || argument.startsWith("--platform=");
}

void PreferX11(const QList<QByteArray> &arguments)
{
    // A QT_QPA_PLATFORM that is set but empty still counts as the user's choice.
    if (!X11::WaylandSession() || qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    for (const QByteArray &argument : arguments) {
        if (NamesPlatform(argument))
            return;
    }
    // Wayland lets no client place itself or stay on top; XWayland does.
    qputenv("QT_QPA_PLATFORM", "xcb");
}

using X11::Atom;
using X11::Connection;

// The startup notification protocol's message to the root: 20 bytes a message, the first
// of type _NET_STARTUP_INFO_BEGIN, the string's closing NUL included.
void SendStartupMessage(xcb_connection_t *connection, xcb_window_t root, xcb_window_t from,
                        const QByteArray &text)
{
    const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
    const QByteArray bytes = text + '\0';
    // "remove: ID=" is 11 bytes, so a token of 30 bytes makes 42 with the NUL: three messages of
    // 20, 20 and 2 bytes, the first with the begin type and the others with the continuation type.
    for (qsizetype at = 0; at < bytes.size(); at += 20) {
        // Zeroed for each message, so the unused tail of the last one holds no stray bytes.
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

bool IsX11()
{
    return Connection() != nullptr;
}

} // namespace

void PreferX11OnWayland(int argc, char **argv)
{
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    PreferX11(arguments);
}

void SetSkipTaskbar(QWidget *window)
{
    // States belong to the top-level window, so a child widget passed here stands for the window
    // it is in.
    if (window && IsX11())
        WindowStateKeeper::Instance().Want(window->window(),
                                           { "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" });
}

void KeepTaskbarEntry(QWidget *window)
{
    // Must name the same two states as SetSkipTaskbar, or one of them would stay wanted and return
    // with the next replay.
    if (window && IsX11())
        WindowStateKeeper::Instance().Unwant(window->window(),
                                             { "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" });
}

void RaiseTopmost(QWidget *window)
{
    // Calling it again stores nothing new but sends the request once more.
    if (window && IsX11())
        WindowStateKeeper::Instance().Want(window->window(), { "_NET_WM_STATE_ABOVE" });
}

void SetOnAllDesktops(QWidget *window)
{
    if (!window || !IsX11())
        return;
    // The sticky state and the desktop number are separate properties, and both are asked for. The
    // second call sends the stored states again along with the desktop.
    WindowStateKeeper::Instance().Want(window->window(), { "_NET_WM_STATE_STICKY" });
    WindowStateKeeper::Instance().WantAllDesktops(window->window());
}

void SetUtilityType(QWidget *window)
{
    xcb_connection_t *connection = Connection();
    // Needs an existing native window and is not remembered: a call made too early has no effect
    // later.
    if (!window || !connection || !window->window()->testAttribute(Qt::WA_WState_Created))
        return;
    QList<uint32_t> types;
    // The utility type first; KDE's override keeps KWin from decorating the frameless
    // window, as Qt asks for tool windows.
    for (const char *name : {"_NET_WM_WINDOW_TYPE_UTILITY", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                             "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE"}) {
        // The last name in the list is the property itself and the ones before it are its values.
        // Any atom that fails leaves the window's type untouched.
        types.append(Atom(connection, name));
        if (types.last() == XCB_ATOM_NONE)
            return;
    }
    const xcb_atom_t type = types.takeLast();
    X11::SetProperty(connection, xcb_window_t(window->window()->winId()), type, XCB_ATOM_ATOM, types);
    xcb_flush(connection);
}

void SetStartupId(QWidget *window, const QByteArray &token)
{
    xcb_connection_t *connection = Connection();
    if (!window || token.isEmpty() || !connection)
        return;
    // Unlike the state requests, this does not test for a native window: winId() creates one if
    // needed, so the id can be set before the window is first shown.
    const xcb_window_t id = xcb_window_t(window->window()->winId());
    const xcb_atom_t startupId = Atom(connection, "_NET_STARTUP_ID");
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    if (startupId == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    X11::SetProperty(connection, id, startupId, utf8, token);
    SendStartupMessage(connection, X11::RootOf(connection, id), id, "remove: ID=" + token);
    xcb_flush(connection);
}

void ActivateWithToken(QWidget *window, const QByteArray &token)
{
    constexpr uint32_t FromApplication = 1;
    xcb_connection_t *connection = Connection();
    // For "host-12_TIME3456" the marker is found at 7 and the text from 12 on gives 3456. The last
    // marker is used, since the part before it may contain the same letters. A token with no
    // marker, with anything but a number after it, with a number beyond 32 bits or with zero sends
    // no request.
    const qsizetype at = token.lastIndexOf("_TIME");
    if (!window || !connection || at < 0)
        return;
    bool ok = false;
    const quint32 time = token.mid(at + 5).toUInt(&ok);
    if (!ok || time == 0)
        return;
    const xcb_window_t id = xcb_window_t(window->window()->winId());
    X11::SendToManager(connection, X11::RootOf(connection, id), id, Atom(connection, "_NET_ACTIVE_WINDOW"),
                       {FromApplication, time, XCB_WINDOW_NONE, 0, 0});
    xcb_flush(connection);
}

void HideUnlessMinimised(QWidget *window)
{
    constexpr int MinimiseTimeMs = 1000;
    constexpr quint32 IconicState = 3;
    if (!window || !Connection())
        return;
    // The window is the timer's context object, so the check is dropped if the window is destroyed
    // within the second.
    QTimer::singleShot(MinimiseTimeMs, window, [window] {
        xcb_connection_t *connection = Connection();
        // Everything is tested anew after the delay: a window restored or hidden in the meantime
        // is left alone.
        if (!connection || !window->isVisible() || !(window->windowState() & Qt::WindowMinimized)
            || !window->testAttribute(Qt::WA_WState_Created))
            return;
        const auto screen = X11::QtScreen();
        if (!screen)
            return;
        // Without a window manager nobody could minimise it: it stays, for the one to come.
        const xcb_atom_t wmState = Atom(connection, "WM_STATE");
        // WM_STATE is both the name and the type of the property, and its first item is the state.
        // A missing property gives an empty list, which counts as not minimised.
        const QList<uint32_t> state = X11::Property32(connection, xcb_window_t(window->winId()), wmState, wmState, 2);
        const bool iconic = !state.isEmpty() && state.first() == IconicState;
        if (X11::ManagerRuns(connection, screen->root) && !iconic)
            window->hide();
    });
}

void EndStartupNotification(const QByteArray &token)
{
    const auto screen = X11::QtScreen();
    if (token.isEmpty() || !screen)
        return;
    xcb_connection_t *connection = screen->connection;
    // The protocol's messages come from a window of the sender's: an unmapped one.
    const xcb_window_t from = xcb_generate_id(connection);
    // An input-only window must have depth 0 and shows nothing. It is never mapped and serves only
    // as the sender named in the messages.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, from, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    SendStartupMessage(connection, screen->root, from, "remove: ID=" + token);
    // The server handles requests in order, so the messages have gone out before their window is
    // destroyed.
    xcb_destroy_window(connection, from);
    xcb_flush(connection);
}

void RefuseAttention(QWidget *window)
{
    if (window && IsX11())
        WindowStateKeeper::Instance().Refuse(window->window(), { "_NET_WM_STATE_DEMANDS_ATTENTION" });
}

} // namespace WindowSystem
