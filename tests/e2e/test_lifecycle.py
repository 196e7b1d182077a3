"""Start-up and shut-down of the real program: the first start, one copy per user, a
killed copy, and what a second start does without a tray."""

import os
import time

import kemintarig as rig

FIRST_START_INI = [
    ("TrBars", [("TrBars1", "1"), ("TrBars2", "1"), ("TrBars3", "200"), ("TrBars4", "50")]),
    ("Combos", [("Comb1", "1"), ("Comb2", "0"), ("Comb3", "0"), ("Comb4", "0")]),
    ("Fon", [("FonCol", "12639424"), ("BordCol", "32768")]),
    ("Font1", [("FontCol", "-16777208"), ("size", "14"), ("CharSet", "1"), ("Style", "0")]),
    ("Font2", [("FontCol", "-16777208"), ("size", "14"), ("CharSet", "1"), ("Style", "0")]),
    ("Forma", [("top", "0"), ("left", "0"), ("X", "0"), ("Y", "0"), ("Check", "0"), ("Check1", "0"),
               ("Lng", "2")]),
    ("var", [("TekStr", "0")]),
    ("Extra", [("AwayMinutes", "5"), ("PauseLocked", "1"), ("PauseFullScreen", "1"), ("NewPerDay", "20"),
               ("Retention", "90"), ("Speak", "0"), ("SpeakTerm", "1"), ("SpeakTranslation", "1"), ("TermVoice", ""),
               ("TranslationVoice", ""), ("SpeechRate", "0"), ("LearnSteps", "1m 10m"), ("RelearnSteps", "10m"),
               ("DayStarts", "4"), ("ReviewsPerDay", "200"), ("SpacedPosition", "0")]),
]


@rig.need_rig
class LifecycleTest(rig.DesktopTestCase):

    def test_first_start_in_an_empty_folder(self):
        app = self.launch()
        desktop = self.desktop
        card = app.card()
        self.assertEqual((card.x, card.y, card.width, card.height), (0, 0, 200, 50))
        self.assertTrue(rig.wait_for(app.settings_visible, 3), "the settings window was not shown")
        settings = app.settings_window()
        self.assertEqual((settings.width, settings.height), (349, 319))
        self.assertTrue({"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}
                        <= desktop.net_wm_state(settings.id))
        # The info page is on top: its rounded panel is the grey of the workspace.
        shot = desktop.screenshot("first-start")
        red, green, blue = desktop.pixel(shot, settings.x + rig.PAGE_ORIGIN[0] + 20,
                                         settings.y + rig.PAGE_ORIGIN[1] + 80)
        self.assertTrue(red == green == blue and 100 <= red <= 200, (red, green, blue))
        self.assertFalse(os.path.exists(app.file("kmnt.ini")), "written before the first tick")

        self.wait_first_tick(app)
        self.assertEqual(rig.read_ini(app.file("kmnt.ini")), FIRST_START_INI)
        self.assertFalse(os.path.exists(app.file("kwords.rtf")), "the word list is written only at the next Hide")
        self.assertTrue(app.tray_icon(), "no tray icon")

        card = app.card()
        self.assertEqual((card.x, card.y, card.width, card.height), (0, 0, 200, 50))
        self.assertTrue({"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}
                        <= desktop.net_wm_state(card.id), desktop.net_wm_state(card.id))
        self.assertTrue(app.running())

    def test_second_copy_ends_at_once_and_brings_the_first_forward(self):
        first = self.launch()
        self.wait_first_tick(first)
        settings_before = first.read("kmnt.ini")
        windows_before = sorted(w.id for w in first.windows())

        second = rig.Keminta(self.desktop, first.folder).start()
        self.apps.append(second)
        started = time.monotonic()
        self.assertEqual(second.wait(5), 0, second.output())
        self.assertLess(time.monotonic() - started, 3.0)
        self.assertEqual(second.output(), "")

        # Starting again is how users look for the window: it comes back, tray or not.
        self.assertTrue(rig.wait_for(first.settings_visible, 5), "the second start left the window hidden")
        self.assertTrue(first.running())
        self.assertEqual(sorted(w.id for w in first.windows()), windows_before)
        self.assertEqual(first.read("kmnt.ini"), settings_before)

    def test_killed_copy_does_not_block_the_next_start(self):
        first = self.launch()
        first.kill()
        again = self.launch(folder=first.folder)
        self.wait_first_tick(again)
        self.assertTrue(again.running())

    def test_second_start_without_a_tray_brings_the_hidden_window_back(self):
        self.desktop.stop_tray()
        try:
            first = self.launch()
            self.wait_first_tick(first)
            second = rig.Keminta(self.desktop, first.folder).start()
            self.apps.append(second)
            self.assertEqual(second.wait(5), 0, second.output())
            self.assertTrue(rig.wait_for(first.settings_visible, 5),
                            "without a tray the hidden settings window could never come back")
            self.assertTrue(first.running())
        finally:
            for app in self.apps:
                app.kill()
            self.desktop.start_tray()


if __name__ == "__main__":
    rig.main()
