"""Where the real program keeps its files and what it does not lose: failed Opens followed
by Hide and Exit leave the stored list where it is, a read-only portable copy (or a
read-only settings file beside it) starts from the files beside it and saves to the
configuration folder, and a program folder that turns read-only while the program runs gives an
error, not files in another folder."""

import os
import shutil
import stat
import time

import kemintarig as rig
import lifecyclerig

WORDS_RTF = b"{\\rtf1\\ansi cat#\\u1082?\\u1086?\\u1096?\\u1082?\\u1072?\\par dog#dog\\par}"
# Settings of a portable copy, with a line of the user's own that a save keeps.
PORTABLE_INI = b"[TrBars]\nTrBars3=300\n[Forma]\nLng=1\n[Mine]\nkept=1\n"


@rig.need_rig
@rig.run_only_if(lifecyclerig.CAN_MOUNT, "read-only mounts need root or user namespaces")
class FilesFolderTest(rig.DesktopTestCase):
    accessible = True   # clicks the settings window's controls by their names

    def setUp(self):
        super().setUp()
        self.config = self.desktop.path("config", "Keminta")
        shutil.rmtree(self.config, ignore_errors=True)

    def launch_wrapped(self, folder, prefix):
        app = rig.Keminta(self.desktop, folder, prefix, accessible=self.accessible).start()
        self.apps.append(app)
        self.assertTrue(app.wait_started(), "the card did not appear:\n" + app.output())
        return app

    def dismiss(self, app, box):
        self.desktop.tool(["xdotool", "windowactivate", "--sync", str(box.id)], check=False)
        self.desktop.key("Return")
        self.assertTrue(rig.wait_for(lambda: not app.error_box(), 3), "the box did not close")

    def test_two_failed_opens_then_hide_and_exit_keep_the_list(self):
        folder = self.desktop.new_app_folder({"kwords.rtf": WORDS_RTF, "unreadable.txt": "a#b\n",
                                              "damaged.apkg": b"PK\x03\x04 a damaged deck"})
        os.chmod(os.path.join(folder, "unreadable.txt"), 0)
        app = self.launch_wrapped(folder, lifecyclerig.without_file_permission_override())
        self.wait_first_tick(app)
        self.assertTrue(rig.wait_idle(app.pid))

        for name in ("unreadable.txt", "damaged.apkg"):
            with self.subTest(opened=name):
                self.assertTrue(app.restore_by_double_click())
                app.open_through_settings(os.path.join(folder, name))
                box = rig.wait_for(app.error_box, 5)
                self.assertTrue(box, "opening %s gave no error:\n%s" % (name, app.output()))
                self.dismiss(app, box)
                lifecyclerig.hide_by_minimising(app)
                self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5), "Hide did not hide")
                self.assertIsNone(app.error_box())
                self.assertEqual(app.read("kwords.rtf"), WORDS_RTF)

        app.exit_through_tray_menu()
        self.assertEqual(app.wait(5), 0, app.output())
        self.assertEqual(app.read("kwords.rtf"), WORDS_RTF, "the list did not survive")
        self.assertFalse(os.path.exists(app.file("kwords.rtf.bak")), "nothing changed, yet a backup was made")

    def test_refused_opens_say_why_and_keep_the_editors_list(self):
        folder = self.desktop.new_app_folder({"kwords.rtf": WORDS_RTF, "empty.txt": b"", "blank.csv": b"\n \n"})
        with open(os.path.join(folder, "huge.txt"), "wb") as huge:
            huge.truncate(600 * 1024 * 1024)   # sparse: costs no disk
        os.mkfifo(os.path.join(folder, "fifo.txt"))
        app = self.launch_wrapped(folder, [])
        self.wait_first_tick(app)
        self.assertTrue(rig.wait_idle(app.pid))
        for name, reason in (("empty.txt", "holds no entries"), ("blank.csv", "holds no entries"),
                             ("huge.txt", "600 MB"), ("fifo.txt", "not a regular file")):
            with self.subTest(opened=name):
                self.assertTrue(app.restore_by_double_click())
                started = time.monotonic()
                app.open_through_settings(os.path.join(folder, name))
                box = rig.wait_for(app.error_box, 5)
                self.assertTrue(box, "opening %s gave no error:\n%s" % (name, app.output()))
                self.assertLess(time.monotonic() - started, 10)
                self.dismiss(app, box)
                lifecyclerig.hide_by_minimising(app)
                self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5), "Hide did not hide")
                self.assertIsNone(app.error_box())
                self.assertEqual(app.read("kwords.rtf"), WORDS_RTF)
        self.assertTrue(lifecyclerig.card_changes(app), "the card stopped")
        app.exit_through_tray_menu()
        self.assertEqual(app.wait(5), 0, app.output())
        self.assertEqual(app.read("kwords.rtf"), WORDS_RTF, "the list did not survive")
        self.assertFalse(os.path.exists(app.file("kwords.rtf.bak")), "nothing changed, yet a backup was made")

    def test_open_of_another_list_then_exit_keeps_the_replaced_list_as_bak(self):
        folder = self.desktop.new_app_folder({"kwords.rtf": WORDS_RTF, "other.txt": "sun#солнце\n"})
        app = self.launch_wrapped(folder, [])
        self.wait_first_tick(app)
        self.assertTrue(rig.wait_idle(app.pid))
        self.assertTrue(app.restore_by_double_click())
        app.open_through_settings(os.path.join(folder, "other.txt"))
        app.settle()
        self.assertIsNone(app.error_box(), app.output())
        app.exit_through_tray_menu()
        self.assertEqual(app.wait(5), 0, app.output())
        self.assertIn(b"sun#", app.read("kwords.rtf"))
        self.assertEqual(app.read("kwords.rtf.bak"), WORDS_RTF, "the replaced list was not kept")

    def test_read_only_settings_file_is_read_beside_the_program_and_saved_in_the_configuration_folder(self):
        folder = self.desktop.new_app_folder({"kwords.rtf": WORDS_RTF, "kmnt.ini": PORTABLE_INI})
        os.chmod(os.path.join(folder, "kmnt.ini"), 0o444)
        app = self.launch_wrapped(folder, lifecyclerig.without_file_permission_override())
        self.assertEqual(app.card().width, 300, "the settings beside the program were not read")
        self.assertTrue(rig.wait_for(lambda: os.path.exists(os.path.join(self.config, "kmnt.ini"))
                                     and not app.settings_visible(), 10), app.output())
        self.assertIsNone(app.error_box())
        self.assertTrue(lifecyclerig.card_changes(app), "the card stopped")
        self.assertEqual(rig.ini_values(os.path.join(self.config, "kmnt.ini"))[("mine", "kept")], "1")
        self.assertEqual(app.read("kmnt.ini"), PORTABLE_INI)

    def test_read_only_copy_starts_from_the_files_beside_it(self):
        folder = self.desktop.new_app_folder({"kwords.rtf": WORDS_RTF, "kmnt.ini": PORTABLE_INI})
        app = self.launch_wrapped(folder, lifecyclerig.in_own_mounts(read_only_folder=folder))
        self.assertEqual(app.card().width, 300, "the settings beside the program were not read")
        self.assertTrue(rig.wait_for(lambda: os.path.exists(os.path.join(self.config, "kmnt.ini"))
                                     and not app.settings_visible(), 10), app.output())
        saved = rig.ini_values(os.path.join(self.config, "kmnt.ini"))
        self.assertEqual(saved[("trbars", "trbars3")], "300")
        self.assertEqual(saved[("forma", "lng")], "1")
        self.assertEqual(saved[("mine", "kept")], "1")

        self.assertTrue(rig.wait_idle(app.pid))
        self.assertTrue(app.restore_by_double_click())
        self.desktop.tool(["xdotool", "windowminimize", str(app.settings_window().id)])
        self.assertTrue(rig.wait_for(lambda: os.path.exists(os.path.join(self.config, "kwords.rtf")), 5),
                        "Hide did not save the word list in the configuration folder")
        with open(os.path.join(self.config, "kwords.rtf"), "rb") as words:
            saved_words = words.read()
        self.assertIn(b"cat#", saved_words)
        self.assertIn(b"dog#", saved_words)
        self.assertIsNone(app.error_box())
        self.assertEqual(app.read("kmnt.ini"), PORTABLE_INI)
        self.assertEqual(app.read("kwords.rtf"), WORDS_RTF)

    def test_folder_that_turns_read_only_gives_an_error_and_no_other_folder(self):
        folder = self.desktop.new_app_folder({"kwords.rtf": WORDS_RTF})
        app = self.launch_wrapped(folder, lifecyclerig.in_own_mounts())
        self.wait_first_tick(app)
        self.assertTrue(rig.wait_idle(app.pid))
        settings_before = app.read("kmnt.ini")
        lifecyclerig.make_read_only(app.pid, folder)

        self.assertTrue(app.restore_by_double_click())
        self.desktop.tool(["xdotool", "windowminimize", str(app.settings_window().id)])
        box = rig.wait_for(app.error_box, 5)
        self.assertTrue(box, "a save into the read-only folder reported nothing")
        self.dismiss(app, box)
        self.assertTrue(app.settings_visible(), "Hide went on after its save failed")
        self.assertFalse(os.path.exists(self.config) and os.listdir(self.config),
                         "the files moved to the configuration folder")
        self.assertEqual(app.read("kmnt.ini"), settings_before)
        self.assertEqual(app.read("kwords.rtf"), WORDS_RTF)


    def exit_dismissing_boxes(self, app, timeout=20):
        """Exit through the tray menu, closing each error box the saves show, until the
        program has ended (a failed save keeps it running once; the next Exit ends it);
        its exit status."""
        app.exit_through_tray_menu()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            status = app.wait(0.5)
            if status is not None:
                return status
            box = app.error_box()
            if box:
                self.dismiss(app, box)
                if app.wait(1) is None and not app.error_box():
                    app.exit_through_tray_menu()
        return None

    def test_fifos_in_place_of_both_files_neither_block_nor_are_replaced(self):
        folder = self.desktop.new_app_folder({})
        for name in ("kmnt.ini", "kwords.rtf"):
            os.mkfifo(os.path.join(folder, name))
        app = self.launch_wrapped(folder, [])
        box = rig.wait_for(app.error_box, 5)
        self.assertTrue(box, "the list that could not be read was not reported:\n" + app.output())
        # The list's box, then the settings' at the first save: each says why.
        while box:
            self.desktop.tool(["xdotool", "windowactivate", "--sync", str(box.id)], check=False)
            self.desktop.key("Return")
            box = rig.wait_for(app.error_box, 2)
        # As beside no files at all: an empty list, the settings window hidden at the first tick.
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 10), "the program did not go on")
        self.assertEqual(self.exit_dismissing_boxes(app), 0, app.output())
        for name in ("kmnt.ini", "kwords.rtf"):
            self.assertTrue(stat.S_ISFIFO(os.lstat(os.path.join(folder, name)).st_mode), name + " was replaced")
        self.assertEqual(sorted(os.listdir(folder)), ["keminta", "kmnt.ini", "kwords.rtf"])

    def test_copy_in_another_users_folder_keeps_its_files_in_the_configuration_folder(self):
        folder = self.desktop.new_app_folder({"kwords.rtf": WORDS_RTF})
        if os.geteuid() != 0:
            self.skipTest("a folder of another user's needs root to make")
        os.chown(folder, 65534, 65534)
        app = self.launch_wrapped(folder, [])
        self.assertTrue(rig.wait_for(lambda: os.path.exists(os.path.join(self.config, "kmnt.ini"))
                                     and not app.settings_visible(), 10),
                        "nothing was saved in the configuration folder:\n" + app.output())
        self.assertIsNone(app.error_box())
        self.assertTrue(lifecyclerig.card_changes(app), "the card stopped")
        self.assertEqual(self.exit_dismissing_boxes(app), 0, app.output())
        self.assertEqual(sorted(os.listdir(folder)), ["keminta", "kwords.rtf"], "files were written beside the copy")
        self.assertEqual(app.read("kwords.rtf"), WORDS_RTF)


if __name__ == "__main__":
    rig.main()
