"""The real program at the limits of its resources: a flood of idle connections to the
one-copy socket leaves a second start and the save at a signal working; a review log
that is a FIFO neither hangs the program nor loses a review: Exit tells where the
reviews wait, and the next start writes them into the log; and a card window that
another program destroys comes back, where and as it was."""

import ctypes
import os
import resource
import socket
import subprocess
import time
import unittest

import kemintarig as rig
import lifecyclerig

WORDS = b"{\\rtf1 cat#dog\\par bird#fish\\par owl#mouse\\par}"
# The spaced order; the term a second, the answer ten.
SPACED = b"[TrBars]\nTrBars1=1\nTrBars2=10\n[Combos]\nComb3=3\n"
# The card's "knew it" button, from its bottom-left corner.
KNEW = rig.KNEW_AT
LOCK_NAME = "\0UniqueProgrammMutex-%d" % os.getuid()
NOBODY = 65534
AS_NOBODY = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]
# Run as another user: connections to that user's lock (its name without the abstract
# namespace's leading NUL, which a command line cannot carry), held until standard
# input ends.
FLOODER = """
import resource, socket, sys
count = int(sys.argv[1])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, count + 1000), hard))
held = []
for _ in range(count):
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.connect("\\0" + sys.argv[2])
    held.append(connection)
print("ready", flush=True)
sys.stdin.read()
"""


def read(path):
    with open(path, "rb") as data:
        return data.read()


def descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


@rig.need_rig
class LimitsTest(rig.DesktopTestCase):
    accessible = True   # types into the editor through its accessible name

    def flood(self, count):
        """`count` connections to the one-copy socket that send nothing, held open."""
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if soft < count + 200:
            resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, count + 1000), hard))
        held = []
        for _ in range(count):
            connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            connection.connect(LOCK_NAME)
            held.append(connection)
        self.addCleanup(lambda: [c.close() for c in held])
        return held

    def test_a_flood_of_idle_connections_leaves_the_second_start_and_the_save_working(self):
        app = self.launch()
        self.wait_first_tick(app)
        ini_before = app.read("kmnt.ini")
        self.flood(1500)
        time.sleep(1.5)
        self.assertLess(descriptors(app.pid), 200, "the program holds the flood's connections")

        # A second start brings the settings window forward all the same.
        second = subprocess.run([app.file("keminta"), "--show"], env=self.desktop.env, cwd=self.desktop.root,
                                capture_output=True, timeout=20)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertTrue(rig.wait_for(app.settings_visible, 5), "the settings window did not come:\n" + app.output())
        lifecyclerig.set_term_seconds_to_ten(app)
        lifecyclerig.type_into_editor(app, "kept#flood")
        app.settle()

        # A fresh flood right before the end: the save still finds its descriptors.
        self.flood(1500)
        app.process.terminate()
        self.assertEqual(app.wait(10), 0, app.output())
        self.assertIn(b"kept#flood", app.read("kwords.rtf"))
        self.assertEqual(rig.ini_values(app.file("kmnt.ini"))[("trbars", "trbars1")], "10", ini_before)
        self.assertEqual(sorted(n for n in os.listdir(app.folder) if n.endswith(".bak")), [],
                         "a file was taken for unreadable and moved aside")

    @rig.run_only_if(os.geteuid() == 0, "starting the program as another user needs root")
    def test_the_same_flood_from_an_unprivileged_user(self):
        folder = self.desktop.new_app_folder({"kwords.rtf": WORDS})
        home = self.desktop.path("nobody-home")
        runtime = self.desktop.path("nobody-runtime")
        for path in (home, runtime):
            os.makedirs(path, mode=0o700)
            os.chown(path, NOBODY, NOBODY)
        for path in (folder, os.path.join(folder, "kwords.rtf")):
            os.chown(path, NOBODY, NOBODY)
        os.chmod(self.desktop.root, 0o755)
        env = {key: value for key, value in self.desktop.env.items() if key != "DBUS_SESSION_BUS_ADDRESS"}
        env.update({"HOME": home, "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(home, ".config")})
        saved, self.desktop.env = self.desktop.env, env
        try:
            app = rig.Keminta(self.desktop, folder, prefix=AS_NOBODY).start()
        finally:
            self.desktop.env = saved
        self.apps.append(app)
        self.assertTrue(app.wait_started(), app.output())
        self.wait_first_tick(app)
        self.assertEqual(os.stat(app.file("kmnt.ini")).st_uid, NOBODY)

        floods = []

        def flood():
            flooder = subprocess.Popen(AS_NOBODY + ["/usr/bin/python3", "-c", FLOODER, "1500",
                                                    "UniqueProgrammMutex-%d" % NOBODY],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            floods.append(flooder)
            self.addCleanup(flooder.wait, 10)
            self.addCleanup(flooder.stdin.close)
            self.assertEqual(flooder.stdout.readline(), b"ready\n")

        flood()
        time.sleep(1.5)
        self.assertLess(descriptors(app.pid), 200, "the program holds the flood's connections")
        second = subprocess.run(AS_NOBODY + [app.file("keminta"), "--show"], env=env, cwd=folder,
                                capture_output=True, timeout=20)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertTrue(rig.wait_for(app.settings_visible, 5), "the settings window did not come:\n" + app.output())

        flood()
        app.process.terminate()
        self.assertEqual(app.wait(10), 0, app.output())
        self.assertIn(b"owl#mouse", app.read("kwords.rtf"))
        self.assertIn(("trbars", "trbars1"), rig.ini_values(app.file("kmnt.ini")))
        self.assertEqual(sorted(n for n in os.listdir(folder) if n.endswith(".bak")), [])

    # -- the review log -----------------------------------------------------------------

    def dismiss(self, box):
        self.desktop.tool(["xdotool", "windowactivate", "--sync", str(box.id)], check=False)
        self.desktop.key("Return")

    def grade(self, app, card):
        self.assertTrue(rig.wait_for(lambda: self.answer_showing(card), 15, 0.2), "no answer came")
        self.desktop.click(*self.card_point(card, KNEW))

    def grade_into_a_fifo(self):
        """A program whose review log is a FIFO, graded twice: (app, log, kept)."""
        folder = self.desktop.new_app_folder({"kmnt.ini": SPACED, "kwords.rtf": WORDS})
        log = os.path.join(folder, "kreviews.tsv")
        kept = log + ".unwritten"
        os.mkfifo(log)
        app = self.launch(folder=folder)
        self.wait_first_tick(app)
        card = app.card()

        # The log could not be read at the start, nor appended to at the first grade: each
        # is said once.
        for text, before in (('Cannot open file "%s". It is not a regular file.' % log, None),
                             ("Unable to write to %s. It is not a regular file." % log, self.grade)):
            if before:
                before(app, card)
            box = rig.wait_for(app.error_box, 5)
            self.assertTrue(box, "no box told: %s\n%s" % (text, app.output()))
            app.control(text, "label")
            self.dismiss(box)
            self.assertTrue(rig.wait_for(lambda: not app.error_box(), 3), "the box stayed")
        self.grade(app, card)
        self.assertTrue(rig.wait_for(lambda: not self.answer_showing(card), 5, 0.1), "the card did not move on")
        self.assertTrue(rig.wait_for(lambda: os.path.exists(kept) and read(kept).count(b"\n") == 2, 5),
                        "the reviews were not kept beside the log")
        return app, log, kept

    def notice(self, log, kept):
        return ("Reviews not yet written to the review log %s: 2 (It is not a regular file). They are kept in "
                "%s and go into the log at the next start." % (log, kept))

    def test_reviews_the_log_refuses_are_told_of_at_exit_and_written_at_the_next_start(self):
        app, log, kept = self.grade_into_a_fifo()
        app.exit_through_tray_menu()
        box = rig.wait_for(app.error_box, 5)
        self.assertTrue(box, "Exit told nothing of the reviews:\n" + app.output())
        app.control(self.notice(log, kept), "label")
        self.dismiss(box)
        self.assertEqual(app.wait(5), 0, "Exit did not end the program:\n" + app.output())
        lines = read(kept).decode().splitlines()
        self.assertEqual(len(lines), 2, lines)

        os.remove(log)
        again = self.launch(folder=app.folder)
        self.assertTrue(rig.wait_for(lambda: os.path.exists(log), 5), "the next start wrote no log")
        self.assertEqual(read(log).decode().splitlines(), lines)
        self.assertFalse(os.path.exists(kept))
        again.process.terminate()
        self.assertEqual(again.wait(10), 0, again.output())

    def test_at_a_signal_the_reviews_not_written_are_told_of_on_standard_error(self):
        app, log, kept = self.grade_into_a_fifo()
        app.process.terminate()
        self.assertEqual(app.wait(10), 0, app.output())
        self.assertIsNone(app.error_box())
        self.assertIn(self.notice(log, kept), app.take_stderr())
        self.assertEqual(len(read(kept).splitlines()), 2)

    # -- the card ---------------------------------------------------------------------

    def card_face(self, card):
        shot = self.desktop.screenshot("card-%d" % time.monotonic_ns())
        return subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (card.width, card.height, card.x, card.y),
                               "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout

    def destroy_window(self, wid):
        """XDestroyWindow from another X client, as a window manager that drops a window does."""
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x.XOpenDisplay(self.desktop.display.encode())
        self.assertTrue(display)
        x.XDestroyWindow(display, wid)
        x.XSync(display, 0)
        x.XCloseDisplay(display)

    def test_a_card_window_destroyed_by_another_program_comes_back_where_and_as_it_was(self):
        # Each half for a minute: the card shows the same text before and after.
        app = self.launch({"kmnt.ini": b"[TrBars]\nTrBars1=60\nTrBars2=60\n", "kwords.rtf": WORDS})
        self.wait_first_tick(app)
        card = app.card()
        app.settle()
        face = self.card_face(card)

        for attempt in ("first", "second"):
            gone = time.monotonic()
            self.destroy_window(card.id)
            again = rig.wait_for(lambda: (app.card() if app.card() and app.card().id != card.id else None), 3)
            self.assertTrue(again, "the card did not come back the %s time:\n%s" % (attempt, app.output()))
            self.assertLess(time.monotonic() - gone, 1.5)
            self.assertEqual((again.x, again.y, again.width, again.height),
                             (card.x, card.y, card.width, card.height))
            self.assertTrue(rig.wait_for(lambda: {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"}
                                         <= self.desktop.net_wm_state(again.id), 3),
                            self.desktop.net_wm_state(again.id))
            app.settle()
            self.assertTrue(rig.wait_for(lambda: self.card_face(again) == face, 3), "the card's face changed")
            card = again
        self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main()
