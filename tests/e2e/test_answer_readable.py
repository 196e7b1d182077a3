"""The answer on the card is never under the grading buttons: on the default card, at
normal and at double density, a screenshot read by OCR gives both halves whole while
the check and the cross show beside them. Screenshots of both are kept."""

import shutil
import subprocess
import time
import unittest

import kemintarig as rig
import screenrig


def rtf_text(text):
    return "".join(c if ord(c) < 128 else "\\u%d?" % ord(c) for c in text).encode("ascii")


TERM = "яблоко"
ANSWER = "хлеб"
WORDS = b"{\\rtf1\\ansi " + rtf_text(TERM + "#" + ANSWER) + b"\\par}"
# The spaced order; the term a second, the answer ten. Lower case both halves: the
# OCR reads them as typed.
STORED = b"[TrBars]\nTrBars1=1\nTrBars2=10\n[Combos]\nComb1=0\nComb2=0\nComb3=3\n"
# From the card's bottom-left corner of a 200 x 50 card: the check, and a bare spot of
# the bottom row with the card's own colour.
KNEW = rig.KNEW_AT
BARE = rig.BARE_AT
DENSITIES = {"normal": ({}, 1), "double": ({"QT_SCALE_FACTOR": "2"}, 2)}


def have_ocr():
    if shutil.which("tesseract") is None:
        return False
    listed = subprocess.run(["tesseract", "--list-langs"], capture_output=True, text=True)
    return "rus" in listed.stdout.split()


@rig.need_rig
@rig.run_only_if(have_ocr(), "tesseract-ocr with its Russian data is not installed")
class AnswerReadableTest(rig.DesktopTestCase):
    tray = False
    screen = "1280x800x24"

    def point(self, card, offset, scale):
        return card.x + offset[0] * scale, card.y + card.height + offset[1] * scale

    def read_card(self, shot, card, name):
        """The card's text as OCR reads it, from the card cut out and enlarged."""
        path = self.desktop.path(name + "-card.png")
        self.desktop.tool(["convert", shot, "-crop", "%dx%d+%d+%d" % (card.width, card.height, card.x, card.y),
                           "+repage", "-colorspace", "Gray", "-filter", "Lanczos", "-resize", "400%", path])
        result = subprocess.run(["tesseract", path, "stdout", "-l", "rus", "--psm", "6"],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def answer(self, card, name):
        """A screenshot and the words OCR reads on the card in it."""
        shot = self.desktop.screenshot("answer-%s-%d" % (name, time.monotonic_ns()))
        return shot, self.read_card(shot, card, name).lower().split()

    def test_both_halves_read_whole_beside_the_grades(self):
        for name, (env, scale) in DENSITIES.items():
            with self.subTest(density=name):
                saved = dict(self.desktop.env)
                self.desktop.env.update(env)
                try:
                    app = self.launch({"kmnt.ini": STORED, "kwords.rtf": WORDS})
                finally:
                    self.desktop.env.clear()
                    self.desktop.env.update(saved)
                try:
                    self.wait_first_tick(app)
                    card = app.card()
                    self.assertEqual((card.width, card.height), (200 * scale, 50 * scale))
                    # The term shows alone for a second, then the answer for ten: within
                    # them both halves read whole.
                    last = []

                    def both_read():
                        shot, words = self.answer(card, name)
                        last[:] = words
                        return TERM in words and ANSWER in words and shot
                    shot = rig.wait_for(both_read, 15, 0.3)
                    screenrig.keep_screenshot(self.desktop, "answer-beside-grades-" + name)
                    self.assertTrue(shot, "the answer did not read whole: %s" % last)
                    # ... with the grading buttons beside it.
                    knew = self.desktop.pixel(shot, *self.point(card, KNEW, scale))
                    bare = self.desktop.pixel(shot, *self.point(card, BARE, scale))
                    self.assertNotEqual(knew, bare, "no grading buttons with the answer")
                finally:
                    app.kill()


if __name__ == "__main__":
    rig.main()
