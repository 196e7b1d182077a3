"""The progress page on the real settings window, in both interface languages: every
tab caption reads whole (OCR of the tab row; without a tray, where the Exit button
stands at the row's end), and the page shows the share of "knew" among due reviews and the reviews a day
expected at the compared retentions. Screenshots of both are kept."""

import datetime
import shutil
import subprocess
import time

import kemintarig as rig
import screenrig

WORDS = b"{\\rtf1\\ansi a#1\\par b#2\\par c#3\\par}"
LANGUAGES = {
    "english": (1, "Progress", ["Settings", "Editor of words", "More", "About", "Progress"],
                ["Knew when due", "Expected reviews"]),
    "russian": (0, "Прогресс", ["Настройки", "Редактор слов", "Ещё", "Инфо", "Прогресс"],
                ["Знал в срок", "Ожидается повторений"]),
}


def log():
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)

    def line(days_ago, grade, entry):
        moment = now - datetime.timedelta(days=days_ago)
        return "%s\t%d\t%s\n" % (moment.strftime("%Y-%m-%dT%H:%M:%SZ"), grade, entry)
    return (line(20, 3, "a#1") + line(18, 3, "a#1") + line(5, 1, "b#2") + line(4, 3, "b#2")
            + line(3, 3, "c#3")).encode()


def have_ocr():
    if shutil.which("tesseract") is None:
        return False
    listed = subprocess.run(["tesseract", "--list-langs"], capture_output=True, text=True)
    return {"rus", "eng"} <= set(listed.stdout.split())


@rig.need_rig
@rig.run_only_if(have_ocr(), "tesseract-ocr with its Russian and English data is not installed")
class ProgressPageTest(rig.DesktopTestCase):
    accessible = True   # clicks the settings window's tabs by their names
    tray = False

    def read(self, shot, window, height, name, language):
        path = self.desktop.path(name + ".png")
        self.desktop.tool(["convert", shot, "-crop", "%dx%d+%d+%d" % (window.width, height, window.x, window.y),
                           "+repage", "-colorspace", "Gray", "-filter", "Lanczos", "-resize", "300%", path])
        result = subprocess.run(["tesseract", path, "stdout", "-l", language, "--psm", "6"],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return " ".join(result.stdout.split())

    def page_shows(self, window, name, ocr, figures):
        shot = self.desktop.screenshot("progress-%s-%d" % (name, time.monotonic_ns()))
        page = self.read(shot, window, window.height, name + "-page", ocr)
        return all(figure in page for figure in figures)

    def test_tabs_whole_and_figures_shown_in_both_languages(self):
        for name, (lng, tab, captions, figures) in LANGUAGES.items():
            with self.subTest(language=name):
                settings = b"[Forma]\nLng=%d\n[Combos]\nComb3=3\n" % lng
                app = self.launch({"kmnt.ini": settings, "kwords.rtf": WORDS, "kreviews.tsv": log()})
                try:
                    self.wait_first_tick(app)
                    self.assertTrue(screenrig.restore_without_tray(self.desktop, app),
                                    "the settings window did not come back")
                    app.click_control(tab, "page tab")
                    window = app.settings_window()
                    ocr = "rus+eng" if name == "russian" else "eng"
                    # The figures are counted off the window thread: on the page soon after.
                    shown = rig.wait_for(lambda: self.page_shows(window, name, ocr, figures), 15, 0.5)
                    kept = screenrig.keep_screenshot(self.desktop, "progress-page-" + name)
                    self.assertTrue(shown, "the page's figures did not show: " + self.read(
                        kept, window, window.height, name + "-last", ocr))
                    tabs = self.read(kept, window, 30, name + "-tabs", ocr)
                    for caption in captions:
                        self.assertIn(caption, tabs)
                finally:
                    app.kill()


if __name__ == "__main__":
    rig.main()
