"""The card says each half as it shows it, through a private speech service started here:
speech-dispatcher with its generic output module writing the language and the text of each
request to a file (no synthesiser, ALSA's null device as audio output, no sound card)."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

import kemintarig as rig

SPEECH_DISPATCHER = shutil.which("speech-dispatcher")
GENERIC_MODULE = "/usr/lib/speech-dispatcher-modules/sd_generic"

# One-second phases, the card's speech on.
def stored(layout, extra=""):
    return ("[TrBars]\nTrBars1=1\nTrBars2=1\n[Combos]\nComb4=%d\n[Forma]\nLng=2\n[Extra]\nSpeak=1\n%s"
            % (layout, extra))

TERM_THEN_TRANSL = 1
TRANSL_THEN_BOTH = 3


def rtf(lines):
    body = "".join("%s\\par " % "".join(c if ord(c) < 128 else "\\u%d?" % ord(c) for c in line)
                   for line in lines)
    return "{\\rtf1 %s}" % body


class SpeechService:
    """speech-dispatcher on a socket of its own; each request goes to said.txt as
    "<language>|<text>"."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="keminta-speech-")
        self.socket = os.path.join(self.root, "socket")
        self.said_path = os.path.join(self.root, "said.txt")
        os.makedirs(os.path.join(self.root, "modules"))
        with open(os.path.join(self.root, "speechd.conf"), "w") as conf:
            conf.write('LogLevel 3\nLogDir "%s"\n'
                       'AudioOutputMethod "alsa"\nAudioALSADevice "null"\n'
                       'AddModule "recorder" "sd_generic" "recorder.conf"\n'
                       'DefaultModule recorder\nDefaultLanguage "en"\n' % self.root)
        with open(os.path.join(self.root, "modules", "recorder.conf"), "w") as conf:
            conf.write('GenericExecuteSynth "printf \\\'%%s|%%s\\\\n\\\' \\\'$LANGUAGE\\\' \\\'$DATA\\\' >> %s"\n'
                       % self.said_path)
            for language in ("en", "ru", "el", "de"):
                conf.write('AddVoice "%s" "male1" "%s"\nGenericLanguage "%s" "%s" "utf-8"\n'
                           % (language, language, language, language))
        self.process = None

    def start(self):
        self.process = subprocess.Popen(
            [SPEECH_DISPATCHER, "-s", "-t", "0", "-C", self.root, "-c", "unix_socket", "-S", self.socket,
             "-P", os.path.join(self.root, "pid"), "-L", self.root],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not rig.wait_for(lambda: os.path.exists(self.socket), 10):
            raise AssertionError("the speech service did not start")
        return self

    def end(self):
        """Ends the service (also a frozen one); what it said stays."""
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGCONT)
            self.process.terminate()
            self.process.wait(10)
        if os.path.exists(self.socket):
            os.unlink(self.socket)

    def freeze(self, frozen=True):
        """A service that stops answering (its socket still takes connections), and again."""
        self.process.send_signal(signal.SIGSTOP if frozen else signal.SIGCONT)

    def stop(self):
        self.end()
        shutil.rmtree(self.root, ignore_errors=True)

    @property
    def address(self):
        return "unix_socket:" + self.socket

    def said(self):
        """[(language, text), ...] in the order the requests came."""
        if not os.path.exists(self.said_path):
            return []
        with open(self.said_path, encoding="utf-8") as said:
            return [tuple(line.split("|", 1)) for line in said.read().splitlines()]


@rig.need_rig
@rig.run_only_if(SPEECH_DISPATCHER and os.path.exists(GENERIC_MODULE), "speech-dispatcher is not installed")
class SpeechTest(rig.DesktopTestCase):
    accessible = True

    def setUp(self):
        super().setUp()
        self.service = SpeechService().start()
        self.addCleanup(self.service.stop)
        self.desktop.env["SPEECHD_ADDRESS"] = self.service.address
        self.addCleanup(self.desktop.env.pop, "SPEECHD_ADDRESS", None)

    def said_from(self, first, count, timeout=15):
        """The requests from the first one saying `first` on, once there are count of them."""
        def enough():
            said = self.service.said()
            texts = [text for _, text in said]
            return first in texts and len(said) - texts.index(first) >= count and said[texts.index(first):]
        found = rig.wait_for(enough, timeout)
        self.assertTrue(found, "said: %r" % (self.service.said(),))
        return found[:count]

    def test_off_loads_no_plugin_and_reaches_no_service(self):
        app = self.launch({"kmnt.ini": stored(TERM_THEN_TRANSL).replace("Speak=1", "Speak=0"),
                           "kwords.rtf": rtf(["cat#кошка", "dog#собака"])})
        self.wait_first_tick(app)
        time.sleep(2.5)   # two phases and more
        with open("/proc/%d/maps" % app.pid) as maps:
            loaded = maps.read()
        self.assertNotIn("texttospeech", loaded)
        self.assertNotIn("libspeechd", loaded)
        threads = []
        for task in os.listdir("/proc/%d/task" % app.pid):
            with open("/proc/%d/task/%s/comm" % (app.pid, task)) as comm:
                threads.append(comm.read().strip())
        self.assertNotIn("Speech", threads)
        self.assertEqual(self.service.said(), [])

    def test_each_half_once_in_order_in_its_language(self):
        app = self.launch({"kmnt.ini": stored(TERM_THEN_TRANSL), "kwords.rtf": rtf(["Cat#кошка", "dog#собака"])})
        self.assertEqual(self.said_from("Cat", 5),
                         [("en", "Cat"), ("ru", "кошка"), ("en", "dog"), ("ru", "собака"), ("en", "Cat")])
        self.assertEqual(app.stderr(), "")

    def test_a_german_list_is_said_in_german(self):
        german = ["der Hund#собака", "die Katze#кошка", "das Haus#дом", "die Straße#улица",
                  "das Mädchen#девочка", "das Frühstück#завтрак", "der Kühlschrank#холодильник",
                  "das Wörterbuch#словарь", "der Bahnhof#вокзал", "schön#красивый"]
        self.launch({"kmnt.ini": stored(TERM_THEN_TRANSL), "kwords.rtf": rtf(german)})
        said = self.said_from("der Hund", 4)
        self.assertEqual(said, [("de", "der Hund"), ("ru", "собака"), ("de", "die Katze"), ("ru", "кошка")])

    def test_repeating_layout_says_only_the_new_half(self):
        # Translation, then both: the translation comes first and is not said again.
        self.launch({"kmnt.ini": stored(TRANSL_THEN_BOTH), "kwords.rtf": rtf(["cat#γάτα", "dog#σκύλος"])})
        self.assertEqual(self.said_from("γάτα", 5),
                         [("el", "γάτα"), ("en", "cat"), ("el", "σκύλος"), ("en", "dog"), ("el", "γάτα")])

    def test_a_half_over_200_characters_is_not_said(self):
        long_term = "word " * 40 + "w"   # 201 characters
        self.launch({"kmnt.ini": stored(TERM_THEN_TRANSL), "kwords.rtf": rtf([long_term + "#кошка", "dog#собака"])})
        said = self.said_from("кошка", 4)
        self.assertEqual(said, [("ru", "кошка"), ("en", "dog"), ("ru", "собака"), ("ru", "кошка")])
        self.assertNotIn(long_term, [text for _, text in self.service.said()])

    def test_a_half_too_long_to_say_is_marked_on_the_card(self):
        long_term = "word " * 40 + "w"   # 201 characters
        ini = "[TrBars]\nTrBars1=30\nTrBars2=30\n[Forma]\nLng=2\n[Extra]\nSpeak=1\n"
        app = self.launch({"kmnt.ini": ini, "kwords.rtf": rtf([long_term + "#кошка", "dog#собака"])})
        card = app.card()
        orange = (255, 128, 0)

        def marks():
            shot = self.desktop.screenshot("marks")
            x = card.x + 2   # inside the left border line, above Pause
            return tuple(self.desktop.pixel(shot, x, card.y + y) == orange for y in (5, 24))

        self.assertTrue(rig.wait_for(lambda: marks() == (True, False), 5), "no mark for the long term")
        app.click_card_button("next")   # the next entry, said
        self.assertTrue(rig.wait_for(lambda: ("en", "dog") in self.service.said(), 5))
        self.assertTrue(rig.wait_for(lambda: marks() == (False, False), 5), "the mark stayed for a short half")

    def assert_quiet(self, seconds=3):
        before = len(self.service.said())
        time.sleep(seconds)
        self.assertEqual(self.service.said()[before:], [], "said while it should be quiet")

    def test_nothing_while_paused_or_snoozed(self):
        app = self.launch({"kmnt.ini": stored(TERM_THEN_TRANSL), "kwords.rtf": rtf(["cat#кошка", "dog#собака"])})
        self.said_from("cat", 2)
        app.click_card_button("pause")
        time.sleep(0.5)
        self.assert_quiet()
        # ">>" on a paused card steps to the next entry, silently.
        app.click_card_button("next")
        self.assert_quiet(1.5)
        app.click_card_button("pause")   # on again
        self.assertTrue(rig.wait_for(lambda: len(self.service.said()) > 0 and self.service.said()[-1][1] != "", 5))
        count = len(self.service.said())
        self.assertTrue(rig.wait_for(lambda: len(self.service.said()) > count, 5), "nothing said after the pause")

        # The tray's pause for 15 minutes.
        icon = app.tray_icon()
        self.assertTrue(icon, "no tray icon")
        self.desktop.click(icon.x + icon.width // 2, icon.y + icon.height // 2, button=3)
        self.assertTrue(rig.wait_for(app.popup_menu, 5), "the tray menu did not open")
        self.desktop.key("Down", "Down", "Return")
        self.assertTrue(rig.wait_for(lambda: app.card() is None, 5), "the snoozed card stayed")
        time.sleep(0.5)
        self.assert_quiet()

    def said_after(self, count, timeout=10):
        """Whether something more than the first count requests gets said."""
        return rig.wait_for(lambda: len(self.service.said()) > count, timeout)

    def assert_exit_quick(self, app):
        app.exit_through_tray_menu()
        pressed = time.monotonic()
        self.assertIsNotNone(app.wait(10), "Exit did not end the program")
        # Half a second for the speech thread at most, the rest for the program's own end.
        self.assertLess(time.monotonic() - pressed, 1.0, "Exit waited for the speech service")

    def test_a_click_on_the_card_says_it_again_with_speech_off_too(self):
        ini = "[TrBars]\nTrBars1=30\nTrBars2=30\n[Forma]\nLng=2\n[Extra]\nSpeak=0\n"
        app = self.launch({"kmnt.ini": ini, "kwords.rtf": rtf(["cat#кошка", "dog#собака"])})
        card = app.card()
        self.assertTrue(card, "no card")
        time.sleep(1)
        self.assertEqual(self.service.said(), [], "said with speech off")
        self.desktop.click(card.x + card.width // 2, card.y + 12)   # the caption
        self.assertEqual(self.said_from("cat", 1), [("en", "cat")])
        self.desktop.click(card.x + card.width // 2, card.y + 12)
        self.assertEqual(self.said_from("cat", 2), [("en", "cat"), ("en", "cat")])
        # A drag of the card is no click.
        count = len(self.service.said())
        self.desktop.tool(["xdotool", "mousemove", str(card.x + card.width // 2), str(card.y + 12),
                           "mousedown", "1", "mousemove", str(card.x + card.width // 2 + 40), str(card.y + 60),
                           "mouseup", "1"])
        self.assertTrue(rig.wait_for(lambda: app.card().x != card.x, 3), "the card was not dragged")
        time.sleep(1)
        self.assertEqual(self.service.said()[count:], [], "a drag said the card")

    def test_first_half_said_soon_after_it_appears(self):
        german = ["der Hund#собака", "die Katze#кошка", "das Haus#дом", "die Straße#улица",
                  "das Mädchen#девочка", "das Frühstück#завтрак", "der Kühlschrank#холодильник",
                  "das Wörterbuch#словарь", "der Bahnhof#вокзал", "schön#красивый"]
        app = self.launch({"kmnt.ini": stored(TERM_THEN_TRANSL), "kwords.rtf": rtf(german)})
        # The card comes up empty; its first tick writes the settings (hiding the
        # settings window) and shows the first half at once.
        written = os.stat(app.file("kmnt.ini")).st_mtime_ns
        self.assertTrue(rig.wait_for(lambda: os.stat(app.file("kmnt.ini")).st_mtime_ns != written, 10,
                                     interval=0.005), "no first tick")
        shown = time.monotonic()
        self.assertTrue(rig.wait_for(lambda: os.path.exists(self.service.said_path), 5, interval=0.005))
        late = time.monotonic() - shown
        print("\nthe first half was said %d ms after it appeared" % (late * 1000))
        self.assertEqual(self.service.said()[0], ("de", "der Hund"))
        # The service's own module (a shell started per request) takes its part of this.
        self.assertLess(late, 0.3)

    def test_speech_adds_no_wake_ups_to_a_shown_card(self):
        """A card showing one half for half a minute: with speech on the program wakes
        hardly more often than with it off (no timer runs while nothing is said)."""
        wakeups = {}
        for speak in (0, 1):
            ini = "[TrBars]\nTrBars1=30\nTrBars2=30\n[Forma]\nLng=2\n[Extra]\nSpeak=%d\n" % speak
            app = self.launch({"kmnt.ini": ini, "kwords.rtf": rtf(["cat#кошка", "dog#собака"])})
            if speak:
                self.said_from("cat", 1)
            time.sleep(2)
            self.assertTrue(rig.wait_idle(app.pid), "the program did not settle")
            before = rig.main_thread_wakeups(app.pid)
            time.sleep(4)
            wakeups[speak] = rig.main_thread_wakeups(app.pid) - before
            app.kill()
        print("\nwake-ups in 4 s on a shown card: speech off %d, on %d" % (wakeups[0], wakeups[1]))
        # A stray event or two from the desktop may come; a timer would wake it every second.
        self.assertLessEqual(wakeups[1], wakeups[0] * 1.5 + 3)

    def test_service_stopped_and_started_while_the_card_speaks(self):
        app = self.launch({"kmnt.ini": stored(TERM_THEN_TRANSL),
                           "kwords.rtf": rtf(["cat#кошка", "dog#собака", "owl#сова"])})
        self.said_from("cat", 2)
        for _ in range(2):
            self.service.end()
            time.sleep(3.5)   # three halves and more without a service
            self.assertTrue(app.running(), "the program ended without its speech service:\n" + app.output())
            count = len(self.service.said())
            self.service.start()
            self.assertTrue(self.said_after(count + 1), "speech did not come back: %r" % self.service.said()[count:])
            # The new connection says the halves as the first one did: each in its language.
            halves = {("en", "cat"), ("ru", "кошка"), ("en", "dog"), ("ru", "собака"), ("en", "owl"), ("ru", "сова")}
            self.assertLessEqual(set(self.service.said()[count:]), halves)
        self.assert_exit_quick(app)

    def test_service_that_stops_answering_neither_blocks_the_card_nor_exit(self):
        app = self.launch({"kmnt.ini": stored(TERM_THEN_TRANSL),
                           "kwords.rtf": rtf(["cat#кошка", "dog#собака", "owl#сова"])})
        self.said_from("cat", 2)
        self.service.freeze()
        time.sleep(4.5)   # a request times out, the reconnect then waits on the frozen service
        self.assertTrue(app.running())
        count = len(self.service.said())
        self.service.freeze(False)
        self.assertTrue(self.said_after(count + 1), "speech did not come back after the freeze")
        # Frozen again, with the speech thread waiting for an answer at Exit.
        self.service.freeze()
        time.sleep(1.5)
        self.assert_exit_quick(app)
        self.assertEqual(app.process.returncode, 0)


@rig.need_rig
class NoSpeechServiceTest(rig.DesktopTestCase):
    accessible = True

    def test_option_disabled_with_the_reason_and_nothing_printed(self):
        missing = tempfile.mkdtemp(prefix="keminta-no-speech-")
        self.addCleanup(shutil.rmtree, missing, True)
        self.desktop.env["SPEECHD_ADDRESS"] = "unix_socket:" + os.path.join(missing, "socket")
        self.addCleanup(self.desktop.env.pop, "SPEECHD_ADDRESS", None)
        # Ten-second phases: the settings window, brought back, stays up while the test looks.
        ini = "[TrBars]\nTrBars1=10\n[Forma]\nLng=1\n[Extra]\nSpeak=1\n"
        app = self.launch({"kmnt.ini": ini, "kwords.rtf": rtf(["cat#кошка"])})
        self.wait_first_tick(app)
        self.assertTrue(app.restore_by_double_click())
        app.click_control("More", "page tab")
        self.assertTrue(rig.wait_for(lambda: not app.control_state("Speak", "check box")[0], 10),
                        "the option stayed enabled")
        enabled, reason = app.control_state("Speak", "check box")
        self.assertTrue(reason.startswith("No speech service: "), reason)
        self.assertIsNone(app.error_box())
        time.sleep(1)
        self.assertEqual(app.stderr(), "")


if __name__ == "__main__":
    rig.main()
