"""At twice the usual pixel density (Qt's scale factor, or Xft.dpi 192 from the X
resources) both windows scale evenly: twice the size on a screen of twice the pixels,
the card's border lines one logical pixel, and the same picture as at normal density,
only finer. Screenshots of both densities are kept."""

import os
import subprocess

import kemintarig as rig
import screenrig

BORDER = (0, 128, 0)       # the design border colour 0x008000
CARD = (192, 220, 192)     # the design card colour 0xC0DCC0
DENSITIES = {
    "scale-factor": {"env": {"QT_SCALE_FACTOR": "2"}, "resources": None},
    "xft-dpi": {"env": {}, "resources": "Xft.dpi: 192\n"},
}


def crop(desktop, shot, window, name, scale=None):
    path = desktop.path(name + ".png")
    command = ["convert", shot, "-crop", "%dx%d+%d+%d" % (window.width, window.height, window.x, window.y),
               "+repage"]
    if scale:
        command += ["-filter", "box", "-resize", "%dx%d!" % (window.width // scale, window.height // scale)]
    desktop.tool(command + [path])
    return path


def differing_share(desktop, first, second):
    """The share of pixels that differ by more than a quarter of the range."""
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "25%", first, second, "null:"],
                            env=desktop.env, capture_output=True)
    differing = float(result.stderr.decode().split()[0])
    size = desktop.tool(["identify", "-format", "%w %h", first]).split()
    return differing / (int(size[0]) * int(size[1]))


@rig.need_rig
class HiDpiTest(rig.DesktopTestCase):
    tray = False
    screen = "2048x1536x24"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.normal = rig.Desktop(tray=False).start()

    @classmethod
    def tearDownClass(cls):
        cls.normal.stop()
        super().tearDownClass()

    def show_both_windows(self, desktop, folder):
        app = rig.Keminta(desktop, folder).start()
        self.apps.append(app)
        self.assertTrue(app.wait_started(), app.output())
        self.wait_first_tick(app)
        self.assertTrue(screenrig.restore_without_tray(desktop, app), "the settings window did not come back")
        rig.wait_idle(app.pid)
        return app

    def test_both_windows_scale_evenly_at_double_density(self):
        reference_folder = self.normal.new_app_folder()
        reference = self.show_both_windows(self.normal, reference_folder)
        reference_shot = screenrig.keep_screenshot(self.normal, "density-normal")
        reference_card = reference.card()
        reference_settings = reference.settings_window()
        reference.kill()
        self.assertEqual((reference_card.width, reference_card.height), (200, 50))

        for name, density in DENSITIES.items():
            with self.subTest(density=name):
                saved_env = dict(self.desktop.env)
                self.desktop.env.update(density["env"])
                if density["resources"]:
                    subprocess.run(["xrdb", "-merge"], input=density["resources"].encode(),
                                   env=self.desktop.env, check=True)
                try:
                    app = self.show_both_windows(self.desktop, self.desktop.new_app_folder())
                    shot = screenrig.keep_screenshot(self.desktop, "density-double-" + name)
                    card = app.card()
                    settings = app.settings_window()
                    self.assertEqual((card.width, card.height), (400, 100))
                    self.assertEqual((settings.width, settings.height),
                                     (2 * reference_settings.width, 2 * reference_settings.height))
                    for window in (card, settings):
                        x, y, w, h = screenrig.frame_of(self.desktop, window.id)
                        self.assertTrue(x >= 0 and y >= 0 and x + w <= 2048 and y + h <= 1536,
                                        "%r runs off the screen" % window)

                    # The border: two device pixels (one logical pixel) of border colour,
                    # then the card's colour, on the left edge and on the top edge.
                    middle_y = card.y + 10
                    self.assertEqual([self.desktop.pixel(shot, card.x + dx, middle_y) for dx in range(3)],
                                     [BORDER, BORDER, CARD])
                    middle_x = card.x + card.width // 2
                    self.assertEqual([self.desktop.pixel(shot, middle_x, card.y + dy) for dy in range(3)],
                                     [BORDER, BORDER, CARD])

                    # Halved, the same picture as at normal density: nothing cut or moved.
                    for label, window, normal in (("card", card, reference_card),
                                                  ("settings", settings, reference_settings)):
                        halved = crop(self.desktop, shot, window, "%s-%s-halved" % (name, label), scale=2)
                        plain = crop(self.normal, reference_shot, normal, "%s-%s-normal" % (name, label))
                        share = differing_share(self.desktop, halved, plain)
                        print("%s, %s: %.2f %% of the pixels differ from normal density" % (name, label, share * 100))
                        self.assertLess(share, 0.025, "%s: %.1f %% of the pixels differ" % (label, share * 100))
                    app.kill()
                finally:
                    self.desktop.env.clear()
                    self.desktop.env.update(saved_env)
                    if density["resources"]:
                        self.desktop.tool(["xrdb", "-remove"], check=False)

    def test_double_density_on_a_screen_of_normal_size_keeps_both_windows_on_it(self):
        # 1024 x 768 pixels at scale 2 hold 512 x 384 logical pixels: the settings
        # window's design place (312, 127) would run off the screen.
        saved_env = dict(self.normal.env)
        self.normal.env["QT_SCALE_FACTOR"] = "2"
        try:
            app = self.show_both_windows(self.normal, self.normal.new_app_folder())
            screenrig.keep_screenshot(self.normal, "density-double-small-screen")
            for window in (app.card(), app.settings_window()):
                x, y, w, h = screenrig.frame_of(self.normal, window.id)
                self.assertTrue(x >= 0 and y >= 0 and x + w <= 1024 and y + h <= 768,
                                "%r runs off the screen" % window)
            app.kill()
        finally:
            self.normal.env.clear()
            self.normal.env.update(saved_env)


if __name__ == "__main__":
    rig.main()
