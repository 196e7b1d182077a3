"""Snooze from the tray menu of a StatusNotifierItem panel: the card hides and stops, nothing
wakes the program meanwhile, and Resume brings the card back on the entry it showed, from
its first phase. Both menus offer it: the one the panel shows and the program's own,
popped by the host's ContextMenu call."""

import subprocess
import time

import kemintarig as rig
import panels

# Ten-second phases: the card stays on its first phase while the test looks.
STORED = "[TrBars]\nTrBars1=10\nTrBars2=10\n[Forma]\nLng=2\n"
WORDS = b"{\\rtf1 cat#dog\\par bird#fish\\par owl#mouse\\par}"

PAUSE_15 = "Пауза на 15 минут"
PAUSE_HOUR = "Пауза на час"
RESUME = "Продолжить"


@rig.need_rig
class SnoozeTest(rig.DesktopTestCase):
    tray = False

    def card_pixels(self, app, name):
        card = app.card()
        self.assertTrue(card, "no card")
        shot = self.desktop.screenshot(name)
        return subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (card.width, card.height, card.x, card.y),
                               "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout

    def wakeups_while_quiet(self, app, seconds=3):
        self.assertTrue(rig.wait_idle(app.pid), "the program did not settle")
        before = rig.main_thread_wakeups(app.pid)
        time.sleep(seconds)
        return rig.main_thread_wakeups(app.pid) - before

    def test_snooze_and_resume_from_both_menus(self):
        panel = panels.Panel(self.desktop, "lxqt").start()
        self.addCleanup(panel.stop)
        app = self.launch({"kmnt.ini": STORED, "kwords.rtf": WORDS})
        self.wait_first_tick(app)
        found = rig.wait_for(panel.items, 10)
        self.assertTrue(found, "the program's item was not registered:\n" + app.output())
        item = panels.Item(self.desktop, *found[0])
        self.assertEqual(list(item.menu_items()), ["Восстановить", PAUSE_15, PAUSE_HOUR, "Пауза", "Дальше", "Выход"])
        first_phase = rig.steady(lambda: self.card_pixels(app, "before"))
        self.assertTrue(first_phase, "the card's pixels kept changing")

        # The panel's menu.
        item.click_menu_item(PAUSE_HOUR)
        self.assertTrue(rig.wait_for(lambda: app.card() is None, 5), "the snoozed card stayed")
        self.assertIn(RESUME, item.menu_items())
        # Nothing wakes the snoozed program; a stray event or two from the desktop may.
        self.assertLessEqual(self.wakeups_while_quiet(app), 2, "something wakes the snoozed program")
        item.click_menu_item(RESUME)
        self.assertTrue(rig.wait_for(lambda: app.card() is not None, 5), "Resume did not bring the card back")
        self.assertNotIn(RESUME, item.menu_items())
        self.assertEqual(rig.steady(lambda: self.card_pixels(app, "resumed")), first_phase,
                         "not the same entry's first phase")
        self.assertNotEqual(self.desktop.active_window(), app.card().id, "the card took the focus")
        self.assertTrue(rig.wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.desktop.net_wm_state(app.card().id), 3),
                        "the card is no longer on top")

        # The program's own menu, popped by a host's ContextMenu call: the same items.
        self.assertTrue(item.pop_program_menu(app.popup_menu), "ContextMenu showed no menu")
        self.desktop.key("Down", "Down", "Return")   # Restore, then the 15 minutes
        self.assertTrue(rig.wait_for(lambda: app.card() is None, 5), "the menu's snooze did not hide the card")
        item.click_menu_item(RESUME)
        self.assertTrue(rig.wait_for(lambda: app.card() is not None, 5))


if __name__ == "__main__":
    rig.main()
