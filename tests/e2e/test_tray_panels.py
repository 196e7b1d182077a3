"""The tray on the panels of today's desktops (LXQt's and XFCE's StatusNotifierItem hosts),
on an XEmbed tray that comes late, and without any tray: the settings window always
comes back, by a click on the icon, through its menu, or by starting the program again."""

import os
import shutil
import tempfile

import kemintarig as rig
import panels

OUTPUT = os.environ.get("KEMINTA_E2E_OUTPUT") or os.path.join(tempfile.gettempdir(), "keminta-e2e-output")
ICONS = os.path.join(rig.HERE, "..", "..", "dist", "icons")


def keep(path, name):
    """Keeps a screenshot for people to look at after the run."""
    os.makedirs(OUTPUT, exist_ok=True)
    shutil.copy(path, os.path.join(OUTPUT, name + ".png"))


class TrayTestCase(rig.DesktopTestCase):
    tray = False

    def minimised_in_taskbar(self, app):
        window = app.settings_window()
        if not window:
            return False
        states = self.desktop.net_wm_state(window.id)
        return "_NET_WM_STATE_HIDDEN" in states and "_NET_WM_STATE_SKIP_TASKBAR" not in states

    def hidden_in_tray(self, app):
        """Withdrawn, not minimised."""
        window = app.settings_window()
        return bool(window) and not self.desktop.viewable(window.id) \
            and "Iconic" not in self.desktop.tool(["xprop", "-id", str(window.id), "WM_STATE"], check=False)

    def minimise(self, app):
        self.desktop.tool(["xdotool", "windowminimize", str(app.settings_window().id)])
        self.assertTrue(rig.wait_for(lambda: self.hidden_in_tray(app), 5), "minimise did not hide to the tray")

    def second_start_restores(self, app):
        second = rig.Keminta(self.desktop, app.folder).start()
        self.apps.append(second)
        self.assertEqual(second.wait(10), 0, second.output())
        self.assertTrue(rig.wait_for(app.settings_visible, 5), "a second start did not bring the window back")


@rig.need_rig
class PanelTrayTest(TrayTestCase):

    def start_panel(self, kind):
        panel = panels.Panel(self.desktop, kind).start()
        self.addCleanup(panel.stop)
        return panel

    def item(self, panel, app):
        found = rig.wait_for(panel.items, 10)
        self.assertTrue(found, "the program's item was not registered:\n" + app.output())
        return panels.Item(self.desktop, *found[0])

    def start_in_order(self, kind, panel_first):
        panel = self.start_panel(kind) if panel_first else None
        app = self.launch()
        if not panel_first:
            # No tray at the first tick: the window waits in the taskbar, not lost.
            self.assertTrue(rig.wait_for(lambda: self.minimised_in_taskbar(app), 10), app.output())
            panel = self.start_panel(kind)
        self.assertTrue(rig.wait_for(lambda: self.hidden_in_tray(app), 10),
                        "the window did not go into the tray:\n" + app.output())
        return panel, app

    def test_click_menu_and_item_methods_on_both_panels_in_both_orders(self):
        for kind in ("lxqt", "xfce"):
            for panel_first in (True, False):
                with self.subTest(panel=kind, panel_first=panel_first):
                    try:
                        self.run_panel_case(kind, panel_first)
                    finally:
                        self.tearDown()
                        self.doCleanups()

    def run_panel_case(self, kind, panel_first):
        panel, app = self.start_in_order(kind, panel_first)
        item = self.item(panel, app)
        self.assertEqual(item.prop("Title"), "Keminta")
        self.assertEqual(item.prop("ToolTip")[2], "Keminta")
        self.assertNotEqual(item.prop("Menu"), "/NO_DBUSMENU")
        pixmaps = item.prop("IconPixmap")
        self.assertTrue(pixmaps and pixmaps[0][0] > 0, "no icon pixmap")
        labels = list(item.menu_items())
        self.assertEqual(labels, ["Восстановить", "Пауза на 15 минут", "Пауза на час", "Пауза", "Дальше", "Выход"])
        # The exported menu follows the card: its pause item turns into Play and back.
        item.click_menu_item("Пауза")
        self.assertTrue(rig.wait_for(lambda: "Пуск" in item.menu_items(), 5), "the card's pause did not show")
        item.click_menu_item("Пуск")
        self.assertTrue(rig.wait_for(lambda: "Пауза" in item.menu_items(), 5), "the card did not play again")

        # A single click on the icon restores; minimising hides again.
        where = rig.wait_for(lambda: panel.icon_centre("icon-%s" % kind), 10)
        self.assertTrue(where, "no icon on the panel")
        self.desktop.click(*where)
        self.assertTrue(rig.wait_for(app.settings_visible, 5), "a click on the icon did not restore")
        self.minimise(app)

        # Right click: the panel shows the exported menu; its Restore restores.
        self.desktop.click(*where, button=3)
        shot = self.desktop.screenshot("menu-%s" % kind)
        keep(shot, "tray-menu-%s-%s" % (kind, "panel-first" if panel_first else "program-first"))
        self.desktop.key("Down", "Return")
        self.assertTrue(rig.wait_for(app.settings_visible, 5), "the menu's Restore did not restore")
        self.minimise(app)

        # As a host calls them: Activate restores, ContextMenu pops the program's menu,
        # and the exported menu's items run.
        item.call("Activate", "ii", "0", "0")
        self.assertTrue(rig.wait_for(app.settings_visible, 5), "Activate did not restore")
        self.minimise(app)
        self.assertTrue(item.pop_program_menu(app.popup_menu), "ContextMenu showed no menu")
        self.desktop.key("Escape")
        item.click_menu_item("Восстановить")
        self.assertTrue(rig.wait_for(app.settings_visible, 5), "the menu's Restore event did not restore")
        self.minimise(app)

        if panel_first:
            item.click_menu_item("Выход")
        else:
            self.desktop.click(*where, button=3)
            rig.wait_for(lambda: False, 0.5)
            self.desktop.key("Up", "Return")
        self.assertEqual(app.wait(10), 0, "Exit did not end the program:\n" + app.output())
        self.assertFalse(panel.items(), "the item stayed registered")

    def test_icon_by_its_installed_theme_name(self):
        hicolor = os.path.join(self.desktop.path("home"), ".local", "share", "icons", "hicolor")
        target = os.path.join(hicolor, "48x48", "apps")
        os.makedirs(target, exist_ok=True)
        shutil.copy(os.path.join(ICONS, "keminta-48.png"), os.path.join(target, "keminta.png"))
        self.addCleanup(shutil.rmtree, hicolor, True)
        panel = self.start_panel("lxqt")
        app = self.launch()
        item = self.item(panel, app)
        self.assertEqual(item.prop("IconName"), "keminta")
        self.assertTrue(item.prop("IconPixmap"))

    def test_panel_that_goes_and_comes_back(self):
        panel, app = self.start_in_order("lxqt", True)
        panel.stop()
        self.assertTrue(rig.wait_for(lambda: self.minimised_in_taskbar(app), 10),
                        "the window stayed in a tray that has gone")
        panel.start()
        self.assertTrue(rig.wait_for(lambda: self.hidden_in_tray(app), 10), "the window did not go back")
        item = self.item(panel, app)
        item.call("Activate", "ii", "0", "0")
        self.assertTrue(rig.wait_for(app.settings_visible, 5))


@rig.need_rig
class WithoutTrayTest(TrayTestCase):

    def test_hide_minimises_to_the_taskbar_and_a_second_start_restores(self):
        app = self.launch()
        self.assertTrue(rig.wait_for(lambda: self.minimised_in_taskbar(app), 10), app.output())
        self.assertTrue(os.path.exists(app.file("kmnt.ini")), "Hide did not save")
        self.second_start_restores(app)
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", self.desktop.net_wm_state(app.settings_window().id))
        # Minimising saves as Hide does and leaves the window in the taskbar.
        os.remove(app.file("kmnt.ini"))
        self.desktop.tool(["xdotool", "windowminimize", str(app.settings_window().id)])
        self.assertTrue(rig.wait_for(lambda: os.path.exists(app.file("kmnt.ini")), 5), "minimise did not save")
        self.assertTrue(rig.wait_for(lambda: self.minimised_in_taskbar(app), 5))

    def test_xembed_tray_that_comes_late(self):
        app = self.launch()
        self.assertTrue(rig.wait_for(lambda: self.minimised_in_taskbar(app), 10), app.output())
        self.desktop.start_tray()
        self.addCleanup(self.desktop.stop_tray)
        self.assertTrue(rig.wait_for(lambda: self.hidden_in_tray(app) and app.tray_icon(), 10),
                        "the window did not go into the late tray:\n" + app.output())
        self.assertTrue(app.restore_by_double_click())
        self.minimise(app)
        # A second start brings the window back with a tray too.
        self.second_start_restores(app)

    def test_host_of_the_other_kind_keeps_the_window_within_reach(self):
        # The first icon is made for the XEmbed tray; Qt keeps that protocol for the
        # process, so a StatusNotifier panel that replaces the tray cannot show it.
        self.desktop.start_tray()
        app = self.launch()
        self.wait_first_tick(app)
        self.assertTrue(app.tray_icon())
        self.desktop.stop_tray()
        self.assertTrue(rig.wait_for(lambda: self.minimised_in_taskbar(app), 10),
                        "the window stayed in a tray that has gone")
        panel = panels.Panel(self.desktop, "lxqt").start()
        self.addCleanup(panel.stop)
        rig.wait_for(lambda: False, 1.0)
        self.assertTrue(self.minimised_in_taskbar(app), "the window went into a tray that cannot show it")
        self.second_start_restores(app)


if __name__ == "__main__":
    rig.main()
