"""The spaced order's grading buttons on the card: they show with the answer, a click
writes exactly one review to kreviews.tsv and moves the card on at once, and the card
never takes the focus."""

import os
import time
import unittest

import kemintarig as rig

WORDS = b"{\\rtf1 cat#dog\\par bird#fish\\par owl#mouse\\par}"
ENTRIES = {"cat#dog", "bird#fish", "owl#mouse"}
# The spaced order; the term a second, the answer ten: a card that moves on within a
# second of a click has done so because of it.
STORED = b"[TrBars]\nTrBars1=1\nTrBars2=10\n[Combos]\nComb3=3\n"
# The same with a learning step of five seconds: shorter than an answer shows.
STORED_STEPS = STORED + b"[Extra]\nLearnSteps=5s\nRelearnSteps=5s\n"
# Where the two buttons are, from the card's bottom-left corner (a 200 x 50 card):
# above the arrows.
KNEW = rig.KNEW_AT
FORGOT = rig.FORGOT_AT


@rig.need_rig
class SpacedGradingTest(rig.DesktopTestCase):

    def grade(self, app, card, button, other):
        """Waits for an answer, clicks `button`; returns the seconds until the buttons went."""
        self.assertTrue(rig.wait_for(lambda: self.answer_showing(card), 15, 0.2),
                        "the grading buttons did not show with the answer")
        before = len(self.reviews(app))
        clicked = time.monotonic()
        self.desktop.click(*self.card_point(card, button))
        self.assertTrue(rig.wait_for(lambda: len(self.reviews(app)) > before, 5), "no review was written")
        gone = rig.wait_for(lambda: not self.answer_showing(card), 5, 0.1)
        self.assertTrue(gone, "the card did not move on")
        self.assertEqual(self.desktop.active_window(), other, "the click took the focus")
        return time.monotonic() - clicked

    def test_a_click_writes_one_review_and_moves_the_card_on(self):
        app = self.launch({"kmnt.ini": STORED, "kwords.rtf": WORDS})
        self.wait_first_tick(app)
        other = self.other_window()
        card = app.card()

        waited = self.grade(app, card, KNEW, other)
        # An answer shows for ten seconds: gone sooner, the click moved the card on.
        self.assertLess(waited, 5)
        lines = self.reviews(app)
        self.assertEqual(len(lines), 1, lines)
        moment, grade, entry = lines[0].split("\t")
        self.assertRegex(moment, r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertEqual(grade, "3")
        self.assertIn(entry, ENTRIES)

        self.grade(app, card, FORGOT, other)
        lines = self.reviews(app)
        self.assertEqual(len(lines), 2, lines)
        _, grade, second = lines[1].split("\t")
        self.assertEqual(grade, "1")
        self.assertIn(second, ENTRIES)
        # The pick after a grade is another entry: two new ones are left.
        self.assertNotEqual(second, entry)
        # Not a drag: the card is where it was.
        moved = app.card()
        self.assertEqual((moved.x, moved.y), (card.x, card.y))
        self.assertTrue(app.running())

    def test_a_forgotten_entry_comes_back_after_its_step(self):
        app = self.launch({"kmnt.ini": STORED_STEPS, "kwords.rtf": WORDS})
        self.wait_first_tick(app)
        other = self.other_window()
        card = app.card()

        self.grade(app, card, FORGOT, other)
        forgotten = self.reviews(app)[0].split("\t")[2]
        forgot_at = time.monotonic()
        # The next card is another entry, left to time out (eleven seconds, past the
        # step); then the forgotten one is back, before the new one still waiting.
        self.assertTrue(rig.wait_for(lambda: self.answer_showing(card), 15, 0.2), "no second answer")
        self.assertTrue(rig.wait_for(lambda: not self.answer_showing(card), 15, 0.2), "the answer stayed")
        self.grade(app, card, KNEW, other)
        back_after = time.monotonic() - forgot_at
        lines = self.reviews(app)
        self.assertEqual(len(lines), 2, lines)
        self.assertEqual(lines[1].split("\t")[2], forgotten)
        self.assertGreater(back_after, 5)
        self.assertLess(back_after, 30)
        self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main()
