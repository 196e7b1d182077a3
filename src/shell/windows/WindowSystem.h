#pragma once

class QByteArray;
class QWidget;

// Window-manager requests the card and the settings window need (X11 through EWMH;
// elsewhere they do nothing).
namespace WindowSystem {
// Called before the application object exists: on a Wayland session choose XWayland,
// unless the user chose a platform (QT_QPA_PLATFORM or a -platform argument).
void PreferX11OnWayland(int argc, char **argv);

// The requests below are kept: a window manager that starts later or replaces the
// running one gets them again.

// No taskbar or pager entry (adds the skip states to _NET_WM_STATE); call in showEvent.
void SetSkipTaskbar(QWidget *window);
// Takes those states away again: the window keeps its taskbar entry.
void KeepTaskbarEntry(QWidget *window);

// Puts the window in the always-on-top band without moving, resizing, re-creating or
// activating it.
void RaiseTopmost(QWidget *window);

// Shows the window on every virtual desktop (sticky); call in showEvent.
void SetOnAllDesktops(QWidget *window);

// Marks a frameless top-level window as a utility window (_NET_WM_WINDOW_TYPE), as a
// tool window would be, without making it transient for the program; call in showEvent.
void SetUtilityType(QWidget *window);

// Keeps the window from asking for attention (_NET_WM_STATE_DEMANDS_ATTENTION), which
// some window managers set on a window they map without giving it the focus.
void RefuseAttention(QWidget *window);

// Hands the window the activation token of a later start (a startup notification id):
// sets it as the window's _NET_STARTUP_ID, which window managers with focus-stealing
// prevention read as the user's request (before the window is shown again, call
// ActivateWithToken after), and ends the launcher's startup notification.
void SetStartupId(QWidget *window, const QByteArray &token);
// Asks for the focus with the token's time (its "_TIME<n>" part), the time of the
// user's action that started the program, so that it is not taken for focus stealing.
void ActivateWithToken(QWidget *window, const QByteArray &token);

// After a request to minimise: where a window manager runs that does not minimise
// (weston), the window is hidden a moment later instead, so that Hide and the close
// button do what they say; it comes back as a hidden window does.
void HideUnlessMinimised(QWidget *window);

// Ends the launcher's startup notification for a start that shows no window (--quit).
void EndStartupNotification(const QByteArray &token);

} // namespace WindowSystem
