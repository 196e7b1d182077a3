"""How the real program ends: a termination signal saves as the end of a session does,
a failed Exit leaves the program reachable and a second Exit ends it, a settings file
that cannot be written never keeps the word list from being saved, and the window
manager's close button hides the settings window instead of ending the program."""

import os
import signal
import time

import kemintarig as rig
import lifecyclerig


@rig.need_rig
class EndingTest(rig.DesktopTestCase):
    accessible = True   # clicks the settings window's controls by their names

    def test_each_termination_signal_saves_settings_and_words(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=number.name):
                app = self.launch()
                self.wait_first_tick(app)
                self.assertEqual(rig.ini_values(app.file("kmnt.ini"))[("trbars", "trbars1")], "1")
                self.assertTrue(app.restore_by_double_click())
                lifecyclerig.set_term_seconds_to_ten(app)
                lifecyclerig.type_into_editor(app, "ends#" + number.name)
                app.settle()

                app.process.send_signal(number)
                self.assertEqual(app.wait(10), 0, app.output())
                self.assertEqual(rig.ini_values(app.file("kmnt.ini"))[("trbars", "trbars1")], "10",
                                 "the setting changed since the last Hide was not saved")
                self.assertIn(("ends#" + number.name).encode(), app.read("kwords.rtf"))
                self.assertIsNone(app.tray_icon())

    def test_failed_exit_leaves_the_program_reachable_and_a_second_exit_ends_it(self):
        app = self.launch()
        self.wait_first_tick(app)
        os.remove(app.file("kmnt.ini"))
        os.mkdir(app.file("kmnt.ini"))

        app.exit_through_tray_menu()
        box = rig.wait_for(app.error_box, 5)
        self.assertTrue(box, "no error box:\n" + app.output())
        self.assertTrue(app.running())
        self.assertTrue(rig.wait_for(app.tray_icon, 3), "the tray icon did not come back")
        self.assertTrue(app.settings_visible(), "the settings window was not shown")
        self.desktop.tool(["xdotool", "windowactivate", "--sync", str(box.id)], check=False)
        self.desktop.key("Return")
        self.assertTrue(rig.wait_for(lambda: not app.error_box(), 3))
        self.assertTrue(app.running())

        # Again: the error is shown once more, and then the program ends.
        app.exit_through_tray_menu()
        box = rig.wait_for(app.error_box, 5)
        self.assertTrue(box, "no error box at the second Exit")
        self.desktop.tool(["xdotool", "windowactivate", "--sync", str(box.id)], check=False)
        self.desktop.key("Return")
        self.assertEqual(app.wait(5), 0, app.output())

    @rig.run_only_if(os.geteuid() == 0, "dropping the right to write any file needs root")
    def test_read_only_settings_file_does_not_keep_the_list_from_being_saved(self):
        # The reasons come in the interface language: Russian at first, English after "Lng=1".
        for ending, files, reason in (("exit", {}, "Отказано в доступе"),
                                      ("sigterm", {"kmnt.ini": "[Forma]\nLng=1\n"}, "Permission denied")):
            with self.subTest(ending=ending):
                folder = self.desktop.new_app_folder(files)
                app = rig.Keminta(self.desktop, folder, lifecyclerig.without_file_permission_override(),
                                  accessible=self.accessible).start()
                self.apps.append(app)
                self.assertTrue(app.wait_started(), app.output())
                self.wait_first_tick(app)
                os.chmod(app.file("kmnt.ini"), 0o444)
                self.assertTrue(app.restore_by_double_click())
                lifecyclerig.type_into_editor(app, "kept#" + ending)
                app.settle()

                if ending == "exit":
                    # Both Exits fail on the settings; the first already saved the list.
                    for attempt in (1, 2):
                        app.exit_through_tray_menu()
                        box = rig.wait_for(app.error_box, 5)
                        self.assertTrue(box, "no error box at Exit %d:\n%s" % (attempt, app.output()))
                        self.assertIn(("kept#" + ending).encode(), app.read("kwords.rtf"),
                                      "the list was not saved at Exit %d" % attempt)
                        self.assertTrue(lifecyclerig.dismiss_box(app, box))
                    self.assertEqual(app.wait(5), 0, app.output())
                else:
                    app.process.send_signal(signal.SIGTERM)
                    self.assertEqual(app.wait(10), 0, app.output())
                    said = app.take_stderr()
                    self.assertIn("Unable to write to " + app.file("kmnt.ini") + ".\n" + reason, said)
                self.assertIn(("kept#" + ending).encode(), app.read("kwords.rtf"))

    def test_window_manager_buttons_hide_and_do_not_maximise(self):
        app = self.launch()
        self.wait_first_tick(app)
        self.assertTrue(app.restore_by_double_click())
        settings = app.settings_window()
        size = (settings.width, settings.height)

        # A double click on the title bar maximises under openbox.
        self.desktop.click(settings.x + 60, settings.y - 8, repeat=2)
        # Time passing on purpose: openbox would have maximised the window by now.
        time.sleep(0.6)
        settings = app.settings_window()
        self.assertEqual((settings.width, settings.height), size)
        self.assertFalse({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
                         & self.desktop.net_wm_state(settings.id))

        os.remove(app.file("kmnt.ini"))
        self.desktop.tool(["xdotool", "windowactivate", "--sync", str(settings.id)], check=False)
        self.desktop.key("alt+F4")
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5), "the window did not hide")
        self.assertTrue(app.running(), "the close button ended the program")
        self.assertTrue(os.path.exists(app.file("kmnt.ini")), "hiding did not save")
        self.assertTrue(app.tray_icon())
        self.assertTrue(app.restore_by_double_click(), "the hidden window cannot be restored")


if __name__ == "__main__":
    rig.main()
