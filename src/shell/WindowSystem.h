#pragma once

class QWidget;

// Window-manager requests the card and the settings window need (X11 through EWMH;
// elsewhere they do nothing).
namespace WindowSystem {
// Called before the application object exists: on a Wayland session choose XWayland,
// unless the user chose a platform.
void PreferX11OnWayland();

// No taskbar or pager entry (adds the skip states to _NET_WM_STATE); call in showEvent.
void SetSkipTaskbar(QWidget *window);

// Puts the window in the always-on-top band without moving, resizing, re-creating or
// activating it.
void RaiseTopmost(QWidget *window);
} // namespace WindowSystem
