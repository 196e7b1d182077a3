"""The rig of the end-to-end tests: a virtual X server with a window manager, a tray
host and a private session bus, and the real keminta binary copied into a folder of
its own, driven with xdotool and read back through window properties, files and
screenshots.

One Desktop serves a whole test file (starting the X server is the slow part); each
test copies the binary into a fresh folder, so that its files start from nothing.
"""

import ctypes
import functools
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.environ.get("KEMINTA_BINARY", "")
PYTHON = "/usr/bin/python3"   # the one with dbus, gi and pyatspi
# Finds controls through the accessibility bus.
ATSPI_FIND = os.path.join(HERE, "atspi_find.py")

# What the settings window is called.
SETTINGS_TITLE = "Keminta"
# On a 200 x 50 card, from its bottom-left corner: the grade buttons above the arrows, and
# a spot of the bottom row that no button covers (the card's own colour).
KNEW_AT = (163, -28)
FORGOT_AT = (187, -28)
BARE_AT = (120, -4)
# The title of the program's message boxes, as the tray names the program.
BOX_TITLE = "Keminta"
# Where the pages of the settings window start in its client area (below the tabs, as
# Qt lays them out with the fonts of the rig), and the first tab ("settings"): for the
# tests that measure the program and so must not load the accessibility bridge.
PAGE_ORIGIN = (2, 24)
SETTINGS_TAB = (43, 12)
EDITOR_TAB = (120, 12)
# The settings window's controls by their accessible names (Russian|English) and roles,
# for programs started with accessible=True.
NAMED_SETTINGS_TAB = ("Настройки|Settings", "page tab")
NAMED_EDITOR_TAB = ("Редактор слов|Editor of words", "page tab")
NAMED_OPEN = ("Открыть|Open", "push button")
NAMED_EXIT = ("Выход|Exit", "push button")
NAMED_WORD_EDITOR = ("Список слов|Word list", None)
NAMED_TERM_TIME = ("Время показа термина|Term display time", "slider")


# The programs of the rig itself; the tests of one feature may need more (panels, xrandr).
RIG_PROGRAMS = ("Xvfb", "openbox", "trayer", "dbus-daemon", "xdotool", "xwininfo", "xprop",
                "xmessage", "xrandr", "import", "convert", "busctl")


def every_test_must_run():
    """Under CI=true or the project's test command, a test that cannot run is a failure."""
    return os.environ.get("CI") == "true" or os.environ.get("KEMINTA_TESTS_MUST_RUN") == "1"


def run_only_if(condition, reason):
    """A class or test decorator: skipped when condition is false, or failed with the
    reason where every test must run (a run that left tests out must not pass)."""
    def decorate(item):
        if condition:
            return item
        if not every_test_must_run():
            return unittest.skip(reason)(item)
        message = "cannot run here, and every test must: " + reason

        def fail(*args, **kwargs):
            raise AssertionError(message)
        if isinstance(item, type):
            item.setUpClass = classmethod(fail)
            return item
        return functools.wraps(item)(fail)
    return decorate


# The exit status that ctest counts as "skipped" (SKIP_RETURN_CODE in CMakeLists.txt).
SKIPPED_STATUS = 77


def main():
    """Runs the test file's tests. A file that skipped some and failed none ends with
    SKIPPED_STATUS, so that ctest reports it skipped rather than passed; where every test
    must run, a skip fails the file."""
    result = unittest.main(verbosity=2, exit=False).result
    if not result.wasSuccessful():
        raise SystemExit(1)
    if result.skipped:
        if every_test_must_run():
            print("%d test(s) skipped, and every test must run" % len(result.skipped))
            raise SystemExit(1)
        raise SystemExit(SKIPPED_STATUS)
    raise SystemExit(0)


def end_process(process):
    """Asks a process to end and waits for it, killing it after five seconds."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def need_rig(test_case_class):
    """Runs the class only where the rig's programs are installed."""
    missing = [name for name in RIG_PROGRAMS if shutil.which(name) is None]
    return run_only_if(not missing, "the end-to-end rig needs %s" % ", ".join(missing))(test_case_class)


def wait_for(condition, timeout=10.0, interval=0.05):
    """Polls until condition() returns something true; returns that or None."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def steady(grab, timeout=10.0, interval=0.2):
    """What grab() returns once two grabs in a row agree, such as a window's pixels once
    it has been painted; None when it keeps changing."""
    deadline = time.monotonic() + timeout
    last = grab()
    while time.monotonic() < deadline:
        time.sleep(interval)
        now = grab()
        if now == last:
            return now
        last = now
    return None


def cpu_ticks(pid):
    """The processor time a process has used so far (user + system), in clock ticks."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def rss_kb(pid, field="VmRSS"):
    """The resident memory of a process in KiB: now, or at its peak with field="VmHWM"."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def main_thread_wakeups(pid):
    """How often the process's main thread has gone to sleep and been woken up so far."""
    with open("/proc/%d/task/%d/status" % (pid, pid)) as status:
        for line in status:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def wait_idle(pid, timeout=20.0, quiet=0.5):
    """Until the process has used no processor time for `quiet` seconds; False on time-out."""
    deadline = time.monotonic() + timeout
    last = cpu_ticks(pid)
    since = time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = cpu_ticks(pid)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return True
    return False


class Window:
    """One line of `xwininfo -root -tree`."""

    def __init__(self, wid, name, instance, cls, width, height, x, y, parents):
        self.id = wid
        self.name = name
        self.instance = instance
        self.cls = cls
        self.width = width
        self.height = height
        self.x = x
        self.y = y
        self.parents = parents   # ids of the ancestors, nearest first

    def __repr__(self):
        return "Window(0x%x %r %r %dx%d+%d+%d)" % (self.id, self.name, self.instance, self.width,
                                                   self.height, self.x, self.y)


_TREE_LINE = re.compile(
    r"^(\s*)(0x[0-9a-f]+) (.*?): \((.*?)\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)\s*$")
_CLASS = re.compile(r'^"(.*)" "(.*)"$')


class XLib:
    """The few Xlib and screen saver extension calls the tests need, through ctypes."""

    class _Info(ctypes.Structure):
        _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                    ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong),
                    ("event_mask", ctypes.c_ulong)]

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xss = ctypes.CDLL("libXss.so.1")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XGetSelectionOwner.restype = ctypes.c_ulong
        self.x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xss.XScreenSaverAllocInfo.restype = ctypes.POINTER(XLib._Info)
        self.xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                   ctypes.POINTER(XLib._Info)]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)
        self.info = self.xss.XScreenSaverAllocInfo()

    def close(self):
        if self.display:
            self.x.XCloseDisplay(self.display)
            self.display = None

    def selection_owner(self, name):
        atom = self.x.XInternAtom(self.display, name.encode(), 0)
        return self.x.XGetSelectionOwner(self.display, atom)

    def server_time(self):
        """The X server's time now: the time a launcher would put in a startup id."""
        x = self.x
        x.XCreateSimpleWindow.restype = ctypes.c_ulong
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 4 + [
            ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                      ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
        x.XWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long, ctypes.c_void_p]
        x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        window = x.XCreateSimpleWindow(self.display, x.XDefaultRootWindow(self.display), 0, 0, 1, 1, 0, 0, 0)
        property_change_mask = 1 << 22
        x.XSelectInput(self.display, window, property_change_mask)
        atom = x.XInternAtom(self.display, b"KEMINTA_TEST_TIME", 0)
        x.XChangeProperty(self.display, window, atom, 31, 8, 0, b"x", 1)   # 31: STRING
        event = (ctypes.c_ulong * 24)()
        x.XWindowEvent(self.display, window, property_change_mask, event)
        x.XDestroyWindow(self.display, window)
        return event[6]   # XPropertyEvent's time

    def screen_saver_state(self):
        """0 off, 1 on (the screen is blanked), 3 disabled."""
        self.xss.XScreenSaverQueryInfo(self.display, self.x.XDefaultRootWindow(self.display), self.info)
        return self.info.contents.state


# The window managers the desktop tests run under: the command, and what it needs
# besides the X server and the session bus.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "kwin": ["kwin_x11", "--replace"],
    # Stock GNOME: no tray extension. It needs a system bus to look for logind on.
    "gnome": ["gnome-shell", "--x11", "--replace"],
}


class Desktop:
    """Xvfb + a window manager (openbox unless named) (+ trayer) (+ a private session
    bus) in a temporary folder."""

    def __init__(self, tray=True, screen="1024x768x24", window_manager=True):
        self.want_tray = tray
        self.screen = screen
        self.want_window_manager = bool(window_manager)
        self.window_manager = window_manager if isinstance(window_manager, str) else "openbox"
        self.root = tempfile.mkdtemp(prefix="keminta-e2e-")
        self.processes = {}
        self.logs = []
        self.display = None
        self.xlib = None
        self.app_count = 0
        self.env = None
        self.accessibility_bus = False

    # -- start and stop -------------------------------------------------------------

    def start(self):
        try:
            self._start_x()
            self._start_bus()
            if self.want_window_manager:
                self.start_window_manager()
            if self.want_tray:
                self.start_tray()
        except BaseException:
            self.stop()
            raise
        return self

    def start_window_manager(self, *options):
        """Starts the window manager (openbox with --replace: in place of the running one)."""
        name = self.window_manager
        if name == "gnome" and "system-bus" not in self.processes:
            self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self._bus("system-bus", "system-bus")
        self._start(name, WINDOW_MANAGERS[name] + list(options))
        if not wait_for(lambda: b"_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.tool(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False).encode(), 30):
            raise RuntimeError(name + " did not come up")
        if name == "kwin":
            # Two desktops, as a user's KDE Plasma has at least.
            self.tool(["wmctrl", "-n", "2"])
            wait_for(lambda: "= 2" in self.tool(["xprop", "-root", "_NET_NUMBER_OF_DESKTOPS"], check=False))
        if name == "gnome":
            # The shell starts in its overview; a user's first key leaves it.
            time.sleep(3)
            self.key("Escape")
            time.sleep(1)

    def _start_x(self):
        read_end, write_end = os.pipe()
        log = self._log("Xvfb")
        # -noreset: a RandR mode a test adds outlives the xrandr call that added it.
        self.processes["Xvfb"] = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen, "-nolisten", "tcp",
             "-dpi", "96", "-noreset"],
            pass_fds=[write_end], stdout=log, stderr=log)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

        home = self.path("home")
        runtime = self.path("runtime")
        config = self.path("config")
        for folder in (home, runtime, config):
            os.makedirs(folder, exist_ok=True)
        os.chmod(runtime, 0o700)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "WAYLAND_", "DBUS_", "QT_", "SESSION_MANAGER"))}
        env.update({"DISPLAY": self.display, "HOME": home, "XDG_RUNTIME_DIR": runtime,
                    "XDG_CONFIG_HOME": config, "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8"})
        self.env = env
        self.xlib = XLib(self.display)

    def _start_bus(self):
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._bus("dbus", "bus")

    def _bus(self, key, socket_name):
        log = self._log(key)
        process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
             "--address=unix:path=" + self.path("runtime", socket_name)],
            stdout=subprocess.PIPE, stderr=log, env=self.env)
        self.processes[key] = process
        address = process.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        return address

    def start_tray(self):
        self._start("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                               "--width", "120", "--height", "24", "--SetDockType", "true",
                               "--transparent", "false"])
        if not wait_for(lambda: self.xlib.selection_owner("_NET_SYSTEM_TRAY_S0")):
            raise RuntimeError("trayer did not take the tray selection")

    def stop_tray(self):
        self._stop("trayer")
        wait_for(lambda: not self.xlib.selection_owner("_NET_SYSTEM_TRAY_S0"))

    def _start(self, key, command, **kwargs):
        log = self._log(key)
        self.processes[key] = subprocess.Popen(command, stdout=log, stderr=log, env=self.env, **kwargs)
        return self.processes[key]

    def _stop(self, key):
        process = self.processes.pop(key, None)
        if process:
            end_process(process)
        if process and process.stdout:
            process.stdout.close()

    def stop(self):
        if self.xlib:
            self.xlib.close()
            self.xlib = None
        for key in reversed(list(self.processes)):
            self._stop(key)
        for log in self.logs:
            log.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def _log(self, name):
        log = open(self.path("log-" + name + ".txt"), "ab")
        self.logs.append(log)
        return log

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    # -- X tools --------------------------------------------------------------------

    def tool(self, command, check=True, timeout=10):
        result = subprocess.run(command, env=self.env, capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError("%s failed: %s" % (command, result.stderr.decode(errors="replace")))
        return result.stdout.decode(errors="replace")

    def tree(self):
        windows = []
        stack = []   # (indent, id)
        for attempt in range(10):
            # A window that goes away while the tree is read fails the whole listing.
            result = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True,
                                    timeout=10)
            if result.returncode == 0:
                break
            time.sleep(0.05)
        else:
            raise RuntimeError("xwininfo failed: " + result.stderr.decode(errors="replace"))
        listing = result.stdout.decode(errors="replace")
        for line in listing.splitlines():
            match = _TREE_LINE.match(line)
            if not match:
                continue
            indent = len(match.group(1))
            while stack and stack[-1][0] >= indent:
                stack.pop()
            wid = int(match.group(2), 16)
            name = match.group(3)
            name = name[1:-1] if name.startswith('"') and name.endswith('"') else None
            cls = _CLASS.match(match.group(4))
            windows.append(Window(wid, name, cls.group(1) if cls else None, cls.group(2) if cls else None,
                                  int(match.group(5)), int(match.group(6)), int(match.group(9)),
                                  int(match.group(10)), [w for _, w in reversed(stack)]))
            stack.append((indent, wid))
        return windows

    def viewable(self, wid):
        return "Map State: IsViewable" in self.tool(["xwininfo", "-id", str(wid)], check=False)

    def override_redirect(self, wid):
        return "Override Redirect State: yes" in self.tool(["xwininfo", "-id", str(wid)], check=False)

    def net_wm_state(self, wid):
        text = self.tool(["xprop", "-id", str(wid), "_NET_WM_STATE"], check=False)
        return set(re.findall(r"_NET_WM_STATE_[A-Z_]+", text))

    def window_types(self, wid):
        text = self.tool(["xprop", "-id", str(wid), "_NET_WM_WINDOW_TYPE"], check=False)
        return set(re.findall(r"_NET_WM_WINDOW_TYPE_[A-Z_]+", text))

    def active_window(self):
        text = self.tool(["xdotool", "getactivewindow"], check=False).strip()
        return int(text) if text.isdigit() else 0

    def click(self, x, y, button=1, repeat=1):
        command = ["xdotool", "mousemove", str(x), str(y), "sleep", "0.15", "click"]
        if repeat > 1:
            command += ["--repeat", str(repeat), "--delay", "80"]
        self.tool(command + [str(button)])

    def key(self, *keys):
        self.tool(["xdotool", "key", "--delay", "60"] + list(keys))

    def screenshot(self, name):
        path = self.path(name + ".png")
        self.tool(["import", "-window", "root", path])
        return path

    def pixel(self, shot, x, y):
        text = self.tool(["convert", shot, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"])
        match = re.search(r"\((\d+),(\d+),(\d+)", text.splitlines()[-1])
        return tuple(int(v) for v in match.groups())

    def start_client(self, key, command):
        """Another program on the desktop (the window the user works in)."""
        return self._start(key, command)

    def stop_client(self, key):
        self._stop(key)

    def start_accessibility_bus(self):
        """The session's accessibility bus (AT-SPI): a program sets its controls out there
        only when the bus is up before it starts."""
        if not self.accessibility_bus:
            subprocess.run([PYTHON, ATSPI_FIND, "--start"], env=self.env, check=True, timeout=30,
                           capture_output=True)
            self.accessibility_bus = True

    # -- the program ----------------------------------------------------------------

    def new_app_folder(self, files=None):
        """A fresh folder with a copy of the binary and the given files (name -> bytes)."""
        self.app_count += 1
        folder = self.path("app-%d" % self.app_count)
        os.makedirs(folder)
        shutil.copy2(BINARY, os.path.join(folder, "keminta"))
        for name, content in (files or {}).items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(content.encode() if isinstance(content, str) else content)
        return folder


class Keminta:
    """One run of the copied binary, started through a command prefix if given; with
    accessible=True its controls can be found by their accessible names (AT-SPI)."""

    def __init__(self, desktop, folder, prefix=(), accessible=False):
        self.desktop = desktop
        self.folder = folder
        self.prefix = list(prefix)
        self.accessible = accessible
        self.process = None
        self.log_path = None
        self.stderr_checked = False

    def start(self):
        desktop = self.desktop
        self.log_path = desktop.path("log-keminta-%d-%d.txt" % (desktop.app_count, time.monotonic_ns()))
        out, err = open(self.log_path, "wb"), open(self.log_path + ".stderr", "wb")
        desktop.logs += [out, err]
        env = desktop.env
        if self.accessible:
            desktop.start_accessibility_bus()
            env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.process = subprocess.Popen(self.prefix + [os.path.join(self.folder, "keminta")],
                                        cwd=desktop.root, stdout=out, stderr=err, env=env)
        return self

    def output(self):
        """What the program printed, standard output and then standard error."""
        return self.stdout() + self.stderr()

    def stdout(self):
        with open(self.log_path, "rb") as log:
            return log.read().decode(errors="replace")

    def stderr(self):
        with open(self.log_path + ".stderr", "rb") as log:
            return log.read().decode(errors="replace")

    def take_stderr(self):
        """Standard error for a test that checks it itself (what the program says at a
        signal): the end of the test then does not count its lines as warnings."""
        self.stderr_checked = True
        return self.stderr()

    def settle(self, quiet=0.2, timeout=10):
        """Until the program has handled what it was sent and drawn the result (no processor
        time for `quiet` seconds): for steps that show only in pixels, such as a page of the
        settings window coming up."""
        if not wait_idle(self.pid, timeout, quiet):
            raise AssertionError("the program did not settle")

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self, sig=signal.SIGKILL):
        if self.running():
            self.process.send_signal(sig)
            self.process.wait(10)

    def file(self, name):
        return os.path.join(self.folder, name)

    def read(self, name):
        with open(self.file(name), "rb") as data:
            return data.read()

    # -- windows --------------------------------------------------------------------

    def windows(self):
        """Every window of the program (WM_CLASS instance "keminta")."""
        return [w for w in self.desktop.tree() if w.instance == "keminta"]

    def _tray_host_ids(self, tree):
        return {w.id for w in tree if w.cls == "trayer" or w.instance == "trayer"}

    def _top_windows(self, kind):
        """The program's viewable windows outside the tray of one _NET_WM_WINDOW_TYPE."""
        tree = self.desktop.tree()
        hosts = self._tray_host_ids(tree)
        return [w for w in tree
                if w.instance == "keminta" and not hosts.intersection(w.parents)
                and kind in self.desktop.window_types(w.id) and self.desktop.viewable(w.id)]

    def settings_window(self):
        """The settings window, shown or hidden (untitled popups carry the program's name too)."""
        for w in self.windows():
            if w.name == SETTINGS_TITLE and not self.desktop.override_redirect(w.id):
                return w
        return None

    def settings_visible(self):
        """Shown: mapped and not minimised (Mutter keeps minimised windows mapped)."""
        w = self.settings_window()
        return (bool(w) and self.desktop.viewable(w.id)
                and "_NET_WM_STATE_HIDDEN" not in self.desktop.net_wm_state(w.id))

    def card(self):
        """The card: the program's utility window (a frameless tool window)."""
        windows = self._top_windows("_NET_WM_WINDOW_TYPE_UTILITY")
        return windows[0] if windows else None

    def tray_icon(self):
        tree = self.desktop.tree()
        hosts = self._tray_host_ids(tree)
        for w in tree:
            if w.instance == "keminta" and hosts.intersection(w.parents) and self.desktop.viewable(w.id):
                return w
        return None

    def error_box(self):
        """A viewable message box (an error or a notice) titled with the application's title."""
        boxes = [w for w in self._top_windows("_NET_WM_WINDOW_TYPE_DIALOG") if w.name == BOX_TITLE]
        return boxes[0] if boxes else None

    def popup_menu(self):
        """A viewable window of the program that no window manager frame holds."""
        for w in self.windows():
            if not w.parents and w.name != SETTINGS_TITLE and self.desktop.viewable(w.id):
                return w
            if not w.parents and self.desktop.viewable(w.id) and self.desktop.override_redirect(w.id):
                return w
        return None

    def restore_by_double_click(self):
        icon = self.tray_icon()
        if not icon:
            raise AssertionError("no tray icon")
        self.desktop.click(icon.x + icon.width // 2, icon.y + icon.height // 2, repeat=2)
        return wait_for(self.settings_visible, 5)

    def control(self, name, role=None, timeout=5):
        """(x, y, width, height) on the screen of the control on screen with that accessible
        name (and role, as AT-SPI calls it: "check box", "page tab", "push button")."""
        if not self.accessible:
            raise AssertionError("started without accessibility: Keminta(..., accessible=True)")

        said = []

        def look():
            result = subprocess.run([PYTHON, ATSPI_FIND, str(self.pid), name] + ([role] if role else []),
                                    env=self.desktop.env, capture_output=True, text=True, timeout=30)
            said[:] = [result.stderr]
            return result.returncode == 0 and tuple(int(v) for v in result.stdout.splitlines()[0].split())
        found = wait_for(look, timeout, 0.2)
        if not found:
            raise AssertionError("no control %r (%s) on screen\n%s" % (name, role or "any role", "".join(said)))
        return found

    def control_state(self, name, role=None):
        """(enabled, description) of the control on screen with that accessible name."""
        self.control(name, role)
        result = subprocess.run([PYTHON, ATSPI_FIND, str(self.pid), name] + ([role] if role else []),
                                env=self.desktop.env, capture_output=True, text=True, timeout=30)
        state, _, description = result.stdout.splitlines()[1].partition(" ")
        return state == "enabled", description

    def click_control(self, name, role=None):
        """Clicks the middle of the control with that accessible name (and role)."""
        x, y, width, height = self.control(name, role)
        self.desktop.click(x + width // 2, y + height // 2)

    def click_in_settings(self, x, y):
        """Clicks a point of the settings window's client area."""
        window = self.settings_window()
        self.desktop.click(window.x + x, window.y + y)

    def click_on_page(self, x, y):
        """Clicks a point given in the coordinates of the pages (as the controls are placed)."""
        self.click_in_settings(PAGE_ORIGIN[0] + x, PAGE_ORIGIN[1] + y)

    def open_through_settings(self, path):
        """Clicks the editor page's Open and types `path` into the file chooser."""
        self.click_control(*NAMED_EDITOR_TAB)
        self.click_control(*NAMED_OPEN)
        chooser = wait_for(lambda: [w for w in self._top_windows("_NET_WM_WINDOW_TYPE_DIALOG")
                                    if w.name != BOX_TITLE], 5)
        if not chooser:
            raise AssertionError("the file chooser did not open")
        self.desktop.tool(["xdotool", "windowactivate", "--sync", str(chooser[0].id)], check=False)
        self.desktop.tool(["xdotool", "type", "--delay", "20", path])
        self.desktop.key("Return")

    def open_settings_page(self):
        self.click_control(*NAMED_SETTINGS_TAB)
        self.settle()

    # The card's buttons, from its bottom-left and bottom-right corners (card coordinates
    # of a 200 x 50 card as designed, measured from the bottom edge).
    CARD_BUTTONS = {"pause": (21, -10), "back": (163 - 200, -10), "next": (187 - 200, -10)}

    def click_card_button(self, name):
        card = self.card()
        if not card:
            raise AssertionError("no card")
        dx, dy = self.CARD_BUTTONS[name]
        x = card.x + dx if dx >= 0 else card.x + card.width + dx
        self.desktop.click(x, card.y + card.height + dy)

    @property
    def pid(self):
        return self.process.pid

    def wait_started(self, timeout=10):
        """The card once it is on the screen; None when it did not come or the program ended."""
        found = wait_for(lambda: self.card() or (not self.running() and "ended"), timeout)
        return found if isinstance(found, Window) else None

    def wait_first_tick(self, timeout=10):
        """Until the first tick has hidden the settings window and written the settings."""
        return wait_for(lambda: os.path.exists(self.file("kmnt.ini")) and not self.settings_visible(), timeout)

    def exit_through_tray_menu(self):
        icon = self.tray_icon()
        if not icon:
            raise AssertionError("no tray icon")
        self.desktop.click(icon.x + icon.width // 2, icon.y + icon.height // 2, button=3)
        menu = wait_for(self.popup_menu, 5)
        if not menu:
            raise AssertionError("the tray menu did not open")
        # The last item is Exit.
        self.desktop.key("Up", "Return")


def read_ini(path):
    """[(section, [(key, value), ...]), ...] in file order."""
    sections = []
    with open(path, "r", encoding="latin-1") as text:
        for raw in text.read().splitlines():
            line = raw.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                sections.append((line[1:-1], []))
            elif "=" in line and sections:
                key, value = line.split("=", 1)
                sections[-1][1].append((key.strip(), value.strip()))
    return sections


def ini_values(path):
    """{(section, key): value}, both lower-cased, as the program matches them."""
    return {(section.lower(), key.lower()): value
            for section, keys in read_ini(path) for key, value in keys}


class FakeScreenSaver:
    """A stand-in for the desktop's org.freedesktop.ScreenSaver service on the test bus."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.log = desktop.path("screensaver-%d.jsonl" % time.monotonic_ns())
        open(self.log, "w").close()
        self.process = None

    def start(self):
        self.process = subprocess.Popen([PYTHON, os.path.join(HERE, "fake_screensaver.py"), self.log],
                                        env=self.desktop.env, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        if self.process.stdout.readline().strip() != b"ready":
            raise RuntimeError("the fake screen saver service did not start")
        return self

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(5)
        if self.process:
            self.process.stdout.close()

    def events(self):
        with open(self.log) as log:
            return [json.loads(line) for line in log if line.strip()]

    def set_active(self, active):
        """Switches the screen saver on or off; the service announces it (ActiveChanged)."""
        self.desktop.tool(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.ScreenSaver",
                           "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver.SetActive",
                           "boolean:" + ("true" if active else "false")])

    def held(self):
        """The inhibitions still in force: {cookie: event}."""
        held = {}
        for event in self.events():
            if event["call"] == "Inhibit":
                held[event["cookie"]] = event
            elif event["call"] in ("UnInhibit", "SenderGone"):
                held.pop(event["cookie"], None)
        return held


# What the program may print on standard error (regular expressions matched against the
# start of a line), each with the reason; any other line fails the test that printed it,
# as a new warning usually means a fault. Empty: in every end-to-end test the program
# prints nothing. Not here on purpose: the notice of missing Qt translations (the
# install script installs them) and a save that fails at the end of a session (no test
# does that yet; the one that does adds its line here, with the reason).
KNOWN_WARNINGS = [
]


def unexpected_warnings(text):
    """The lines of text that KNOWN_WARNINGS does not cover."""
    patterns = [re.compile(p) for p in KNOWN_WARNINGS]
    return [line for line in text.splitlines()
            if line.strip() and not any(p.match(line) for p in patterns)]


def lock_is_held():
    """Whether a copy of the program holds the per-user lock (a socket in the abstract namespace)."""
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        probe.connect("\0UniqueProgrammMutex-%d" % os.getuid())
        return True
    except OSError:
        return False
    finally:
        probe.close()


class DesktopTestCase(unittest.TestCase):
    """One desktop for the whole test class; every program a test starts ends with it."""

    tray = True
    screen = "1024x768x24"
    window_manager = True
    # Programs whose controls the tests find by their accessible names.
    accessible = False
    desktop = None

    @classmethod
    def setUpClass(cls):
        if not BINARY or not os.path.exists(BINARY):
            raise RuntimeError("KEMINTA_BINARY must name the built keminta program")
        if lock_is_held():
            raise RuntimeError("another keminta runs for this user: its lock would make every copy "
                               "started here end at once")
        cls.desktop = Desktop(tray=cls.tray, screen=cls.screen, window_manager=cls.window_manager).start()

    @classmethod
    def tearDownClass(cls):
        if cls.desktop:
            cls.desktop.stop()

    def setUp(self):
        self.apps = []

    def tearDown(self):
        for app in self.apps:
            if app.running():
                app.kill()
        unexpected = []
        for app in self.apps:
            if app.log_path and not app.stderr_checked:
                unexpected += unexpected_warnings(app.stderr())
        self.assertEqual(unexpected, [], "the program printed unexpected warnings")

    def launch(self, files=None, folder=None):
        """Starts a copy of the program in a new folder (or the given one) and waits for its card."""
        app = Keminta(self.desktop, folder or self.desktop.new_app_folder(files), accessible=self.accessible).start()
        self.apps.append(app)
        self.assertTrue(app.wait_started(), "the card did not appear:\n" + app.output())
        return app

    def wait_first_tick(self, app):
        self.assertTrue(app.wait_first_tick(), "the first tick did not hide the settings window:\n"
                        + app.output())

    # -- the spaced order's grading, for the tests that grade on the real card

    def card_point(self, card, offset):
        """A point of the card, `offset` from its bottom-left corner (KNEW_AT, FORGOT_AT, BARE_AT)."""
        return card.x + offset[0], card.y + card.height + offset[1]

    def answer_showing(self, card):
        """The grading buttons are on the card: its face differs from the bare card there."""
        shot = self.desktop.screenshot("grading-%d" % time.monotonic_ns())
        return (self.desktop.pixel(shot, *self.card_point(card, KNEW_AT))
                != self.desktop.pixel(shot, *self.card_point(card, BARE_AT)))

    def reviews(self, app):
        """The lines of the program's review log; none while there is no log."""
        path = app.file("kreviews.tsv")
        if not os.path.exists(path):
            return []
        with open(path, "rb") as log:
            return log.read().decode("utf-8").splitlines()

    def other_window(self):
        """Starts another program and waits until it has the focus; its window id."""
        self.desktop.start_client("xmessage", ["xmessage", "-geometry", "300x80+600+500", "working here"])
        self.addCleanup(self.desktop.stop_client, "xmessage")

        def active():
            ids = {w.id for w in self.desktop.tree() if w.instance == "xmessage"}
            return self.desktop.active_window() in ids and self.desktop.active_window()
        other = wait_for(active, 5)
        self.assertTrue(other, "the other program did not become active")
        return other
