"""The card while nobody can read it, in the real program: no input for the away time,
the screen saver's ActiveChanged, and another program's window full screen and active
each hide the card and stop it; when that ends, the card comes back on the entry it
showed, from that entry's first phase, on top and without taking the focus."""

import os
import re
import shutil
import subprocess
import tempfile
import time

import kemintarig as rig

OUTPUT = os.environ.get("KEMINTA_E2E_OUTPUT") or os.path.join(tempfile.gettempdir(), "keminta-e2e-output")

# Ten-second phases: long enough to look at each, short enough to see several pass.
PHASES = "[TrBars]\nTrBars1=10\nTrBars2=10\n[Forma]\nLng=2\n"
# Six entries: a minute (three entries) does not bring the card round to where it started.
WORDS = b"{\\rtf1 cat#dog\\par bird#fish\\par owl#mouse\\par fox#hare\\par bee#ant\\par elk#yak\\par}"
PHASE = 10.0


def settings(**extra):
    return PHASES + "[Extra]\n" + "".join("%s=%d\n" % item for item in extra.items())


@rig.need_rig
class PresenceCardTest(rig.DesktopTestCase):

    # -- what the card shows ----------------------------------------------------------

    def card_pixels(self, card, name="card"):
        """The card's pixels as the screen shows them (card: a Window, its place known)."""
        shot = self.desktop.screenshot(name)
        return subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (card.width, card.height, card.x, card.y),
                               "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout

    def wait_phase_change(self, card, shown, timeout=PHASE + 15):
        """Until the card shows something other than `shown`; returns that."""
        return rig.wait_for(lambda: (lambda now: now != shown and now)(self.card_pixels(card)), timeout, 0.5)

    def launch_on_first_phase(self, ini):
        """Starts the program; returns (the card, the pixels of its first phase)."""
        app = self.launch({"kmnt.ini": ini, "kwords.rtf": WORDS})
        self.wait_first_tick(app)
        card = app.card()
        self.assertTrue(card, "no card")
        first = rig.steady(lambda: self.card_pixels(card, "first"))
        self.assertTrue(first, "the card's pixels kept changing")
        return app, card, first

    def wakeups_while_quiet(self, app, seconds=4):
        self.assertTrue(rig.wait_idle(app.pid), "the program did not settle")
        before = rig.main_thread_wakeups(app.pid)
        time.sleep(seconds)
        return rig.main_thread_wakeups(app.pid) - before

    def assert_hidden_and_still(self, app, card, why):
        self.assertTrue(rig.wait_for(lambda: not self.desktop.viewable(card.id), 10), why + " left the card shown")
        self.assertIsNone(app.card())
        # Nothing wakes the program; a stray event or two from the desktop may.
        self.assertLessEqual(self.wakeups_while_quiet(app), 2, "something wakes the program " + why)

    def assert_back(self, app, expected, active, why):
        """The card shown again with `expected` on it, on top, and `active` still active."""
        self.assertTrue(rig.wait_for(app.card, 10), "the card did not come back " + why)
        card = app.card()
        self.assertTrue(rig.steady(lambda: self.card_pixels(card, "back")) == expected,
                        "not the same entry's first phase " + why)
        self.assertEqual(self.desktop.active_window(), active, "the card took the focus " + why)
        self.assertTrue(rig.wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.desktop.net_wm_state(card.id), 3),
                        "the card is no longer on top " + why)
        return card

    def stacking(self):
        text = self.desktop.tool(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", text)]

    # -- away -----------------------------------------------------------------------

    def test_away_after_a_minute_without_input(self):
        self.desktop.key("shift")   # the earlier tests left the desktop without input for long
        app, card, first = self.launch_on_first_phase(settings(AwayMinutes=1, PauseLocked=1, PauseFullScreen=1))
        # Every distinct picture the card showed, in order: first and second phases alternate.
        frames = [first]
        second = self.wait_phase_change(card, first)
        self.assertTrue(second, "the card did not go on to its second phase")
        frames.append(second)
        # The last input five seconds into a second phase: the away time (three whole
        # entries later) ends in the middle of a second phase as well.
        time.sleep(PHASE / 2)
        self.desktop.key("shift")
        last_input = time.monotonic()

        while self.desktop.viewable(card.id):
            self.assertLess(time.monotonic() - last_input, 60 + 30, "the card stayed with nobody there")
            now = self.card_pixels(card, "away")
            # The screenshot may be taken as the card goes.
            if now != frames[-1] and self.desktop.viewable(card.id):
                frames.append(now)
            time.sleep(0.5)
        away_after = time.monotonic() - last_input
        self.assertGreater(away_after, 60 - 2, "away before the away time")
        self.assertEqual(len(frames) % 2, 0, "the card went away on a first phase; the test wants a second")
        self.assertNotEqual(frames[-1], frames[-2])
        self.assert_hidden_and_still(app, card, "while away")
        # Longer away than a phase: a card timer still running would move the entry on.
        time.sleep(max(0.0, PHASE + 2 - (time.monotonic() - last_input - away_after)))
        self.assertIsNone(app.card())

        active = self.desktop.active_window()
        self.desktop.key("shift")
        back = self.assert_back(app, frames[-2], active, "after the key")
        keep(self.desktop.screenshot("back-after-away"), "presence-back-after-away")
        # Going again: on to the second phase of the same entry.
        self.assertEqual(self.wait_phase_change(back, frames[-2]), frames[-1], "the card did not go on")

    # -- locked ---------------------------------------------------------------------

    def test_screen_saver_active(self):
        service = rig.FakeScreenSaver(self.desktop).start()
        self.addCleanup(service.stop)

        app, card, first = self.launch_on_first_phase(settings(AwayMinutes=0, PauseLocked=1))
        # Locked on the second phase; back on the first.
        self.assertTrue(self.wait_phase_change(card, first), "the card did not go on to its second phase")
        active = self.desktop.active_window()
        service.set_active(True)
        self.assert_hidden_and_still(app, card, "while locked")
        time.sleep(PHASE)   # a card timer still running would move the entry on
        self.assertIsNone(app.card())
        service.set_active(False)
        self.assert_back(app, first, active, "after the screen saver")

        # Not paused when locked: the card stays.
        app.kill()
        app, card, _ = self.launch_on_first_phase(settings(AwayMinutes=0, PauseLocked=0))
        service.set_active(True)
        self.addCleanup(service.set_active, False)
        self.assertTrue(rig.wait_idle(app.pid), "the program did not settle")
        self.assertTrue(self.desktop.viewable(card.id), "the card hid with the locked pause off")

    # -- full screen ----------------------------------------------------------------

    def test_active_window_full_screen(self):
        self.desktop.start_client("video", ["xmessage", "-title", "video", "a video"])
        self.addCleanup(self.desktop.stop_client, "video")
        found = rig.wait_for(lambda: [w for w in self.desktop.tree() if w.name == "video"], 10)
        self.assertTrue(found, "the other program's window did not come")
        video = found[0].id

        def wmctrl(*arguments):
            self.desktop.tool(["wmctrl"] + list(arguments))

        app, card, first = self.launch_on_first_phase(settings(AwayMinutes=0, PauseFullScreen=1))
        wmctrl("-a", "video")
        self.assertTrue(rig.wait_for(lambda: self.desktop.active_window() == video, 5))
        wmctrl("-r", "video", "-b", "add,fullscreen")
        self.assert_hidden_and_still(app, card, "under a full-screen window")
        wmctrl("-r", "video", "-b", "remove,fullscreen")
        card = self.assert_back(app, first, video, "after full screen")
        stacking = self.stacking()
        self.assertGreater(stacking.index(card.id), stacking.index(video), "the card is below the other window")

        # Not paused for full screen: the card stays.
        app.kill()
        app, card, _ = self.launch_on_first_phase(settings(AwayMinutes=0, PauseFullScreen=0))
        wmctrl("-a", "video")
        wmctrl("-r", "video", "-b", "add,fullscreen")
        self.addCleanup(wmctrl, "-r", "video", "-b", "remove,fullscreen")
        self.assertTrue(rig.wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in self.desktop.net_wm_state(video), 5))
        self.assertTrue(rig.wait_idle(app.pid), "the program did not settle")
        self.assertTrue(self.desktop.viewable(card.id), "the card hid with the full-screen pause off")


def keep(path, name):
    """Keeps a screenshot for people to look at after the run."""
    os.makedirs(OUTPUT, exist_ok=True)
    shutil.copy(path, os.path.join(OUTPUT, name + ".png"))


if __name__ == "__main__":
    rig.main()
