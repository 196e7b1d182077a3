"""What the tests of window managers, desktops and screens add to the rig: replacing or
crashing the window manager, switching virtual desktops, resizing the screen through
RandR, and the EWMH properties they are checked by."""

import os
import re
import shutil
import signal

import kemintarig as rig

ALL_DESKTOPS = 0xFFFFFFFF


def wm_check_window(desktop):
    text = desktop.tool(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
    match = re.search(r"window id # (0x[0-9a-f]+)", text)
    return int(match.group(1), 16) if match else 0


def window_exists(desktop, window):
    return "Window id:" in desktop.tool(["xwininfo", "-id", hex(window)], check=False)


def replace_window_manager(desktop):
    """openbox --replace: a new window manager takes over from the running one."""
    old = desktop.processes.pop("openbox")
    before = wm_check_window(desktop)
    desktop.start_window_manager("--replace")
    if old.wait(10) is None:
        raise RuntimeError("the old openbox did not give way")
    if not rig.wait_for(lambda: wm_check_window(desktop) not in (0, before)):
        raise RuntimeError("the new openbox did not announce itself")


def crash_window_manager(desktop):
    """The window manager dies without cleaning up, and the session starts it again."""
    old = desktop.processes.pop("openbox")
    before = wm_check_window(desktop)
    old.send_signal(signal.SIGKILL)
    old.wait(10)
    if before and not rig.wait_for(lambda: not window_exists(desktop, before), 5):
        raise RuntimeError("the killed openbox's windows stayed")
    # The dead one's root properties stay behind until the new one writes its own; the
    # server frees the dead one's windows, and may hand the new one the same window id, so
    # a check window that exists again is the new one's.
    desktop.start_window_manager()

    def announced():
        check = wm_check_window(desktop)
        return check != 0 and window_exists(desktop, check)
    if not rig.wait_for(announced):
        raise RuntimeError("the new openbox did not announce itself")


def restart_window_manager(desktop, how):
    {"replace": replace_window_manager, "crash": crash_window_manager}[how](desktop)


def supported(desktop):
    """The EWMH atoms the running window manager lists as supported."""
    text = desktop.tool(["xprop", "-root", "_NET_SUPPORTED"], check=False)
    return set(re.findall(r"_NET_[A-Z_]+", text.split("=", 1)[-1]))


def cardinal(desktop, wid, name):
    text = desktop.tool(["xprop", "-id", str(wid), name], check=False)
    match = re.search(r"=\s*(\d+)", text)
    return int(match.group(1)) if match else None


def root_cardinal(desktop, name):
    text = desktop.tool(["xprop", "-root", name], check=False)
    match = re.search(r"=\s*(\d+)", text)
    return int(match.group(1)) if match else None


def set_desktop(desktop, number):
    desktop.tool(["xdotool", "set_desktop", str(number)])
    if not rig.wait_for(lambda: root_cardinal(desktop, "_NET_CURRENT_DESKTOP") == number, 5):
        raise RuntimeError("the window manager did not switch to desktop %d" % number)


def stacking(desktop):
    """The managed windows, bottom to top."""
    text = desktop.tool(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
    return [int(w, 16) for w in text.split("#", 1)[-1].replace(",", " ").split()]


def resize_screen(desktop, width, height):
    """The screen changes its size through RandR, as when a monitor's mode changes.
    Xvfb takes sizes up to the one it started with."""
    name = "%dx%d" % (width, height)
    modes = desktop.tool(["xrandr"])
    if not re.search(r"^\s+%s\s" % name, modes, re.M):
        desktop.tool(["xrandr", "--newmode", name, "0", str(width), "0", "0", str(width),
                      str(height), "0", "0", str(height)])
        desktop.tool(["xrandr", "--addmode", "screen", name])
    desktop.tool(["xrandr", "--output", "screen", "--mode", name, "--fb", name])


def frame_of(desktop, wid):
    """(x, y, width, height) of the window manager's frame around a window (the window
    itself when nothing frames it)."""
    tree = desktop.tree()
    by_id = {w.id: w for w in tree}
    window = by_id.get(wid)
    if window is None:
        return None
    top = by_id.get(window.parents[-1], window) if window.parents else window
    return top.x, top.y, top.width, top.height


def set_monitors(desktop, *monitors):
    """Splits the screen into RandR monitors: (name, x, y, width, height) each; the first
    takes the real output's place. Qt sees each monitor as a screen of its own."""
    output = "screen"
    for name, x, y, width, height in monitors:
        desktop.tool(["xrandr", "--setmonitor", name,
                      "%d/%dx%d/%d+%d+%d" % (width, width * 254 // 960, height, height * 254 // 960, x, y),
                      output])
        output = "none"


def unplug_monitor(desktop, name):
    desktop.tool(["xrandr", "--delmonitor", name])


def restore_without_tray(desktop, app):
    """A second start brings the settings window back when there is no tray."""
    second = rig.Keminta(desktop, app.folder).start()
    if second.wait(10) != 0:
        raise RuntimeError("the second copy did not end: " + second.output())
    return rig.wait_for(app.settings_visible, 5)


def keep_screenshot(desktop, name):
    """A screenshot kept beside the test's output (the rig's own folder goes at the end)."""
    folder = os.environ.get("KEMINTA_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".png")
    shutil.copy2(desktop.screenshot(name), path)
    print("screenshot:", path)
    return path
