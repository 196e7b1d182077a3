"""The card keeps its place above other programs, out of the taskbar and pager and on
every desktop, through a window manager that starts after the program, is replaced
(openbox --replace) or crashes and comes back; the settings window opens on the current
desktop."""

import os

import kemintarig as rig
import screenrig

CARD_STATES = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
               "_NET_WM_STATE_STICKY"}


class CardChecks:

    def wait_card_states(self, card):
        # openbox shows a window on every desktop through _NET_WM_DESKTOP alone and
        # drops the sticky state it does not know.
        wanted = CARD_STATES & screenrig.supported(self.desktop)
        self.assertIn("_NET_WM_STATE_ABOVE", wanted)

        def complete():
            states = self.desktop.net_wm_state(card.id)
            return wanted <= states and states
        states = rig.wait_for(complete, 5)
        self.assertTrue(states, "the card's states are %s" % sorted(self.desktop.net_wm_state(card.id)))

    def assert_card_above_another_program(self, card, name):
        """Another program opened over the card's place, and made active, stays below it."""
        self.assertTrue(rig.wait_for(lambda: card.id in screenrig.stacking(self.desktop), 5),
                        "the window manager does not manage the card")
        key = "xmessage-" + name
        self.desktop.start_client(key, ["xmessage", "-geometry", "300x120+%d+%d" % (card.x, card.y), name])
        self.addCleanup(self.desktop.stop_client, key)

        def other():
            ids = {w.id for w in self.desktop.tree() if w.instance == "xmessage"}
            return self.desktop.active_window() in ids and self.desktop.active_window()
        window = rig.wait_for(other, 5)
        self.assertTrue(window, "the other program did not become active")
        order = screenrig.stacking(self.desktop)
        self.assertGreater(order.index(card.id), order.index(window), "the card is below the other program")
        screenrig.keep_screenshot(self.desktop, "card-above-" + name)
        self.desktop.stop_client(key)

    def assert_card_everywhere(self, card):
        self.wait_card_states(card)
        self.assertEqual(screenrig.cardinal(self.desktop, card.id, "_NET_WM_DESKTOP"), screenrig.ALL_DESKTOPS)


@rig.need_rig
class LateWindowManagerTest(CardChecks, rig.DesktopTestCase):
    """The program starts, and ticks, before there is a window manager (an autostarted
    program that wins the race at login)."""

    tray = False
    window_manager = False

    def test_card_is_on_top_once_a_late_window_manager_starts(self):
        app = self.launch()
        # Without a tray the first tick's Hide minimises the settings window, which only a
        # window manager can do: here it stays on the screen. The tick shows in the file.
        self.assertTrue(rig.wait_for(lambda: os.path.exists(app.file("kmnt.ini")), 10),
                        "the first tick did not write the settings:\n" + app.output())
        card = app.card()
        self.desktop.start_window_manager()
        self.assert_card_everywhere(card)
        self.assert_card_above_another_program(card, "late")
        self.assertTrue(app.running())


@rig.need_rig
class ReplacedWindowManagerTest(CardChecks, rig.DesktopTestCase):
    accessible = True

    def test_card_stays_on_top_through_replaced_and_crashed_window_managers(self):
        app = self.launch()
        self.wait_first_tick(app)
        card = app.card()
        self.assert_card_everywhere(card)
        for how in ("replace", "crash", "replace"):
            with self.subTest(how=how):
                screenrig.restart_window_manager(self.desktop, how)
                self.assert_card_everywhere(card)
                self.assert_card_above_another_program(card, how)
        self.assertTrue(app.running())

    def test_card_on_every_desktop_and_settings_window_on_the_current_one(self):
        app = self.launch()
        self.wait_first_tick(app)
        card = app.card()
        self.assertGreaterEqual(screenrig.root_cardinal(self.desktop, "_NET_NUMBER_OF_DESKTOPS"), 3)
        for number in (1, 2, 0, 2):
            with self.subTest(desktop=number):
                screenrig.set_desktop(self.desktop, number)
                self.assertTrue(rig.wait_for(lambda: self.desktop.viewable(card.id), 5),
                                "the card is not shown on desktop %d" % number)
                self.assertEqual(app.card().id, card.id)
        screenrig.keep_screenshot(self.desktop, "card-on-desktop-2")

        # Restored on desktop 2, the settings window opens there; hidden, then restored on
        # desktop 1, it opens on desktop 1.
        for number in (2, 1):
            with self.subTest(restore_on=number):
                screenrig.set_desktop(self.desktop, number)
                self.assertTrue(app.restore_by_double_click(), "the settings window did not come back")
                settings = app.settings_window()
                self.assertTrue(rig.wait_for(lambda: screenrig.cardinal(
                    self.desktop, settings.id, "_NET_WM_DESKTOP") == number, 5),
                    "the settings window is on desktop %s" % screenrig.cardinal(
                        self.desktop, settings.id, "_NET_WM_DESKTOP"))
                self.assertTrue(self.desktop.viewable(settings.id))
                self.assertTrue(self.desktop.viewable(card.id))
                screenrig.keep_screenshot(self.desktop, "settings-restored-on-desktop-%d" % number)
                app.click_control("Скрыть", "push button")   # Hide, on the info page
                self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5))


if __name__ == "__main__":
    rig.main()
