"""Hostile files beside the real program: a word list or a settings file that is junk,
malformed, deeply nested, huge or full of characters that cannot be. The program stays
up, its memory stays in proportion to the file, and it writes nothing the user did not
ask for; a settings file keeps what the program does not know."""

import hashlib
import os
import random
import time

import kemintarig as rig

MB = 1024 * 1024


def rtf(body):
    return b"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 " + body + b"}"


def fifty_megabytes():
    """A document that is almost all one embedded picture, between two entries."""
    picture = b"89504e470d0a1a0a" * (50 * MB // 16)
    return rtf(b"cat#dog\\par{\\pict\\pngblip\\picw100\\pich100 " + picture + b"}\\par bird#fish\\par")


LONG_LINE_LIST = b"first#one\n" + b"x" * 70000 + b"#long\n" + b"third#three\n"

# name, the files the folder starts with (name -> bytes, or a function making them), and
# what else to check: "kept" = bytes the settings file must still hold after the first
# tick's save; "range_error" = the card reports a line too long to read once and goes on;
# "not_a_list" = the file is refused as no word list, with an error box.
CASES = [
    ("random bytes", {"kwords.rtf": random.Random(7).randbytes(1 << 16)}, {"not_a_list": True}),
    ("RTF header, then random bytes",
     {"kwords.rtf": b"{\\rtf1 " + random.Random(8).randbytes(1 << 16)}, {}),
    ("unclosed groups",
     {"kwords.rtf": b"{\\rtf1{\\fonttbl{\\f0 Arial;}{\\*\\generator x cat#dog\\par{\\b bold#{{{\\i"}, {}),
    ("10,000 nested groups",
     {"kwords.rtf": b"{\\rtf1 " + b"{" * 10000 + b"deep#down\\par" + b"}" * 10000 + b"}"}, {}),
    ("10,000 groups never closed", {"kwords.rtf": b"{\\rtf1 " + b"{\\b " * 10000 + b"deep#down\\par"}, {}),
    ("huge \\bin lengths",
     {"kwords.rtf": rtf(b"a#b\\par\\bin99999999999999999999 xyz\\par\\bin2147483647 c#d\\par\\bin-5 e#f\\par")},
     {}),
    ("\\u out of range",
     {"kwords.rtf": rtf(b"a\\u99999999999?b#\\u-99999999999?\\u65536?\\u2147483648?\\u-32769?\\u1?\\par")}, {}),
    ("lone surrogates in RTF", {"kwords.rtf": rtf(b"hi\\u-10240?#lo\\u-9216?\\par\\u-9216?\\u-10240?\\par")}, {}),
    ("NUL bytes in RTF", {"kwords.rtf": rtf(b"a\x00b#c\x00d\\par\x00\\par")}, {}),
    ("NUL bytes in plain text", {"kwords.rtf": b"a\x00b#c\x00d\n\x00\x00\n"}, {"not_a_list": True}),
    ("invalid UTF-8", {"kwords.rtf": b"caf\xc3#\xff\xfe\xfd\n\xed\xa0\x80#\xc0\xaf\n\xf4\x90\x80\x80#x\n"}, {}),
    ("lone surrogates in UTF-16",
     {"kwords.rtf": b"\xff\xfe" + "a#b\n".encode("utf-16-le") + b"\x00\xd8#\x00\n\x00\x00\xdc\x00#\x00x\x00\n\x00"}, {}),
    ("50 MB", {"kwords.rtf": fifty_megabytes}, {}),
    ("a line of 70,000 characters",
     {"kwords.rtf": LONG_LINE_LIST, "kmnt.ini": b"[TrBars]\nTrBars1=1\nTrBars2=1\n[var]\nTekStr=2\n"},
     {"range_error": True}),
    ("settings: 100,000 keys",
     {"kmnt.ini": b"[Junk]\n" + b"".join(b"key%d=%d\n" % (i, i) for i in range(100000)) + b"[Forma]\nLng=2\n"},
     {"kept": [b"[Junk]\n" + b"".join(b"key%d=%d\n" % (i, i) for i in range(100000))]}),
    ("settings: binary junk", {"kmnt.ini": random.Random(9).randbytes(1 << 16)},
     {"kept": [random.Random(9).randbytes(1 << 16)]}),
    ("settings: a line of 1 MB",
     {"kmnt.ini": b"[Forma]\nLng=2\n" + b"y" * MB + b"\n[TrBars]\nTrBars1=3\n"},
     {"kept": [b"\n" + b"y" * MB + b"\n", b"[TrBars]\nTrBars1=3\n"]}),
]


def digest(data):
    return hashlib.sha1(data).hexdigest()


@rig.need_rig
class BadInputTest(rig.DesktopTestCase):

    def close_error_box(self, app):
        box = rig.wait_for(app.error_box, 5)
        self.assertTrue(box, "no error box:\n" + app.output())
        self.desktop.tool(["xdotool", "windowactivate", "--sync", str(box.id)], check=False)
        self.desktop.key("Return")
        self.assertTrue(rig.wait_for(lambda: not app.error_box(), 3), "the error box did not close")

    def test_hostile_files(self):
        for name, files, check in CASES:
            with self.subTest(name):
                files = {key: value() if callable(value) else value for key, value in files.items()}
                words_before = digest(files["kwords.rtf"]) if "kwords.rtf" in files else None
                size = max(len(value) for value in files.values())

                started = time.monotonic()
                app = self.launch(folder=self.desktop.new_app_folder(files))
                self.wait_first_tick(app)
                if check.get("range_error") or check.get("not_a_list"):
                    self.close_error_box(app)
                else:
                    self.assertTrue(rig.wait_idle(app.pid), "the program did not settle")
                    self.assertIsNone(app.error_box(), "an error box came up")
                self.assertTrue(app.running(), "the program ended:\n" + app.output())

                rss = rig.rss_kb(app.pid) * 1024
                peak = rig.rss_kb(app.pid, "VmHWM") * 1024
                print("\n%-32s %4.1f s, %4d MiB resident, %4d MiB at the peak, file %d KiB"
                      % (name, time.monotonic() - started, rss // MB, peak // MB, size // 1024), end="")
                self.assertLess(peak, 250 * MB + 20 * size,
                                "%d MiB resident for a file of %d KiB" % (peak // MB, size // 1024))

                # Reading is not writing: the word list stays as it was, or absent.
                if words_before:
                    self.assertEqual(digest(app.read("kwords.rtf")), words_before, "the word list changed")
                else:
                    self.assertFalse(os.path.exists(app.file("kwords.rtf")), "a word list was written")
                # The first tick's Hide saves the settings; what the program does not use stays.
                settings = app.read("kmnt.ini")
                for kept in check.get("kept", []):
                    self.assertIn(kept, settings, "the settings file lost content it does not use")
                self.assertIn(b"TrBars1=", settings)

                if check.get("range_error"):
                    self.cycle_past_the_long_line(app)
                app.kill()

    def cycle_past_the_long_line(self, app):
        """The error came once: the card went on by itself and steps past the long line
        every time it comes round, without another error."""
        # Over two rounds of the list at a second a phase.
        time.sleep(7)
        self.assertIsNone(app.error_box(), "the long line was reported again")
        self.assertTrue(app.running())
        # Exit saves the list, long line and all.
        app.exit_through_tray_menu()
        self.assertEqual(app.wait(10), 0, app.output())
        saved = app.read("kwords.rtf")
        self.assertIn(b"x" * 70000 + b"#long", saved)
        self.assertIn(b"third#three", saved)


if __name__ == "__main__":
    rig.main()
