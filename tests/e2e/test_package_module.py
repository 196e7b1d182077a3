"""The package reader and its libraries load when a flash-card package is first opened,
not at the start: a start maps none of them, and opening a deck through the settings
window's Open then reads it through the module beside the program."""

import io
import os
import sqlite3
import tempfile
import zipfile

import kemintarig as rig

# What only the package reader needs. libzstd is left out: Qt Core itself links it.
READER_LIBRARIES = ("keminta-packages.so", "libzip.so", "libcrypto.so", "libsqlite3.so",
                    "libdeflate.so", "libbz2.so")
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


def mapped_reader_libraries(pid):
    with open("/proc/%d/maps" % pid) as maps:
        files = {line.split()[-1] for line in maps if "/" in line}
    return sorted(name for name in READER_LIBRARIES for f in files if os.path.basename(f).startswith(name))


@rig.need_rig
class PackageModuleTest(rig.DesktopTestCase):

    def test_reader_loads_when_a_deck_is_opened(self):
        app = self.launch({"kwords.rtf": b"{\\rtf1\\ansi one#eins\\par}", "deck.apkg": legacy_package()})
        self.wait_first_tick(app)
        self.assertEqual(mapped_reader_libraries(app.pid), [])

        self.assertTrue(app.restore_by_double_click())
        app.open_through_settings(app.file("deck.apkg"))
        self.assertTrue(rig.wait_for(lambda: "keminta-packages.so" in mapped_reader_libraries(app.pid), 5),
                        "opening the deck did not load the package reader:\n" + app.output())
        self.assertIsNone(app.error_box(), app.output())
        self.assertIn("libzip.so", mapped_reader_libraries(app.pid))

        # The deck's notes, in their order of creation, are the list that Exit saves.
        app.exit_through_tray_menu()
        self.assertEqual(app.wait(5), 0, app.output())
        with open(app.file("kwords.rtf"), "rb") as saved:
            words = saved.read()
        self.assertIn(b"cat#Katze Kater\\par", words)
        self.assertLess(words.index(b"cat#"), words.index(b"dog#Hund"))
        self.assertNotIn(b"one#eins", words)


if __name__ == "__main__":
    rig.main()
