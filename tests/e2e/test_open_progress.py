"""Open of a big list through the settings window: after half a second a progress dialog
with Cancel comes up, and Cancel leaves the list as it was, so that Exit saves the old
list and nothing of the big one."""

import os
import shutil
import tempfile
import time

import kemintarig as rig

OUTPUT = os.environ.get("KEMINTA_E2E_OUTPUT") or os.path.join(tempfile.gettempdir(), "keminta-e2e-output")

OLD_LIST = b"{\\rtf1\\ansi old#alt\\par kept#behalten\\par}"
BIG_ROWS = 2000000


def big_csv():
    return b"".join(b"term%d,word %d\n" % (i, i) for i in range(BIG_ROWS))


@rig.need_rig
class OpenProgressTest(rig.DesktopTestCase):
    accessible = True   # clicks the settings window's controls by their names

    def progress_dialog(self, app):
        dialogs = [w for w in app._top_windows("_NET_WM_WINDOW_TYPE_DIALOG") if w.name == "big.csv"]
        return dialogs[0] if dialogs else None

    def test_cancel_keeps_the_list(self):
        app = self.launch({"kwords.rtf": OLD_LIST, "big.csv": big_csv()})
        self.wait_first_tick(app)
        self.assertTrue(app.restore_by_double_click())
        app.open_through_settings(app.file("big.csv"))
        started = time.monotonic()
        dialog = rig.wait_for(lambda: self.progress_dialog(app), 10)
        self.assertTrue(dialog, "no progress dialog:\n" + app.output())
        self.assertGreaterEqual(time.monotonic() - started, 0.3)
        # For a look at it.
        os.makedirs(OUTPUT, exist_ok=True)
        shutil.copy(self.desktop.screenshot("open-progress"), os.path.join(OUTPUT, "open-progress.png"))
        self.desktop.tool(["xdotool", "windowactivate", "--sync", str(dialog.id)], check=False)
        self.desktop.key("Escape")
        self.assertTrue(rig.wait_for(lambda: not self.progress_dialog(app), 10), "the dialog stayed")
        self.assertIsNone(app.error_box(), app.output())

        app.exit_through_tray_menu()
        self.assertEqual(app.wait(20), 0, app.output())
        saved = app.read("kwords.rtf")
        self.assertIn(b"old#alt", saved)
        self.assertIn(b"kept#behalten", saved)
        self.assertNotIn(b"term1#", saved)


if __name__ == "__main__":
    rig.main()
