"""Windows that would end up where nobody can see them come back into view: a card stored
at a place off every screen, the settings window on a screen too small for its place, a
screen resized through RandR, a monitor unplugged. A card that still shows a strip to
grab (50 x 20 pixels) stays where it is."""


import kemintarig as rig
import screenrig

CARD = (200, 50)


def stored(left, top):
    return {"kmnt.ini": "[Forma]\nLng=1\nleft=%d\ntop=%d\n" % (left, top)}


class PlaceChecks:

    def card_at(self, app, place):
        found = rig.wait_for(lambda: (app.card() and (app.card().x, app.card().y) == place) or None, 5)
        card = app.card()
        self.assertTrue(found, "the card is at %s, not %s" % (card and (card.x, card.y), place))

    def stored_place(self, app):
        values = rig.ini_values(app.file("kmnt.ini"))
        return int(values[("forma", "left")]), int(values[("forma", "top")])

    def assert_stored(self, app, place):
        """The settings file (written by the first tick or by Hide) holds the place."""
        self.assertTrue(rig.wait_for(lambda: self.stored_place(app) == place, 10),
                        "stored: %s, expected %s" % (self.stored_place(app), place))

    def settings_frame_on_screen(self, app, width, height):
        settings = app.settings_window()

        def inside():
            x, y, w, h = screenrig.frame_of(self.desktop, settings.id)
            return x >= 0 and y >= 0 and x + w <= width and y + h <= height
        self.assertTrue(rig.wait_for(inside, 5), "the settings window runs off the screen: %s"
                        % (screenrig.frame_of(self.desktop, settings.id),))


@rig.need_rig
class SmallScreenTest(PlaceChecks, rig.DesktopTestCase):
    tray = False
    screen = "640x480x24"

    def test_stored_places_off_the_screen_are_brought_into_view(self):
        cases = [
            ((900, 700), (440, 430)),    # a second monitor's place, beyond the bottom right
            ((-500, -300), (0, 0)),      # hand-edited, above and left
            ((591, 100), (440, 100)),    # 49 pixels showing: too narrow to grab
            ((100, 461), (100, 430)),    # 19 pixels showing: too low
            ((560, 440), (560, 440)),    # dragged partly off, 80 x 40 showing: stays
        ]
        for place, expected in cases:
            with self.subTest(stored=place):
                app = self.launch(stored(*place))
                try:
                    self.check_brought_into_view(app, place, expected)
                finally:
                    app.kill()

    def check_brought_into_view(self, app, place, expected):
        self.card_at(app, expected)
        if place == (900, 700):
            self.assertTrue(rig.wait_for(app.settings_visible, 5))
            screenrig.keep_screenshot(self.desktop, "small-screen-start")
            self.settings_frame_on_screen(app, 640, 480)
        self.wait_first_tick(app)
        self.assert_stored(app, expected)


@rig.need_rig
class ChangingScreensTest(PlaceChecks, rig.DesktopTestCase):
    tray = False

    def test_windows_follow_a_screen_resized_through_randr(self):
        app = self.launch(stored(800, 600))
        self.card_at(app, (800, 600))
        self.wait_first_tick(app)
        self.assertTrue(screenrig.restore_without_tray(self.desktop, app))
        self.addCleanup(screenrig.resize_screen, self.desktop, 1024, 768)

        screenrig.resize_screen(self.desktop, 512, 384)
        self.card_at(app, (512 - CARD[0], 384 - CARD[1]))
        self.settings_frame_on_screen(app, 512, 384)
        screenrig.keep_screenshot(self.desktop, "randr-512x384")

        # Hide saves: the new place is the stored one. The card now covers the Hide
        # buttons' corner, so hide by minimising.
        settings = app.settings_window()
        self.desktop.tool(["xdotool", "windowminimize", str(settings.id)])
        self.assertTrue(rig.wait_for(lambda: not app.settings_visible(), 5), "minimising did not hide")
        self.assert_stored(app, (512 - CARD[0], 384 - CARD[1]))

        # Growing back moves nothing: the card is in view already.
        screenrig.resize_screen(self.desktop, 1024, 768)
        self.card_at(app, (312, 334))
        self.assertTrue(settings)

    def test_card_on_an_unplugged_monitor_comes_to_the_other(self):
        screenrig.set_monitors(self.desktop, ("left", 0, 0, 512, 768), ("right", 512, 0, 512, 768))
        self.addCleanup(screenrig.unplug_monitor, self.desktop, "left")
        app = self.launch(stored(700, 300))
        self.card_at(app, (700, 300))
        self.wait_first_tick(app)
        screenrig.unplug_monitor(self.desktop, "right")
        self.card_at(app, (512 - CARD[0], 300))
        screenrig.keep_screenshot(self.desktop, "monitor-unplugged")


if __name__ == "__main__":
    rig.main()
