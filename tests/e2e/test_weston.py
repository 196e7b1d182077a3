"""weston (nested in the virtual X server, its Xwayland for the program): it has no
minimise, so Hide (the first tick's, the close button's) hides the settings window
instead of leaving it on the screen; --show brings it back and --quit ends the program
with its save."""

import os
import re
import shutil
import subprocess
import unittest

import kemintarig as rig


@rig.need_rig
@rig.run_only_if(shutil.which("weston") and shutil.which("Xwayland"), "weston and Xwayland are not installed")
class WestonTest(rig.DesktopTestCase):

    tray = False
    window_manager = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        desktop = cls.desktop
        try:
            desktop._start("weston", ["weston", "--backend=x11-backend.so", "--xwayland",
                                      "--width=1024", "--height=768"])

            def xwayland():
                with open(desktop.path("log-weston.txt"), errors="replace") as log:
                    match = re.search(r"xserver listening on display (:\d+)", log.read())
                return match and match.group(1)
            display = rig.wait_for(xwayland, 20)
            sockets = [n for n in os.listdir(desktop.path("runtime")) if re.fullmatch(r"wayland-\d+", n)]
            if not display or not sockets:
                raise RuntimeError("weston did not start")
            # The program and the X tools now talk to weston's Xwayland.
            desktop.env.update({"DISPLAY": display, "WAYLAND_DISPLAY": sockets[0], "XDG_SESSION_TYPE": "wayland"})
            desktop.env.pop("QT_QPA_PLATFORM")
        except BaseException:
            desktop.stop()
            raise

    def start_again(self, app, *arguments):
        result = subprocess.run([app.file("keminta")] + list(arguments), env=self.desktop.env,
                                capture_output=True, timeout=20)
        self.assertEqual((result.returncode, result.stderr), (0, b""))

    def test_hide_hides_the_settings_window_and_show_and_quit_reach_the_program(self):
        app = self.launch({"kwords.rtf": b"{\\rtf1 cat#dog\\par}"})
        self.assertTrue(rig.wait_for(lambda: os.path.exists(app.file("kmnt.ini")), 10), app.output())
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5),
                        "the first tick's Hide left the settings window on the screen")
        self.assertTrue(app.card(), "the card went with the settings window")
        self.start_again(app, "--show")
        self.assertTrue(rig.wait_for(app.settings_visible, 5), "--show did not bring the window back")
        os.remove(app.file("kmnt.ini"))
        self.start_again(app, "--quit")
        self.assertEqual(app.wait(10), 0, app.output())
        self.assertTrue(os.path.exists(app.file("kmnt.ini")), "--quit did not save")


if __name__ == "__main__":
    unittest.main(verbosity=2)
