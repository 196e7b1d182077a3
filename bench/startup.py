#!/usr/bin/env python3
"""How long Keminta takes from its launch to its first mapped window, and how much
memory it holds once started, side by side with a bare Qt program that shows what any
small Qt program shows: a label and a line edit with text in the default font (its
fonts loaded, as every program that draws text has them). Run by scripts/bench.sh.

Both run in turn, ROUNDS times each, under a virtual X server with a window manager
and a private session bus (the end-to-end tests' desktop), each Keminta run in a fresh
folder. The time is taken from the moment the process is started to the X server's
MapNotify of its first top-level window; resident memory is read IDLE_AT seconds after
the start. Figures are medians.
"""
import argparse
import ctypes
import os
import select
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import kemintarig  # noqa: E402

ROUNDS = 7
IDLE_AT = 2.5
MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
START_TARGET = 1.5
MEMORY_TARGET = 1.3


class MapWatch:
    """Waits for the first MapNotify of a child of the root window."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        root = self.x.XDefaultRootWindow(self.display)
        self.x.XSelectInput(self.display, root, SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XSync(self.display, 0)
        self.fd = self.x.XConnectionNumber(self.display)
        self.event = (ctypes.c_long * 24)()

    def drain(self):
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, self.event)

    def wait_map(self, timeout=20.0):
        """The monotonic time at which the next MapNotify arrived, or None."""
        deadline = time.monotonic() + timeout
        while True:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, self.event)
                if ctypes.c_int.from_buffer(self.event).value == MAP_NOTIFY:
                    return time.monotonic()
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)

    def close(self):
        self.x.XCloseDisplay(self.display)


def run_once(desktop, watch, argv, cwd):
    """(seconds to the first map, resident KiB at IDLE_AT) of one start."""
    watch.drain()
    started = time.monotonic()
    process = subprocess.Popen(argv, cwd=cwd, env=desktop.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        mapped = watch.wait_map()
        if mapped is None:
            raise RuntimeError("%s showed no window" % argv[0])
        time.sleep(max(0.0, started + IDLE_AT - time.monotonic()))
        return mapped - started, kemintarig.rss_kb(process.pid)
    finally:
        process.kill()
        process.wait()
        # The window manager unmaps the frame; let those events pass before the next run.
        time.sleep(0.3)
        watch.drain()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keminta", required=True)
    parser.add_argument("--bare-window", required=True)
    parser.add_argument("--rounds", type=int, default=ROUNDS)
    args = parser.parse_args()
    kemintarig.BINARY = os.path.abspath(args.keminta)
    if kemintarig.lock_is_held():
        sys.exit("another keminta runs for this user: every copy started here would end at once")

    desktop = kemintarig.Desktop(tray=False).start()
    watch = MapWatch(desktop.display)
    bare_times, bare_memory, times, memory = [], [], [], []
    try:
        for _ in range(args.rounds):
            seconds, kib = run_once(desktop, watch, [os.path.abspath(args.bare_window)], desktop.root)
            bare_times.append(seconds)
            bare_memory.append(kib)
            folder = desktop.new_app_folder()
            seconds, kib = run_once(desktop, watch, [os.path.join(folder, "keminta")], folder)
            times.append(seconds)
            memory.append(kib)
    finally:
        watch.close()
        desktop.stop()

    start_ratio = statistics.median(times) / statistics.median(bare_times)
    memory_ratio = statistics.median(memory) / statistics.median(bare_memory)
    print("== Start-up (medians of %d, launch to first mapped window; resident memory after %.1f s)"
          % (args.rounds, IDLE_AT))
    print("%-22s %10s %12s" % ("", "start ms", "memory MiB"))
    print("%-22s %10.1f %12.1f" % ("bare Qt window", statistics.median(bare_times) * 1000,
                                   statistics.median(bare_memory) / 1024))
    print("%-22s %10.1f %12.1f" % ("Keminta", statistics.median(times) * 1000,
                                   statistics.median(memory) / 1024))
    missed = 0
    for what, ratio, target in (("start", start_ratio, START_TARGET),
                                ("memory", memory_ratio, MEMORY_TARGET)):
        held = ratio <= target
        missed += not held
        print("Keminta / bare window, %-6s %.2fx (target %.1fx): %s"
              % (what, ratio, target, "holds" if held else "MISSED"))
    return 3 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
