"""What the real program costs while it runs: no work at all between ticks, memory in
proportion to a long word list, measured against a bare editor holding the same text, and
the settings window's image given back while the window is hidden."""

import os
import subprocess
import time

import kemintarig as rig

BARE_EDITOR = os.environ.get("KEMINTA_BARE_EDITOR", "")
LARGE_COUNT = 200000
QUIET_SECONDS = 5
# What hiding the settings window gives back at the least: most of its image, four bytes
# a pixel, which Qt would keep while the window is hidden (the heap it frees comes on
# top: some 700 KiB in all on the rig).
IMAGE_SHARE_RELEASED = 0.75


def rtf_escape(text):
    """ASCII as it is, everything else as a Unicode escape, the way RTF writers store it."""
    out = []
    for ch in text:
        code = ord(ch)
        if ch in "\\{}":
            out.append("\\" + ch)
        elif code < 128:
            out.append(ch)
        else:
            out.append("\\u%d?" % (code - 65536 if code > 32767 else code))
    return "".join(out)


def large_list():
    """The entries as text lines, and the same as an RTF document."""
    lines = ["term%d word#перевод %d слово" % (i, i) for i in range(LARGE_COUNT)]
    translation, word = rtf_escape("перевод"), rtf_escape("слово")
    body = "".join("term%d word#%s %d %s\\par\r\n" % (i, translation, i, word) for i in range(LARGE_COUNT))
    rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n\\f0\\fs20 " + body + "}\r\n"
    return lines, rtf.encode("ascii")


@rig.need_rig
class ResourcesTest(rig.DesktopTestCase):

    def quiet_spell(self, app, what):
        """Once the program has settled: processor time in milliseconds and wake-ups of the
        main thread over QUIET_SECONDS, printed and returned."""
        self.assertTrue(rig.wait_idle(app.pid), "the program did not settle")
        cpu, wakeups = rig.cpu_ticks(app.pid), rig.main_thread_wakeups(app.pid)
        time.sleep(QUIET_SECONDS)   # the time measured
        used = (rig.cpu_ticks(app.pid) - cpu) * 1000 // rig.CLOCK_TICKS
        wakeups = rig.main_thread_wakeups(app.pid) - wakeups
        print("\n%s: %d ms of processor time and %d wake-ups in %d s" % (what, used, wakeups, QUIET_SECONDS))
        return used, wakeups

    def test_paused_card_does_nothing(self):
        app = self.launch({"kwords.rtf": b"{\\rtf1 cat#dog\\par bird#fish\\par}"})
        self.wait_first_tick(app)
        app.click_card_button("pause")
        used, wakeups = self.quiet_spell(app, "paused")
        self.assertLessEqual(used, 20)
        # Nothing at all should wake it; a stray event or two from the desktop may.
        self.assertLessEqual(wakeups, 2, "something wakes the paused program")

        # The same after typing in the word editor and hiding it from there: the hidden
        # editor's text cursor must not blink on.
        self.assertTrue(app.restore_by_double_click())
        app.click_in_settings(*rig.EDITOR_TAB)
        app.settle()
        app.click_on_page(100, 100)
        self.desktop.key("End", "z", "z", "z")
        app.click_on_page(306, 274)   # "Скрыть" on the editor's page
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5))
        self.assertTrue(rig.wait_for(lambda: b"zzz" in app.read("kwords.rtf"), 3),
                        "the typing did not reach the editor")
        used, wakeups = self.quiet_spell(app, "paused after editing")
        self.assertLessEqual(used, 20)
        self.assertLessEqual(wakeups, 2, "something wakes the program after the editor had the focus")
        self.assertTrue(app.running())

    def test_card_between_long_ticks_does_nothing(self):
        # Ten seconds a phase: at most one tick falls into the spell.
        app = self.launch({"kmnt.ini": "[TrBars]\nTrBars1=10\nTrBars2=10\n",
                           "kwords.rtf": b"{\\rtf1 cat#dog\\par bird#fish\\par}"})
        self.wait_first_tick(app)
        used, wakeups = self.quiet_spell(app, "ten-second phases")
        self.assertLessEqual(used, 40)
        # One tick and the repainting of the card that follows it.
        self.assertLessEqual(wakeups, 12, "something besides the card's timer wakes the program")

    def window_image(self, app, name):
        """The settings window's client area as it is on the screen now."""
        window = app.settings_window()
        shot = self.desktop.screenshot(name + "-screen")
        path = self.desktop.path(name + ".png")
        self.desktop.tool(["convert", shot, "-crop", "%dx%d+%d+%d" % (window.width, window.height, window.x,
                                                                      window.y), "+repage", path])
        return path

    def first_showing(self):
        """A program whose settings window, as first shown (the info page), was captured with
        the resident memory before the first tick hid it: (program, image, (KiB in all, KiB of
        it shared with the X server)). The tick
        comes a second after the start; a start too slow to be caught before it is tried
        again."""
        for attempt in range(3):
            app = self.launch()
            if rig.wait_for(app.settings_visible, 5) and rig.wait_idle(app.pid, 1, 0.15):
                memory = (rig.rss_kb(app.pid), rig.rss_kb(app.pid, "RssShmem"))
                image = self.window_image(app, "first-showing-%d" % attempt)
                if app.settings_visible() and not os.path.exists(app.file("kmnt.ini")):
                    return app, image, memory
            app.kill()
        self.fail("the settings window was never caught before the first tick")

    def test_hidden_settings_window_gives_its_memory_back_and_comes_back_as_it_was(self):
        app, shown, (shown_kb, shown_shared_kb) = self.first_showing()
        window = app.settings_window()
        image_kb = window.width * window.height * 4 // 1024
        self.wait_first_tick(app)
        app.settle()
        hidden_kb, hidden_shared_kb = rig.rss_kb(app.pid), rig.rss_kb(app.pid, "RssShmem")
        print("\nresident memory: %d KiB with the settings window shown, %d KiB once hidden; "
              "shared with the X server %d and %d KiB (the window's image: %d KiB)"
              % (shown_kb, hidden_kb, shown_shared_kb, hidden_shared_kb, image_kb))
        # The image is memory shared with the X server.
        released = int(IMAGE_SHARE_RELEASED * image_kb)
        self.assertLessEqual(hidden_shared_kb, shown_shared_kb - released)
        self.assertLessEqual(hidden_kb, shown_kb - released)

        # Brought back it draws itself whole again, every text in its own face (the info
        # page's title among them), pixel for pixel as first shown: twice, since every
        # Hide gives the memory back.
        for restore in range(2):
            self.assertTrue(app.restore_by_double_click(), "the settings window did not come back")
            self.assertTrue(rig.wait_for(lambda: self.desktop.active_window() == app.settings_window().id, 3))
            app.settle()
            again = self.window_image(app, "restored-%d" % restore)
            result = subprocess.run(["compare", "-metric", "AE", shown, again, "null:"], env=self.desktop.env,
                                    capture_output=True)
            self.assertEqual(result.stderr.decode().split()[0], "0",
                             "restored %d times, the window differs from its first showing" % (restore + 1))
            # Minimised, which is Hide: a click on "Скрыть" would take the focus from the link
            # that has it (and draws its frame).
            self.desktop.tool(["xdotool", "windowminimize", str(app.settings_window().id)])
            self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5))
        self.assertTrue(app.running())

    def test_memory_of_a_long_list_is_that_of_a_bare_editor(self):
        if not BARE_EDITOR or not os.path.exists(BARE_EDITOR):
            raise RuntimeError("KEMINTA_BARE_EDITOR must name the built bare_editor program")
        lines, rtf = large_list()
        text_file = self.desktop.path("large-list.txt")
        with open(text_file, "w", encoding="utf-8") as out:
            out.write("\n".join(lines))

        app = self.launch({"kwords.rtf": rtf})
        self.wait_first_tick(app)
        self.assertTrue(rig.wait_idle(app.pid), "the program did not settle after the load")
        program_kb = rig.rss_kb(app.pid)

        bare = subprocess.Popen([BARE_EDITOR, text_file], env=self.desktop.env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        try:
            self.assertEqual(bare.stdout.readline().strip(), b"ready")
            self.assertTrue(rig.wait_idle(bare.pid), "the bare editor did not settle")
            bare_kb = rig.rss_kb(bare.pid)
        finally:
            bare.kill()
            bare.wait()
            bare.stdout.close()

        print("\nresident memory with %d entries: the program %d MiB, a bare editor %d MiB (%.2fx)"
              % (LARGE_COUNT, program_kb // 1024, bare_kb // 1024, program_kb / bare_kb))
        self.assertLessEqual(program_kb, 1.2 * bare_kb)
        self.assertTrue(app.running())
        self.assertEqual(app.read("kwords.rtf"), rtf, "the load wrote the word list")


if __name__ == "__main__":
    rig.main()
