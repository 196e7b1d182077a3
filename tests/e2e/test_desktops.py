"""The same desktop scenarios under the window managers people run on X11: openbox,
KDE Plasma's KWin and stock GNOME Shell (no tray). The card stays above other programs
without taking the focus, and after each kind of hide and show it is back on every
desktop within a second, never flagged as urgent; a second start (with a launcher's
activation token), --show and --quit reach the running copy; Exit ends it with its save
(the tray menu's, or the settings window's own Exit button where there is no tray)."""

import os
import shutil
import subprocess
import time

import kemintarig as rig
import screenrig

WORDS = b"{\\rtf1 cat#dog\\par bird#fish\\par owl#mouse\\par}"
SETTINGS = "[TrBars]\nTrBars1=3\nTrBars2=3\n[Extra]\nAwayMinutes=0\nPauseLocked=1\nPauseFullScreen=1\n"


def installed(*programs):
    return all(shutil.which(p) for p in programs)


class Scenarios:
    """The scenarios; a subclass names the window manager and whether a tray is there."""
    accessible = True   # clicks the settings window's controls by their names

    def launch_with_list(self):
        app = self.launch({"kmnt.ini": SETTINGS, "kwords.rtf": WORDS})
        self.wait_first_tick(app)
        return app

    def other_window(self, name, x=0, y=0):
        """Another program's window at x, y, active; its id."""
        key = "xmessage-" + name
        self.desktop.start_client(key, ["xmessage", "-title", name, "-geometry", "300x120+%d+%d" % (x, y), name])
        self.addCleanup(self.desktop.stop_client, key)
        found = rig.wait_for(lambda: [w.id for w in self.desktop.tree() if w.name == name], 10)
        self.assertTrue(found, "the other program's window did not come")
        self.desktop.tool(["wmctrl", "-i", "-a", hex(found[0])])
        self.assertTrue(rig.wait_for(lambda: self.desktop.active_window() == found[0], 5),
                        "the other program did not become active")
        return found[0]

    def assert_card_in_place(self, card, active, why):
        states = self.desktop.net_wm_state(card.id)
        self.assertNotIn("_NET_WM_STATE_DEMANDS_ATTENTION", states, "the card asks for attention " + why)
        self.assertTrue(rig.wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.desktop.net_wm_state(card.id), 3),
                        "the card is not on top " + why)
        self.assertTrue(rig.wait_for(lambda: screenrig.cardinal(self.desktop, card.id, "_NET_WM_DESKTOP")
                                     == screenrig.ALL_DESKTOPS, 1),
                        "the card is on desktop %s %s" % (
                            screenrig.cardinal(self.desktop, card.id, "_NET_WM_DESKTOP"), why))
        order = screenrig.stacking(self.desktop)
        self.assertGreater(order.index(card.id), order.index(active), "the card is below the active window " + why)
        self.assertEqual(self.desktop.active_window(), active, "the card took the focus " + why)

    def test_card_above_unfocused_and_on_every_desktop_after_each_hide_and_show(self):
        service = rig.FakeScreenSaver(self.desktop).start()
        self.addCleanup(service.stop)
        app = self.launch_with_list()
        card = app.card()
        video = self.other_window("video", card.x, card.y)
        self.assert_card_in_place(card, video, "at the start")
        # A click on the card's caption leaves the focus where it was.
        self.desktop.click(card.x + card.width // 2, card.y + 12)
        time.sleep(0.4)
        self.assertEqual(self.desktop.active_window(), video, "clicking the card took the focus")
        # A close request (the window manager's close, wmctrl -c) leaves the card where it is.
        self.desktop.tool(["wmctrl", "-i", "-c", hex(card.id)])
        time.sleep(0.5)
        self.assertTrue(self.desktop.viewable(card.id), "a close request took the card away")
        self.assertTrue(app.running())

        causes = {
            "full screen": (lambda: self.desktop.tool(["wmctrl", "-i", "-r", hex(video), "-b", "add,fullscreen"]),
                            lambda: self.desktop.tool(["wmctrl", "-i", "-r", hex(video), "-b",
                                                       "remove,fullscreen"])),
            "screen saver": (lambda: service.set_active(True), lambda: service.set_active(False)),
        }
        if self.tray:
            # The tray menu's 15 minutes (Restore, then it), and its Resume (before Exit).
            causes["snooze"] = (lambda: self.tray_menu(app, "Down", "Down", "Return"),
                                lambda: self.tray_menu(app, "Up", "Up", "Return"))
        for round_ in range(2):
            for name, (begin, end) in causes.items():
                with self.subTest(cause=name, round=round_):
                    begin()
                    self.assertTrue(rig.wait_for(lambda: not self.desktop.viewable(card.id), 10),
                                    name + " left the card shown")
                    time.sleep(0.5)
                    end()
                    ended = time.monotonic()
                    self.assertTrue(rig.wait_for(lambda: self.desktop.viewable(card.id), 5),
                                    "the card did not come back after " + name)
                    self.assertLessEqual(time.monotonic() - ended, 1.0, "the card came back late after " + name)
                    self.assertEqual(app.card().id, card.id)
                    self.assert_card_in_place(card, video, "after " + name)
        screenrig.keep_screenshot(self.desktop, "desktops-%s-card-back" % self.desktop.window_manager)
        self.assertTrue(app.running())

    def tray_menu(self, app, *keys):
        icon = app.tray_icon()
        self.assertTrue(icon, "no tray icon")
        self.desktop.click(icon.x + icon.width // 2, icon.y + icon.height // 2, button=3)
        self.assertTrue(rig.wait_for(app.popup_menu, 5), "the tray menu did not open")
        self.desktop.key(*keys)

    def second_start(self, app, *arguments, token=None, code=0, said=b""):
        env = dict(self.desktop.env)
        if token:
            env["DESKTOP_STARTUP_ID"] = token
        result = subprocess.run([app.file("keminta")] + list(arguments), env=env, capture_output=True, timeout=20)
        self.assertEqual(result.returncode, code, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stderr, said)

    def test_second_start_raises_show_restores_and_exit_saves(self):
        app = self.launch_with_list()
        settings = app.settings_window()
        # The user works in another program, then starts the program again from a launcher.
        self.other_window("work", 400, 400)
        token = "launcher-%d-test-keminta-0_TIME%d" % (os.getpid(), self.desktop.xlib.server_time())
        self.second_start(app, token=token)
        self.assertTrue(rig.wait_for(lambda: app.settings_visible()
                                     and self.desktop.active_window() == settings.id, 5),
                        "a second start did not raise the settings window")
        self.assertNotIn("_NET_WM_STATE_DEMANDS_ATTENTION", self.desktop.net_wm_state(settings.id))

        # Minimising is Hide (the window manager allows it); --show brings it back.
        os.remove(app.file("kmnt.ini"))
        self.desktop.tool(["xdotool", "windowminimize", str(settings.id)])
        self.assertTrue(rig.wait_for(lambda: os.path.exists(app.file("kmnt.ini")), 5), "minimising did not Hide")
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5))
        self.second_start(app, "--show")
        self.assertTrue(rig.wait_for(app.settings_visible, 5), "--show did not restore the window")
        if self.tray:
            self.desktop.tool(["xdotool", "windowminimize", str(settings.id)])
            self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5))
            icon = app.tray_icon()
            self.desktop.click(icon.x + icon.width // 2, icon.y + icon.height // 2)
            self.assertTrue(rig.wait_for(app.settings_visible, 5), "a click on the tray icon did not restore")

        os.remove(app.file("kmnt.ini"))
        if self.tray:
            app.exit_through_tray_menu()
        else:
            screenrig.keep_screenshot(self.desktop, "desktops-%s-exit-button" % self.desktop.window_manager)
            app.settle()
            app.click_control(*rig.NAMED_EXIT)
        self.assertEqual(app.wait(10), 0, "Exit did not end the program:\n" + app.output())
        self.assertTrue(os.path.exists(app.file("kmnt.ini")), "Exit did not save")

    def test_quit_from_a_second_start_ends_the_running_copy_with_its_save(self):
        app = self.launch_with_list()
        os.remove(app.file("kmnt.ini"))
        self.second_start(app, "--quit")
        self.assertEqual(app.wait(10), 0, "--quit did not end the program:\n" + app.output())
        self.assertTrue(os.path.exists(app.file("kmnt.ini")), "--quit did not save")
        self.assertFalse(rig.lock_is_held())
        # With nothing running, --quit starts nothing and says so.
        self.second_start(app, "--quit", code=1,
                          said=b"Keminta is not running: there is nothing for the command to act on.\n")
        self.assertFalse(rig.lock_is_held())


@rig.need_rig
class OpenboxTest(Scenarios, rig.DesktopTestCase):
    window_manager = "openbox"


@rig.need_rig
@rig.run_only_if(installed("kwin_x11"), "KWin (Debian kwin-x11) is not installed")
class KWinTest(Scenarios, rig.DesktopTestCase):
    window_manager = "kwin"


@rig.need_rig
@rig.run_only_if(installed("gnome-shell"), "GNOME Shell (Debian gnome-shell) is not installed")
class GnomeShellTest(Scenarios, rig.DesktopTestCase):
    window_manager = "gnome"
    tray = False


if __name__ == "__main__":
    rig.main()
