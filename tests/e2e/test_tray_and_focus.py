"""The card never takes the focus and stays on top; the tray icon restores the settings
window and ends the program; Hide saves the word list once it has been loaded and only
when the editor changed it, reads a version another program wrote meanwhile into an
unchanged editor, and keeps it aside before the user's changes are saved over it."""

import os
import time

import kemintarig as rig
import lifecyclerig

# Two entries as another program writes them: Cyrillic through Unicode escapes.
WORDS_RTF = (b"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
             b"\\f0\\fs20 cat#\\u1082?\\u1086?\\u1096?\\u1082?\\u1072?\\par\r\n"
             b"dog#\\u1089?\\u1086?\\u1073?\\u1072?\\u1082?\\u1072?\\par\r\n}\r\n")


@rig.need_rig
class TrayAndFocusTest(rig.DesktopTestCase):
    accessible = True   # clicks the settings window's controls by their names

    def client_window(self, key):
        """The window of another program, once it is the active one."""
        def active():
            tree = self.desktop.tree()
            ids = {w.id for w in tree if w.instance == "xmessage"}
            return self.desktop.active_window() in ids and self.desktop.active_window()
        return rig.wait_for(active, 5)

    def stacking(self):
        text = self.desktop.tool(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
        return [int(w, 16) for w in text.split("#", 1)[-1].replace(",", " ").split()]

    def test_card_never_takes_the_focus_and_stays_above_other_programs(self):
        app = self.launch()
        self.wait_first_tick(app)
        card = app.card()
        # Another program over the card's place, active.
        self.desktop.start_client("xmessage", ["xmessage", "-geometry", "300x120+0+0", "working here"])
        self.addCleanup(self.desktop.stop_client, "xmessage")
        other = self.client_window("xmessage")
        self.assertTrue(other, "the other program did not become active")
        stacking = self.stacking()
        self.assertGreater(stacking.index(card.id), stacking.index(other), "the card is below the other program")

        # The caption, then the ">>" button in the bottom-right corner.
        for x, y in ((card.x + 100, card.y + 12), (card.x + card.width - 12, card.y + 40)):
            self.desktop.click(x, y)
            # Time passing on purpose: a focus change would have come by now.
            time.sleep(0.4)
            self.assertEqual(self.desktop.active_window(), other, "clicking the card took the focus")
        self.assertTrue(app.running())
        moved = app.card()
        self.assertEqual((moved.x, moved.y), (card.x, card.y))

    def test_tray_icon_restores_the_settings_window_and_its_menu_ends_the_program(self):
        app = self.launch()
        self.wait_first_tick(app)
        icon = app.tray_icon()
        self.assertTrue(icon, "no tray icon")

        # A single click restores too (tray hosts of the StatusNotifier kind send no double click).
        self.desktop.click(icon.x + icon.width // 2, icon.y + icon.height // 2)
        self.assertTrue(rig.wait_for(app.settings_visible, 5), "a single click did not restore the window")
        self.desktop.tool(["xdotool", "windowminimize", str(app.settings_window().id)])
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5))

        self.assertTrue(app.restore_by_double_click(), "a double click did not restore the window")
        settings = app.settings_window()
        self.assertTrue(rig.wait_for(lambda: self.desktop.active_window() == settings.id, 3),
                        "the restored window is not in the foreground")
        self.assertTrue(app.card(), "the card went away")

        app.exit_through_tray_menu()
        self.assertEqual(app.wait(5), 0, app.output())
        self.assertIsNone(app.tray_icon())

    def test_hide_saves_the_word_list_only_when_the_editor_changed_it(self):
        app = self.launch({"kwords.rtf": WORDS_RTF})
        stored = os.stat(app.file("kwords.rtf")).st_mtime_ns
        self.wait_first_tick(app)
        app.settle()
        self.assertEqual(app.read("kwords.rtf"), WORDS_RTF)
        self.assertEqual(os.stat(app.file("kwords.rtf")).st_mtime_ns, stored)

        # Restored and minimised: Hide saves the settings; the list, unchanged, is not written.
        self.assertTrue(app.restore_by_double_click())
        os.remove(app.file("kmnt.ini"))
        lifecyclerig.hide_by_minimising(app)
        self.assertTrue(rig.wait_for(lambda: os.path.exists(app.file("kmnt.ini")), 5), "Hide did not save")
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 3))
        self.assertEqual(os.stat(app.file("kwords.rtf")).st_mtime_ns, stored, "an unchanged list was written")

        # Changed in the editor: Hide writes it.
        self.assertTrue(app.restore_by_double_click())
        lifecyclerig.type_into_editor(app, "typed#")
        app.settle()
        lifecyclerig.hide_by_minimising(app)
        self.assertTrue(rig.wait_for(lambda: app.read("kwords.rtf") != WORDS_RTF, 5), "Hide did not write the list")
        saved = app.read("kwords.rtf")
        self.assertTrue(saved.startswith(b"{\\rtf"), saved[:40])
        for words in (b"cat#", b"dog#", b"typed#"):
            self.assertIn(words, saved)

    def test_word_list_rewritten_by_another_program_is_read_or_kept_aside(self):
        app = self.launch({"kwords.rtf": WORDS_RTF})
        self.wait_first_tick(app)
        self.assertTrue(rig.wait_idle(app.pid))
        outside = b"{\\rtf1 written#elsewhere\\par}"
        with open(app.file("kwords.rtf"), "wb") as out:
            out.write(outside)
        app.settle(quiet=0.5)

        # Nothing changed in the editor: the new version is read, not written over.
        self.assertTrue(app.restore_by_double_click())
        lifecyclerig.hide_by_minimising(app)
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5))
        app.settle()
        self.assertIsNone(app.error_box())
        self.assertEqual(app.read("kwords.rtf"), outside)
        self.assertFalse(os.path.exists(app.file("kwords.rtf.bak")))

        # Changes on both sides: the user's are saved, the other version kept aside, once told.
        self.assertTrue(app.restore_by_double_click())
        lifecyclerig.type_into_editor(app, "typed#")
        app.settle()
        again = b"{\\rtf1 written#again\\par}"
        with open(app.file("kwords.rtf"), "wb") as out:
            out.write(again)
        app.settle(quiet=0.5)
        lifecyclerig.hide_by_minimising(app)
        box = rig.wait_for(app.error_box, 5)
        self.assertTrue(box, "no notice of the kept copy")
        self.assertEqual(app.read("kwords.rtf.bak"), again)
        self.assertTrue(lifecyclerig.dismiss_box(app, box))
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5))
        saved = app.read("kwords.rtf")
        self.assertIn(b"typed#", saved)
        self.assertIn(b"written#elsewhere", saved, "the first outside version was not read")

        # Told once: the next Hide finds the file as the program left it.
        self.assertTrue(app.restore_by_double_click())
        lifecyclerig.hide_by_minimising(app)
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5))
        app.settle()
        self.assertIsNone(app.error_box())
        self.assertEqual(app.read("kwords.rtf.bak"), again)

    def test_word_list_file_comes_with_the_first_hide_that_has_words_to_save(self):
        app = self.launch()
        self.wait_first_tick(app)
        self.assertFalse(os.path.exists(app.file("kwords.rtf")))
        self.assertTrue(app.restore_by_double_click())
        lifecyclerig.hide_by_minimising(app)
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5))
        app.settle()
        self.assertFalse(os.path.exists(app.file("kwords.rtf")), "an empty editor made a word list file")

        self.assertTrue(app.restore_by_double_click())
        lifecyclerig.type_into_editor(app, "first#")
        app.settle()
        lifecyclerig.hide_by_minimising(app)
        self.assertTrue(rig.wait_for(lambda: os.path.exists(app.file("kwords.rtf")), 5),
                        "the first Hide with words did not create the word list file")
        self.assertIn(b"first#", app.read("kwords.rtf"))

if __name__ == "__main__":
    rig.main()
