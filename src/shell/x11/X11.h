#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

// Qt's own connection to the X server, and the few requests every X11 user here makes on
// it: atoms, 32-bit and text properties, event masks, messages to the window manager.
// Off X11 there is no connection, and the callers do nothing.
namespace X11 {

// A Wayland session, where the X server is XWayland's and sees no input to the native
// Wayland windows, whichever platform this program itself chose.
bool WaylandSession();

// Qt's connection when the program runs on the xcb platform; null otherwise.
xcb_connection_t *Connection();

// Qt's connection and the screen it opened (the one $DISPLAY names).
struct Screen
{
    xcb_connection_t *connection;
    xcb_window_t root;
    int number;
};
std::optional<Screen> QtScreen();

// libxcb's replies are the caller's to free.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> Own(Reply *reply)
{
    return Owned<Reply>(reply, &std::free);
}

// The atom of that name, interned once: atoms never change while the server runs, and
// native event filters compare them at every event. XCB_ATOM_NONE when the server fails.
xcb_atom_t Atom(xcb_connection_t *connection, const QByteArray &name);

// A property of 32-bit items (atoms, windows, cardinals) of that type, at most `most` of
// them; empty when the window has no such property, or has it of another type or format.
QList<uint32_t> Property32(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                           uint32_t most);
// Replaces a property with 32-bit items, or with text (8-bit items; empty is present).
void SetProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 const QList<uint32_t> &items);
void SetProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 const QByteArray &text);

// Adds events to this connection's mask on a window (Qt's own mask, on the root), keeping
// what is selected there already.
void AddEventMask(xcb_connection_t *connection, xcb_window_t window, uint32_t events);

// The root window the window belongs to; XCB_WINDOW_NONE when the window has gone.
xcb_window_t RootOf(xcb_connection_t *connection, xcb_window_t window);

// The window manager's selection of the screen whose root this is (WM_S<screen number>),
// and whether a window manager holds it.
QByteArray ManagerSelection(xcb_connection_t *connection, xcb_window_t root);
bool ManagerRuns(xcb_connection_t *connection, xcb_window_t root);

// A request to the window manager about the window: a 32-bit client message sent to the
// root, as the window manager protocols ask.
void SendToManager(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                   const std::array<uint32_t, 5> &data);

} // namespace X11
