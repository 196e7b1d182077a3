"""The commands a second start gives the running copy (keminta --next, --back, --pause,
--knew, --forgot, --quit): each acts on the card as its button does while another program
keeps the focus, and the start ends at once; with no copy running they say so and end
with 1."""

import os
import subprocess
import time
import unittest

import kemintarig as rig

WORDS = b"{\\rtf1 cat#dog\\par bird#fish\\par owl#mouse\\par}"
ENTRIES = {"cat#dog", "bird#fish", "owl#mouse"}
# In order, a second for each half: a card left running changes every second.
ORDERED = b"[TrBars]\nTrBars1=1\nTrBars2=1\n"
# The spaced order; the term three seconds, the answer ten.
SPACED = b"[TrBars]\nTrBars1=3\nTrBars2=10\n[Combos]\nComb3=3\n"
NOT_RUNNING = {
    1: "Keminta is not running: there is nothing for the command to act on.",
    2: "Keminta не запущена: команде не на что действовать.",
}


@rig.need_rig
class CommandsTest(rig.DesktopTestCase):

    def command(self, app_folder, option):
        """Runs the program's copy in that folder with `option`; (exit code, standard error, seconds)."""
        started = time.monotonic()
        result = subprocess.run([os.path.join(app_folder, "keminta"), option], env=self.desktop.env,
                                cwd=self.desktop.root, capture_output=True, timeout=20)
        return result.returncode, result.stderr.decode(), time.monotonic() - started

    def send(self, app, option):
        code, stderr, seconds = self.command(app.folder, option)
        self.assertEqual((code, stderr), (0, ""), option)
        self.assertLess(seconds, 3, option + " did not end at once")
        app.settle()

    def card_image(self, app):
        card = app.card()
        self.assertTrue(card, "no card")
        shot = self.desktop.screenshot("card-%d" % time.monotonic_ns())
        return subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (card.width, card.height, card.x, card.y),
                               "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout

    def test_pause_next_and_back_step_the_card_and_quit_ends_it(self):
        app = self.launch({"kmnt.ini": ORDERED, "kwords.rtf": WORDS})
        self.wait_first_tick(app)
        other = self.other_window()

        # Outside the spaced order there is nothing to grade: Knew at every half for two seconds.
        for _ in range(4):
            self.send(app, "--knew")
            time.sleep(0.5)
        self.assertEqual(self.reviews(app), [])

        running = self.card_image(app)
        self.send(app, "--pause")
        paused = self.card_image(app)
        self.assertNotEqual(paused, running, "the pause button did not turn into Play")
        time.sleep(2.5)
        self.assertEqual(self.card_image(app), paused, "the paused card went on")

        # Paused, the card still steps, and stays where it was stepped to.
        self.send(app, "--next")
        first = self.card_image(app)
        self.assertNotEqual(first, paused)
        self.send(app, "--next")
        second = self.card_image(app)
        self.assertNotEqual(second, first)
        self.send(app, "--back")
        self.assertEqual(self.card_image(app), first, "Back did not show the entry before")

        self.send(app, "--pause")
        self.assertTrue(rig.wait_for(lambda: self.card_image(app) != first, 4, 0.3), "Play did not go on")
        self.assertEqual(self.desktop.active_window(), other, "a command took the focus")

        code, stderr, _ = self.command(app.folder, "--quit")
        self.assertEqual((code, stderr), (0, ""))
        self.assertEqual(app.wait(10), 0, app.output())

    def test_knew_and_forgot_grade_only_while_the_answer_shows(self):
        app = self.launch({"kmnt.ini": SPACED, "kwords.rtf": WORDS})
        self.wait_first_tick(app)
        other = self.other_window()

        self.assertTrue(rig.wait_for(lambda: self.answer_showing(app.card()), 15, 0.2), "no answer showed")
        self.send(app, "--knew")
        self.assertTrue(rig.wait_for(lambda: len(self.reviews(app)) == 1, 5), "no review was written")
        self.assertFalse(self.answer_showing(app.card()), "the card did not move on")
        _, grade, entry = self.reviews(app)[0].split("\t")
        self.assertEqual(grade, "3")
        self.assertIn(entry, ENTRIES)

        # The next entry's term shows for three seconds: no grade for it yet.
        self.send(app, "--forgot")
        time.sleep(0.5)
        self.assertEqual(len(self.reviews(app)), 1, "a grade was taken while no answer showed")

        self.assertTrue(rig.wait_for(lambda: self.answer_showing(app.card()), 15, 0.2), "no answer showed")
        self.send(app, "--forgot")
        self.assertTrue(rig.wait_for(lambda: len(self.reviews(app)) == 2, 5), "no review was written")
        _, grade, second = self.reviews(app)[1].split("\t")
        self.assertEqual(grade, "1")
        self.assertNotEqual(second, entry)
        self.assertEqual(self.desktop.active_window(), other, "a command took the focus")

    def test_without_a_running_copy_each_command_says_so_and_fails(self):
        for language, message in NOT_RUNNING.items():
            folder = self.desktop.new_app_folder({"kmnt.ini": b"[Forma]\nLng=%d\n" % language, "kwords.rtf": WORDS})
            for option in ("--knew", "--forgot", "--next", "--back", "--pause", "--quit"):
                code, stderr, seconds = self.command(folder, option)
                self.assertEqual((code, stderr.strip()), (1, message), option)
                self.assertLess(seconds, 3, option)
            self.assertFalse(rig.lock_is_held(), "a command started the program")

    def test_help_lists_the_commands(self):
        folder = self.desktop.new_app_folder({})
        result = subprocess.run([os.path.join(folder, "keminta"), "--help"], env=self.desktop.env,
                                capture_output=True, text=True, timeout=20)
        self.assertEqual(result.returncode, 0, result.stderr)
        for option in ("--show", "--knew", "--forgot", "--next", "--back", "--pause", "--quit", "--version"):
            self.assertIn("\n  " + option + " ", result.stdout)
        self.assertFalse(rig.lock_is_held(), "--help started the program")


if __name__ == "__main__":
    unittest.main()
