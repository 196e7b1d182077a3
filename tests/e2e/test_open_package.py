"""Flash-card decks and office files opened through the settings window's Open become
the list, read by the program itself: the reader is linked in, so what is tested here
is what ships."""

import io
import os
import sqlite3
import tempfile
import zipfile

import kemintarig as rig

HERE = os.path.dirname(os.path.abspath(__file__))
OFFICE = os.path.join(HERE, "..", "storage", "data", "office")
NOTES = [(1700000000200, "dog\x1fHund"), (1700000000100, "cat\x1fKatze<br>Kater")]


def legacy_package():
    """A package as older versions export it: the collection deflated in a ZIP."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "collection.anki2")
        db = sqlite3.connect(path)
        db.execute("CREATE TABLE col (id integer primary key)")
        db.execute("CREATE TABLE notes (id integer primary key, flds text not null)")
        db.executemany("INSERT INTO notes VALUES (?, ?)", NOTES)
        db.commit()
        db.close()
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as package:
            package.write(path, "collection.anki2")
            package.writestr("media", "{}")
        return out.getvalue()


def mapped_libraries(pid, names):
    with open("/proc/%d/maps" % pid) as maps:
        files = {os.path.basename(line.split()[-1]) for line in maps if "/" in line}
    return sorted(name for name in names for f in files if f.startswith(name))


def office_file(name):
    with open(os.path.join(OFFICE, name), "rb") as f:
        return f.read()


@rig.need_rig
class OpenPackageTest(rig.DesktopTestCase):
    accessible = True   # clicks the settings window's controls by their names

    def open_and_exit(self, name, content, check_start=False):
        app = self.launch({"kwords.rtf": b"{\\rtf1\\ansi one#eins\\par}", name: content})
        self.wait_first_tick(app)
        if check_start:
            # ZIP archives are read with minizip and zlib: no ZIP library that brings
            # a cryptography library along (1.4 MiB resident at every start).
            self.assertEqual(mapped_libraries(app.pid, ("libzip.so", "libcrypto.so", "libdeflate.so")), [])
        self.assertTrue(app.restore_by_double_click())
        app.open_through_settings(app.file(name))
        # The chooser closes once the file is taken; the read follows in the same turn.
        self.assertTrue(rig.wait_for(lambda: not [w for w in app._top_windows("_NET_WM_WINDOW_TYPE_DIALOG")
                                                  if w.name != "keminta"], 5), "the chooser stayed open")
        self.assertIsNone(app.error_box(), app.output())
        app.exit_through_tray_menu()
        self.assertEqual(app.wait(5), 0, app.output())
        with open(app.file("kwords.rtf"), "rb") as saved:
            words = saved.read()
        self.assertNotIn(b"one#eins", words)
        return words

    def test_deck_becomes_the_list(self):
        words = self.open_and_exit("deck.apkg", legacy_package(), check_start=True)
        # The deck's notes, in their order of creation, are the list that Exit saves.
        self.assertIn(b"cat#Katze Kater\\par", words)
        self.assertLess(words.index(b"cat#"), words.index(b"dog#Hund"))

    def test_workbook_becomes_the_list(self):
        words = self.open_and_exit("words.xlsx", office_file("words.xlsx"))
        # Its bold header row is left out; the numbers are as the sheet shows them.
        self.assertNotIn(b"Term", words)
        self.assertIn(b"cat#", words)
        self.assertIn(b"42#3.50\\par", words)


if __name__ == "__main__":
    rig.main()
