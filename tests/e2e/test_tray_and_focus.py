"""The card never takes the focus and stays on top; the tray icon restores the settings
window and ends the program; Hide saves the word list once it has been loaded, and keeps
a version another program wrote meanwhile aside first."""

import os
import time

import kemintarig as rig

# Two entries as another program writes them: Cyrillic through Unicode escapes.
WORDS_RTF = (b"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
             b"\\f0\\fs20 cat#\\u1082?\\u1086?\\u1096?\\u1082?\\u1072?\\par\r\n"
             b"dog#\\u1089?\\u1086?\\u1073?\\u1072?\\u1082?\\u1072?\\par\r\n}\r\n")


@rig.need_rig
class TrayAndFocusTest(rig.DesktopTestCase):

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

    def test_hide_saves_the_word_list_once_it_has_been_loaded(self):
        app = self.launch({"kwords.rtf": WORDS_RTF})
        stored = os.stat(app.file("kwords.rtf")).st_mtime_ns
        self.wait_first_tick(app)
        # The first tick hides before it loads the list: the file is not written over.
        app.settle()
        self.assertEqual(app.read("kwords.rtf"), WORDS_RTF)
        self.assertEqual(os.stat(app.file("kwords.rtf")).st_mtime_ns, stored)

        # Restored and minimised: minimising is Hide, which now saves the loaded list.
        self.assertTrue(app.restore_by_double_click())
        os.remove(app.file("kmnt.ini"))
        self.desktop.tool(["xdotool", "windowminimize", str(app.settings_window().id)])
        self.assertTrue(rig.wait_for(lambda: os.path.exists(app.file("kmnt.ini")), 5), "Hide did not save")
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 3))
        saved = app.read("kwords.rtf")
        self.assertNotEqual(saved, WORDS_RTF, "Hide did not write the word list")
        self.assertTrue(saved.startswith(b"{\\rtf"), saved[:40])
        self.assertIn(b"cat#", saved)
        self.assertIn(b"dog#", saved)

    def test_word_list_changed_by_another_program_is_kept_aside_before_hide_saves(self):
        app = self.launch({"kwords.rtf": WORDS_RTF})
        self.wait_first_tick(app)
        self.assertTrue(rig.wait_idle(app.pid))
        outside = b"{\\rtf1 written#elsewhere\\par}"
        with open(app.file("kwords.rtf"), "wb") as out:
            out.write(outside)

        self.assertTrue(app.restore_by_double_click())
        self.desktop.tool(["xdotool", "windowminimize", str(app.settings_window().id)])
        box = rig.wait_for(app.error_box, 5)
        self.assertTrue(box, "no notice of the kept copy")
        self.assertEqual(app.read("kwords.rtf.bak"), outside)
        self.desktop.tool(["xdotool", "windowactivate", "--sync", str(box.id)], check=False)
        self.desktop.key("Return")
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible() and not app.error_box(), 5))
        saved = app.read("kwords.rtf")
        self.assertIn(b"cat#", saved)
        self.assertIn(b"dog#", saved)

        # Told once: the next Hide finds the file as the program left it.
        self.assertTrue(app.restore_by_double_click())
        self.desktop.tool(["xdotool", "windowminimize", str(app.settings_window().id)])
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5))
        app.settle()
        self.assertIsNone(app.error_box())
        self.assertEqual(app.read("kwords.rtf.bak"), outside)

    def test_word_list_file_comes_with_the_first_hide_after_loading(self):
        app = self.launch()
        self.wait_first_tick(app)
        self.assertFalse(os.path.exists(app.file("kwords.rtf")))
        self.assertTrue(app.restore_by_double_click())
        self.desktop.tool(["xdotool", "windowminimize", str(app.settings_window().id)])
        self.assertTrue(rig.wait_for(lambda: os.path.exists(app.file("kwords.rtf")), 5),
                        "the first Hide after loading did not create the word list file")


if __name__ == "__main__":
    rig.main()
