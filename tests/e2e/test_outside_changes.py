"""A word list that another program (a sync tool, another editor) replaces while the real
program runs: followed through the rename, read again while the editor holds no changes,
never overwritten by a stale copy; with changes on both sides the user's version is saved
and the other kept as kwords.rtf.bak, with one notice."""

import os
import signal

import kemintarig as rig
import lifecyclerig

STORED = b"{\\rtf1\\ansi cat#cat\\par dog#dog\\par}"
OUTSIDE = b"{\\rtf1\\ansi sun#sun\\par moon#moon\\par}"
OUTSIDE_AGAIN = b"{\\rtf1\\ansi sea#sea\\par sky#sky\\par}"


@rig.need_rig
class OutsideChangesTest(rig.DesktopTestCase):
    accessible = True   # clicks the settings window's controls by their names

    def start(self):
        # One copy per user: a copy still running from the case before would take the start.
        for earlier in self.apps:
            if earlier.running():
                earlier.kill()
                earlier.wait(5)
        app = self.launch({"kwords.rtf": STORED})
        self.wait_first_tick(app)
        self.assertTrue(rig.wait_idle(app.pid))
        return app

    def end(self, app, ending, notice):
        """Ends the run by Hide, Exit or SIGTERM; a notice box, when expected, is answered."""
        if ending == "sigterm":
            app.process.send_signal(signal.SIGTERM)
            self.assertEqual(app.wait(10), 0, app.output())
            said = app.take_stderr()
            self.assertEqual("changed by another program" in said, notice, said)
            return
        if ending == "hide":
            if not app.settings_visible():
                self.assertTrue(app.restore_by_double_click())
            lifecyclerig.hide_by_minimising(app)
        else:
            app.exit_through_tray_menu()
        box = rig.wait_for(app.error_box, 3 if notice else 1.5)
        self.assertEqual(bool(box), notice, app.output())
        if box:
            self.assertTrue(lifecyclerig.dismiss_box(app, box))
        if ending == "exit":
            self.assertEqual(app.wait(5), 0, app.output())
        else:
            self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5), "Hide did not hide")

    def test_outside_replace_without_edits_is_never_overwritten(self):
        for ending in ("hide", "exit", "sigterm"):
            with self.subTest(ending=ending):
                app = self.start()
                # Twice: the watch must follow the file through the first rename.
                lifecyclerig.replace_atomically(app.file("kwords.rtf"), OUTSIDE)
                app.settle(quiet=0.5)
                lifecyclerig.replace_atomically(app.file("kwords.rtf"), OUTSIDE_AGAIN)
                app.settle(quiet=0.5)
                self.end(app, ending, notice=False)
                self.assertEqual(app.read("kwords.rtf"), OUTSIDE_AGAIN)
                self.assertFalse(os.path.exists(app.file("kwords.rtf.bak")))

    def test_outside_replace_is_read_into_the_unchanged_editor(self):
        app = self.start()
        lifecyclerig.replace_atomically(app.file("kwords.rtf"), OUTSIDE)
        app.settle(quiet=0.5)
        self.assertTrue(app.restore_by_double_click())
        lifecyclerig.type_into_editor(app, "typed#")
        app.settle()
        self.end(app, "hide", notice=False)
        words = app.read("kwords.rtf")
        self.assertIn(b"typed#", words)
        self.assertIn(b"sun#sun", words, "the editor did not take the new version")
        self.assertNotIn(b"cat#cat", words, "the stale copy came back")
        self.assertFalse(os.path.exists(app.file("kwords.rtf.bak")))

    def test_changes_on_both_sides_keep_the_other_version_as_bak(self):
        for ending in ("hide", "exit", "sigterm"):
            with self.subTest(ending=ending):
                app = self.start()
                self.assertTrue(app.restore_by_double_click())
                lifecyclerig.type_into_editor(app, "mine#")
                app.settle()
                lifecyclerig.replace_atomically(app.file("kwords.rtf"), OUTSIDE)
                app.settle(quiet=0.5)
                self.end(app, ending, notice=True)
                self.assertIn(b"mine#", app.read("kwords.rtf"))
                self.assertEqual(app.read("kwords.rtf.bak"), OUTSIDE)


if __name__ == "__main__":
    rig.main()
