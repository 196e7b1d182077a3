"""The settings file at start-up and at the first tick, the autostart entry driven by the
stored check box, and a settings file that cannot be written at the first tick (shown
once; the list loads, the card cycles, the window is hidden)."""

import os
import signal
import unittest

import kemintarig as rig
import lifecyclerig

WORDS_RTF = b"{\\rtf1\\ansi cat#\\u1082?\\u1086?\\u1096?\\u1082?\\u1072?\\par dog#dog\\par}"

FONT_DEFAULTS = [("FontCol", "-16777208"), ("size", "12"), ("CharSet", "1"), ("Style", "0")]
EXTRA_DEFAULTS = [("AwayMinutes", "5"), ("PauseLocked", "1"), ("PauseFullScreen", "1"), ("NewPerDay", "20"),
                  ("Retention", "90"), ("Speak", "0"), ("SpeakTerm", "1"), ("SpeakTranslation", "1"),
                  ("TermVoice", ""), ("TranslationVoice", ""), ("SpeechRate", "0"),
                  ("LearnSteps", "1m 10m"), ("RelearnSteps", "10m"), ("DayStarts", "4"), ("ReviewsPerDay", "200"),
                  ("SpacedPosition", "0")]

# Stored file, the card's place, size and colour (RGB) before the first tick, and the
# file the first tick's Hide leaves (existing keys rewritten in place, new ones appended).
CASES = [
    {
        "name": "language only",
        "stored": "[Forma]\nLng=2\n",
        "card": (0, 0, 200, 50),
        "color": (0xC0, 0xDC, 0xC0),
        "written": [
            ("Forma", [("Lng", "2"), ("top", "0"), ("left", "0"), ("X", "0"), ("Y", "0"), ("Check", "0"),
                       ("Check1", "0")]),
            ("TrBars", [("TrBars1", "5"), ("TrBars2", "5"), ("TrBars3", "200"), ("TrBars4", "50")]),
            ("Combos", [("Comb1", "1"), ("Comb2", "0"), ("Comb3", "0"), ("Comb4", "0")]),
            ("Fon", [("FonCol", "12639424"), ("BordCol", "32768")]),
            ("Font1", FONT_DEFAULTS),
            ("Font2", FONT_DEFAULTS),
            ("var", [("TekStr", "0")]),
            ("Extra", EXTRA_DEFAULTS),
        ],
    },
    {
        "name": "clamped, out of the list, hexadecimal and placed",
        "stored": ("[TrBars]\nTrBars1=0\nTrBars3=5000\n[Combos]\nComb3=7\n[var]\nTekStr=8\n"
                   "[Fon]\nFonCol=0x00FF00\n[Forma]\nLng=2\nleft=300\ntop=400\n"),
        "card": (300, 400, 900, 50),
        "color": (0x00, 0xFF, 0x00),
        "written": [
            ("TrBars", [("TrBars1", "1"), ("TrBars3", "900"), ("TrBars2", "5"), ("TrBars4", "50")]),
            ("Combos", [("Comb3", "-1"), ("Comb1", "1"), ("Comb2", "0"), ("Comb4", "0")]),
            ("var", [("TekStr", "7")]),
            ("Fon", [("FonCol", "65280"), ("BordCol", "32768")]),
            ("Forma", [("Lng", "2"), ("left", "300"), ("top", "400"), ("X", "0"), ("Y", "0"), ("Check", "0"),
                       ("Check1", "0")]),
            ("Font1", FONT_DEFAULTS),
            ("Font2", FONT_DEFAULTS),
            ("Extra", EXTRA_DEFAULTS),
        ],
    },
]


@rig.need_rig
class SettingsFileTest(rig.DesktopTestCase):
    accessible = True

    def test_stored_values_come_back_and_are_written_back(self):
        for case in CASES:
            with self.subTest(case["name"]):
                app = self.launch({"kmnt.ini": case["stored"]})
                card = app.card()
                self.assertEqual((card.x, card.y, card.width, card.height), case["card"])
                shot = self.desktop.screenshot("stored-%d" % self.desktop.app_count)
                # Just inside the one-pixel border the card's own colour shows.
                self.assertEqual(self.desktop.pixel(shot, card.x + 3, card.y + 3), case["color"])

                self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5))
                self.assertTrue(rig.wait_for(lambda: rig.read_ini(app.file("kmnt.ini")) == case["written"], 3),
                                rig.read_ini(app.file("kmnt.ini")))
                app.kill()

    def test_stored_autostart_writes_the_entry_and_unchecking_removes_it(self):
        entry = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "autostart", "Keminta.desktop")
        self.addCleanup(lambda: os.path.exists(entry) and os.remove(entry))
        app = self.launch({"kmnt.ini": "[Forma]\nCheck=1\n"})
        self.assertTrue(os.path.exists(entry), "the stored check box did not write the entry")
        with open(entry) as text:
            lines = text.read().splitlines()
        self.assertEqual(lines[0], "[Desktop Entry]")
        self.assertIn("Exec=" + os.path.join(app.folder, "keminta"), lines)
        self.assertIn("Name=Keminta", lines)

        self.wait_first_tick(app)
        self.assertEqual(rig.ini_values(app.file("kmnt.ini"))[("forma", "check")], "1")
        self.assertTrue(app.restore_by_double_click())
        app.click_control("Settings", "page tab")
        app.click_control("Run at startup", "check box")
        self.assertTrue(rig.wait_for(lambda: not os.path.exists(entry), 3), "unchecking left the entry")

        self.desktop.tool(["xdotool", "windowminimize", str(app.settings_window().id)])
        self.assertTrue(rig.wait_for(
            lambda: rig.ini_values(app.file("kmnt.ini")).get(("forma", "check")) == "0", 5))
        self.assertFalse(os.path.exists(entry))

    def test_settings_file_that_cannot_be_written_at_the_first_tick_stops_nothing_else(self):
        folder = self.desktop.new_app_folder({"kwords.rtf": WORDS_RTF})
        os.mkdir(os.path.join(folder, "kmnt.ini"))   # a folder in its place: no save can replace it
        app = self.launch(folder=folder)

        box = rig.wait_for(app.error_box, 5)
        self.assertTrue(box, "no error box titled with the application's title:\n" + app.output())
        self.assertTrue(app.running())
        self.assertFalse(app.settings_visible(), "the first tick's Hide did not hide the window")
        self.assertTrue(lifecyclerig.dismiss_box(app, box), "the box did not close")

        # Shown once: the card goes on by itself, and ">>" steps without an error.
        self.assertTrue(lifecyclerig.card_changes(app), "the card stopped")
        self.assertIsNone(app.error_box(), "the error came again")
        card = app.card()
        self.desktop.click(card.x + card.width - 12, card.y + 40)
        app.settle()
        self.assertIsNone(app.error_box(), "the card's button brought the error back")

        # The editor holds the list: an edit saves it with the stored words.
        self.assertTrue(app.restore_by_double_click())
        lifecyclerig.type_into_editor(app, "typed#")
        app.settle()
        app.process.send_signal(signal.SIGTERM)
        self.assertEqual(app.wait(10), 0, app.output())
        words = app.read("kwords.rtf")
        self.assertIn(b"typed#", words)
        self.assertIn(b"cat#", words)
        self.assertIn(b"dog#dog", words)
        # The reason in the interface language (Russian at first).
        self.assertIn("Unable to write to " + app.file("kmnt.ini") + ".\nЭто каталог", app.take_stderr())

if __name__ == "__main__":
    rig.main()
