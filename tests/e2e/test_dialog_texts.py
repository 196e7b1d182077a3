"""The Russian interface's question and font chooser on a real desktop: Qt's own texts
in Russian, the question's title bar empty (Qt on X11 would put the program's name
there), and Escape closing the whole font chooser. With KEMINTA_SHOT_DIR set, the
screenshots are kept there."""

import os
import shutil

import kemintarig as rig

# The pages' tabs and buttons by their accessible names in the Russian interface:
# the editor's "Clear" button and the settings page's "Term" font button.
EDITOR_TAB = ("Редактор слов", "page tab")
SETTINGS_TAB = ("Настройки", "page tab")
CLEAR_BUTTON = ("Очистить", "push button")
TERM_FONT_BUTTON = ("Шрифт термина", "push button")


@rig.need_rig
class DialogTexts(rig.DesktopTestCase):
    accessible = True

    def keep(self, shot):
        folder = os.environ.get("KEMINTA_SHOT_DIR")
        if folder:
            shutil.copy(shot, folder)

    def names(self, wid):
        """_NET_WM_NAME and WM_NAME as xprop shows them."""
        return self.desktop.tool(["xprop", "-id", str(wid), "_NET_WM_NAME", "WM_NAME"], check=False)

    def dialog(self):
        windows = self.app._top_windows("_NET_WM_WINDOW_TYPE_DIALOG")
        return windows[0] if windows else None

    def open_dialog(self, page_tab, button):
        self.app.click_control(*page_tab)
        self.app.click_control(*button)
        box = rig.wait_for(self.dialog, 5)
        self.assertTrue(box, "no dialog came:\n" + self.app.output())
        # Framed by the window manager, then drawn.
        self.assertTrue(rig.wait_for(lambda: "_NET_FRAME_EXTENTS(CARDINAL) =" in self.desktop.tool(
            ["xprop", "-id", str(box.id), "_NET_FRAME_EXTENTS"], check=False), 5), "the dialog was not framed")
        self.app.settle()
        return box

    def test_russian_question_and_font_chooser(self):
        self.app = self.launch({"kmnt.ini": "[Forma]\nLng=2\n"})
        self.wait_first_tick(self.app)
        self.assertTrue(self.app.restore_by_double_click(), "the settings window did not come back")
        self.app.settle()

        box = self.open_dialog(EDITOR_TAB, CLEAR_BUTTON)
        # Present and empty (xprop shows nothing after the "=").
        self.assertEqual([line.strip() for line in self.names(box.id).splitlines()],
                         ["_NET_WM_NAME(UTF8_STRING) =", "WM_NAME(STRING) ="])
        self.keep(self.desktop.screenshot("question-ru"))
        self.desktop.key("Escape")   # No
        self.assertTrue(rig.wait_for(lambda: not self.dialog(), 3), "the question did not close")

        chooser = self.open_dialog(SETTINGS_TAB, TERM_FONT_BUTTON)
        self.assertIn("Выбор шрифта", self.names(chooser.id))
        self.keep(self.desktop.screenshot("font-chooser-ru"))
        # Escape in the font list, where the focus starts: the whole chooser closes.
        self.desktop.key("Escape")
        self.assertTrue(rig.wait_for(lambda: not self.dialog(), 3), "the font chooser stayed up")
        self.assertTrue(self.app.running())


if __name__ == "__main__":
    rig.main()
