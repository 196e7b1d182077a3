"""The screen saver lock: the X screen saver suspended and the desktop's service asked
to inhibit, both released when the box is unchecked, at Exit, and when the program is
killed."""


import kemintarig as rig

LOCKED = "[Forma]\nCheck1=1\n"
LOCK_SCREEN_SAVER = "Lock screen saver"   # its accessible name in English, the language here


@rig.need_rig
class ScreenSaverTest(rig.DesktopTestCase):
    accessible = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # A one-second screen saver shows at once whether it is suspended.
        cls.desktop.tool(["xset", "s", "1", "1"])
        cls.service = rig.FakeScreenSaver(cls.desktop).start()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        super().tearDownClass()

    def x_suspended(self):
        """True when the X screen saver stays off past its timeout."""
        self.desktop.tool(["xset", "s", "reset"])
        if rig.wait_for(lambda: self.desktop.xlib.screen_saver_state() == 1, 2.0):
            return False
        return True

    def held_by_keminta(self):
        return [event for event in self.service.held().values()
                if event["application"] == "Keminta" and event["reason"] == "Showing word cards"]

    def test_stored_lock_holds_from_start_until_unchecked(self):
        app = self.launch({"kmnt.ini": LOCKED})
        self.assertTrue(rig.wait_for(self.held_by_keminta, 2), self.service.events())
        self.assertEqual(app.read("kmnt.ini"), LOCKED.encode(), "locked only by the first tick, not at start")
        self.assertEqual(len(self.service.held()), 1)
        self.assertTrue(self.x_suspended(), "the X screen saver is not suspended")

        self.wait_first_tick(app)
        self.assertTrue(app.restore_by_double_click())
        app.click_control("Settings", "page tab")
        app.click_control(LOCK_SCREEN_SAVER, "check box")
        self.assertTrue(rig.wait_for(lambda: not self.service.held(), 3), self.service.events())
        self.assertEqual(self.service.events()[-1]["call"], "UnInhibit")
        self.assertFalse(self.x_suspended(), "unchecking left the X screen saver suspended")
        self.assertTrue(app.running())

        # Checked again: locked again, once.
        app.click_control(LOCK_SCREEN_SAVER, "check box")
        self.assertTrue(rig.wait_for(lambda: len(self.held_by_keminta()) == 1, 3), self.service.events())
        self.assertTrue(self.x_suspended())

    def test_exit_releases_the_lock(self):
        app = self.launch({"kmnt.ini": LOCKED})
        self.assertTrue(rig.wait_for(self.held_by_keminta, 2))
        self.wait_first_tick(app)
        app.exit_through_tray_menu()
        self.assertEqual(app.wait(5), 0, app.output())
        self.assertTrue(rig.wait_for(lambda: not self.service.held(), 3), self.service.events())
        self.assertFalse(self.x_suspended())

    def test_killed_program_leaves_the_screen_saver_on(self):
        app = self.launch({"kmnt.ini": LOCKED})
        self.assertTrue(rig.wait_for(self.held_by_keminta, 2))
        self.assertTrue(self.x_suspended())
        app.kill()
        self.assertTrue(rig.wait_for(lambda: not self.service.held(), 3), self.service.events())
        self.assertFalse(self.x_suspended())

    def test_unchecked_box_leaves_the_screen_saver_alone(self):
        app = self.launch()
        self.wait_first_tick(app)
        app.settle()
        self.assertEqual(self.service.held(), {})
        self.assertFalse(self.x_suspended())


if __name__ == "__main__":
    rig.main()
