"""The presence monitor's desktop sources, each against the real thing or a stand-in
on a private bus: no input for the away time (the X server's idle counter), the screen
saver's ActiveChanged, the login session's LockedHint, and the active window full
screen (openbox). The monitor runs alone in a small probe program."""

import json
import os
import queue
import subprocess
import threading
import time

import kemintarig as rig

PROBE = os.environ.get("KEMINTA_PRESENCE_PROBE", "")


class Probe:
    """One run of the probe program; its standard output read line by line."""

    def __init__(self, desktop, env=None):
        self.process = subprocess.Popen([PROBE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=dict(desktop.env, **(env or {})))
        self.lines = queue.Queue()
        self.presence = []
        self.stderr = b""
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.expect("ready")

    def _read(self):
        for raw in self.process.stdout:
            line = raw.decode().strip()
            if line.startswith("presence "):
                self.presence.append(line.split()[1])
            self.lines.put(line)

    def expect(self, prefix, timeout=10):
        """The next line starting with prefix (lines before it are skipped)."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError("the probe did not print %r; presence so far: %s"
                                     % (prefix, self.presence)) from None
            if line.startswith(prefix):
                return line

    def send(self, command):
        self.process.stdin.write((command + "\n").encode())
        self.process.stdin.flush()

    def options(self, away_ms, locked, full_screen):
        self.send("options %d %d %d" % (away_ms, locked, full_screen))
        self.expect("options set")

    def counts(self):
        """(timer events, socket events of the monitor) so far."""
        self.send("count")
        _, timers, sockets = self.expect("count ").split()
        return int(timers), int(sockets)

    def stop(self):
        """Ends the probe; returns what it printed on standard error."""
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.reader.join(5)
        self.process.stdout.close()
        self.stderr = self.process.stderr.read()
        self.process.stderr.close()
        return self.stderr.decode(errors="replace")


@rig.need_rig
@rig.run_only_if(bool(PROBE) and os.path.exists(PROBE), "KEMINTA_PRESENCE_PROBE must name the built probe")
class PresenceTest(rig.DesktopTestCase):
    @classmethod
    def setUpClass(cls):
        # Only the desktop: the program itself does not run here.
        cls.desktop = rig.Desktop(tray=False).start()

    def setUp(self):
        super().setUp()
        self.probes = []

    def tearDown(self):
        printed = [probe.stop() for probe in self.probes]
        super().tearDown()
        # No bus, service or window is missing loudly: nothing at all on standard error.
        self.assertEqual([text for text in printed if text], [])

    def probe(self, away_ms, locked, full_screen, env=None):
        probe = Probe(self.desktop, env)
        self.probes.append(probe)
        probe.options(away_ms, locked, full_screen)
        return probe

    def wait_presence(self, probe, name, timeout=10):
        """Until the probe's latest presence is name."""
        self.assertTrue(rig.wait_for(lambda: probe.presence[-1:] == [name], timeout),
                        "expected %s, saw %s" % (name, probe.presence))

    def test_no_input_is_away_until_a_key(self):
        self.desktop.key("shift")
        probe = self.probe(1500, 1, 1)
        started = time.monotonic()
        self.wait_presence(probe, "Away")
        self.assertGreaterEqual(time.monotonic() - started, 1.2, "away before the away time")
        self.assertEqual(probe.presence, ["Present", "Away"])

        # Waiting, nothing wakes it: no timer, no event from the X server.
        before = probe.counts()
        self.assertTrue(rig.wait_idle(probe.process.pid))
        wakeups = rig.main_thread_wakeups(probe.process.pid)
        time.sleep(2)
        self.assertEqual(rig.main_thread_wakeups(probe.process.pid) - wakeups, 0)
        self.assertEqual(probe.counts(), before)
        self.assertEqual(before[0], 0, "timers fired")

        self.desktop.key("shift")
        self.wait_presence(probe, "Present")
        # The alarms stay armed: away again after the next quiet spell.
        self.wait_presence(probe, "Away")
        self.assertEqual(probe.presence, ["Present", "Away", "Present", "Away"])

        # Already idle for longer than a new away time: away at once.
        probe.options(600, 1, 1)
        self.assertEqual(probe.presence[-2:], ["Present", "Away"])

    def test_screen_saver_locks(self):
        service = rig.FakeScreenSaver(self.desktop).start()
        self.addCleanup(service.stop)

        probe = self.probe(0, 1, 0)
        service.set_active(True)
        self.wait_presence(probe, "Locked")
        service.set_active(False)
        self.wait_presence(probe, "Present")

        # Started while the screen saver runs: locked from the first answer.
        service.set_active(True)
        late = self.probe(0, 1, 0)
        self.wait_presence(late, "Locked")
        late.options(0, 0, 0)
        self.assertEqual(late.presence[-1], "Present")
        service.set_active(False)

        # A screen saver that quits while active (or crashes) locks nothing any more.
        service.set_active(True)
        self.wait_presence(probe, "Locked")
        service.stop()
        self.wait_presence(probe, "Present")

    def test_login_session_locks(self):
        # A bus of the test's own stands in for the system bus.
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.desktop.env)
        self.addCleanup(lambda: (bus.terminate(), bus.wait(5), bus.stdout.close()))
        env = {"DBUS_SYSTEM_BUS_ADDRESS": bus.stdout.readline().decode().strip()}
        logind = subprocess.Popen([rig.PYTHON, os.path.join(rig.HERE, "fake_logind.py")],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  env=dict(self.desktop.env, **env))
        self.addCleanup(lambda: (logind.terminate(), logind.wait(5), logind.stdout.close()))
        self.assertEqual(logind.stdout.readline().strip(), b"ready")

        def set_locked(locked):
            subprocess.run(["dbus-send", "--system", "--print-reply", "--dest=org.freedesktop.login1",
                            "/org/freedesktop/login1/session/_37", "org.freedesktop.login1.Session.SetLockedHint",
                            "boolean:" + ("true" if locked else "false")],
                           env=dict(self.desktop.env, **env), check=True, capture_output=True, timeout=10)

        by_id = self.probe(0, 1, 0, dict(env, XDG_SESSION_ID="7"))
        by_alias = self.probe(0, 1, 0, env)   # no session id: the "auto" alias
        set_locked(True)
        self.wait_presence(by_id, "Locked")
        self.wait_presence(by_alias, "Locked")
        set_locked(False)
        self.wait_presence(by_id, "Present")
        self.wait_presence(by_alias, "Present")

    def test_wayland_idle_from_the_compositor(self):
        monitor = subprocess.Popen([rig.PYTHON, os.path.join(rig.HERE, "fake_idle_monitor.py")],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.desktop.env)
        self.addCleanup(lambda: (monitor.terminate(), monitor.wait(5), monitor.stdout.close()))
        self.assertEqual(monitor.stdout.readline().strip(), b"ready")

        def set_idle(idle):
            self.desktop.tool(["dbus-send", "--session", "--print-reply", "--dest=org.gnome.Mutter.IdleMonitor",
                               "/org/gnome/Mutter/IdleMonitor/Core", "org.example.FakeIdleMonitor.SetIdle",
                               "boolean:" + ("true" if idle else "false")])

        probe = self.probe(1500, 0, 0, {"WAYLAND_DISPLAY": "wayland-test"})
        # The default five minutes, replaced (the removal may come before or after the new watch).
        calls = [json.loads(monitor.stdout.readline()) for _ in range(3)]
        added = {call["interval"]: call["id"] for call in calls if call["call"] == "AddIdleWatch"}
        self.assertEqual(sorted(added), [1500, 300000])
        self.assertIn({"call": "RemoveWatch", "id": added[300000]}, calls)
        for _ in range(2):
            set_idle(True)
            self.wait_presence(probe, "Away")
            set_idle(False)
            self.wait_presence(probe, "Present")
        # The X server's idle time means nothing there: no input for long is not away.
        time.sleep(2)
        self.assertEqual(probe.presence, ["Present", "Away", "Present", "Away", "Present"])

    def test_active_full_screen_window(self):
        for name in ("first", "second"):
            self.desktop.start_client(name, ["xmessage", "-name", name, "-title", name, name])
            self.addCleanup(self.desktop.stop_client, name)
            self.assertTrue(rig.wait_for(lambda: any(w.name == name for w in self.desktop.tree())))

        def wmctrl(*arguments):
            self.desktop.tool(["wmctrl"] + list(arguments))

        probe = self.probe(0, 0, 1)
        wmctrl("-a", "first")
        wmctrl("-r", "first", "-b", "add,fullscreen")
        self.wait_presence(probe, "FullScreen")
        wmctrl("-r", "first", "-b", "remove,fullscreen")
        self.wait_presence(probe, "Present")
        wmctrl("-r", "first", "-b", "add,fullscreen")
        self.wait_presence(probe, "FullScreen")
        wmctrl("-a", "second")
        self.wait_presence(probe, "Present")
        # Full screen but not active: nothing; active again: full screen.
        wmctrl("-a", "first")
        self.wait_presence(probe, "FullScreen")

        # The probe's own window taking the focus is not somebody else's full screen.
        probe.send("window")
        own = int(probe.expect("window ").split()[1])
        self.assertTrue(rig.wait_for(lambda: self.desktop.viewable(own)))
        self.desktop.tool(["xdotool", "windowactivate", "--sync", str(own)])
        self.wait_presence(probe, "Present")

        # A full-screen window that goes away is no error.
        wmctrl("-a", "first")
        self.wait_presence(probe, "FullScreen")
        self.desktop.stop_client("first")
        self.wait_presence(probe, "Present")


if __name__ == "__main__":
    rig.main()
