"""sway, a tiling window manager that ignores the card's wishes, with the configuration
snippet the README gives: the card floats on every workspace where it was stored, above
a floating window, and never takes the focus (typing keeps reaching the window the user
types into), also after it hid for a full-screen window and came back.

sway refuses to run as root: it and every program of the test run as nobody."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import kemintarig as rig

HERE = os.path.dirname(os.path.abspath(__file__))
README = os.path.join(HERE, "..", "..", "README.md")
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
SETTINGS = "[TrBars]\nTrBars1=3\nTrBars2=3\n[Forma]\ntop=300\nleft=500\n[Extra]\nAwayMinutes=0\nPauseFullScreen=1\n"
WORDS = b"{\\rtf1 cat#dog\\par bird#fish\\par}"


def readme_snippet():
    """The sway and i3 lines of the README: what users copy is what is tested."""
    blocks, block = [], None
    with open(README, encoding="utf-8") as text:
        for line in text:
            if line.startswith("```"):
                if block is not None:
                    blocks.append("".join(block))
                block = [] if block is None else None
            elif block is not None:
                block.append(line)
    return next(block for block in blocks if "for_window" in block)


@rig.run_only_if(all(shutil.which(p) for p in ("sway", "swaymsg", "Xwayland", "wtype", "xev", "xmessage")),
                 "sway, Xwayland, wtype, xev and xmessage are needed (Debian sway, xwayland, wtype, x11-utils)")
class SwayTest(unittest.TestCase):

    def setUp(self):
        if not rig.BINARY or not os.path.exists(rig.BINARY):
            raise RuntimeError("KEMINTA_BINARY must name the built keminta program")
        self.root = tempfile.mkdtemp(prefix="keminta-sway-")
        self.processes = []
        self.addCleanup(self.stop)
        runtime, config, app = (os.path.join(self.root, name) for name in ("runtime", "config/sway", "app"))
        for folder in (runtime, config, app, os.path.join(self.root, "home")):
            os.makedirs(folder)
        os.chmod(runtime, 0o700)
        with open(os.path.join(config, "config"), "w") as out:
            out.write("xwayland enable\noutput HEADLESS-1 resolution 1024x768\n"
                      "for_window [class=\"Xmessage\"] floating enable\n"
                      "exec sh -c 'echo $DISPLAY > %s/display'\n" % self.root + readme_snippet())
        shutil.copy2(rig.BINARY, app)
        module = os.path.join(os.path.dirname(rig.BINARY), "keminta-packages.so")
        if os.path.exists(module):
            shutil.copy2(module, app)
        with open(os.path.join(app, "kmnt.ini"), "w") as out:
            out.write(SETTINGS)
        with open(os.path.join(app, "kwords.rtf"), "wb") as out:
            out.write(WORDS)
        subprocess.run(["chown", "-R", "65534:65534", self.root], check=True)
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("XDG_", "WAYLAND_", "DBUS_", "QT_", "DISPLAY", "SWAYSOCK", "I3SOCK"))}
        self.env.update({"HOME": os.path.join(self.root, "home"), "XDG_RUNTIME_DIR": runtime,
                         "XDG_CONFIG_HOME": os.path.join(self.root, "config"), "LANG": "C.UTF-8",
                         "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1"})
        self.start("sway", ["sway"])
        sockets = rig.wait_for(lambda: [n for n in os.listdir(runtime) if n.startswith("sway-ipc.")], 10)
        self.assertTrue(sockets, "sway did not start:\n" + self.log("sway"))
        display_file = os.path.join(self.root, "display")
        def display():
            if os.path.exists(display_file):
                with open(display_file) as text:
                    return text.read().strip()
            return None
        self.assertTrue(rig.wait_for(display, 10), "Xwayland did not start:\n" + self.log("sway"))
        self.env.update({"SWAYSOCK": os.path.join(runtime, sockets[0]), "WAYLAND_DISPLAY": "wayland-1",
                         "XDG_SESSION_TYPE": "wayland", "DISPLAY": display()})
        self.app_folder = app

    def start(self, name, command):
        log = open(os.path.join(self.root, name + ".log"), "wb")
        process = subprocess.Popen(NOBODY + command, env=self.env, stdout=log, stderr=log, cwd=self.root)
        self.processes.append((process, log))
        return process

    def log(self, name):
        with open(os.path.join(self.root, name + ".log"), "rb") as log:
            return log.read().decode(errors="replace")

    def stop(self):
        for process, log in reversed(self.processes):
            rig.end_process(process)
            log.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def swaymsg(self, *arguments):
        result = subprocess.run(NOBODY + ["swaymsg", "-r"] + list(arguments), env=self.env, capture_output=True,
                                timeout=10)
        return json.loads(result.stdout or b"null")

    def windows(self):
        """{name: (workspace, container)} of every X11 window sway manages."""
        found = {}

        def walk(node, workspace):
            if node.get("type") == "workspace":
                workspace = node["name"]
            if node.get("window"):
                found[node["name"]] = (workspace, node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, workspace)
        walk(self.swaymsg("-t", "get_tree"), None)
        return found

    def floating_order(self, workspace):
        """The names of the floating windows of a workspace, bottom to top."""
        for output in self.swaymsg("-t", "get_tree")["nodes"]:
            for node in output["nodes"]:
                if node["name"] == workspace:
                    return [child["name"] for child in node["floating_nodes"]]
        return []

    def card(self):
        return self.windows().get("keminta")

    def typed(self, text):
        """Types text; True when the window logging keys got every letter of it. A new
        virtual keyboard's first key goes to setting up its keymap: a shift goes first."""
        def counts():
            log = self.log("typing")
            return [log.count('(keysym 0x%x, %s)' % (ord(c), c)) for c in text]
        before = counts()
        subprocess.run(NOBODY + ["wtype", "-k", "Shift_L", "-s", "100", text], env=self.env, check=True,
                       timeout=10)
        return rig.wait_for(lambda: all(now > then for now, then in zip(counts(), before)), 3)

    def assert_card_placed_unfocused_and_on_top(self, why, letters):
        found = rig.wait_for(self.card, 5)
        self.assertTrue(found, "no card " + why)
        workspace, card = found
        self.assertTrue(rig.wait_for(lambda: (self.card()[1]["rect"]["x"], self.card()[1]["rect"]["y"]) == (500, 300),
                                     5), "the card is at %s %s" % (self.card()[1]["rect"], why))
        workspace, card = self.card()
        self.assertTrue(card["sticky"], "the card is not on every workspace " + why)
        self.assertEqual(card["type"], "floating_con")
        self.assertFalse(self.card()[1]["focused"], "the card has the focus " + why)
        self.assertTrue(rig.wait_for(lambda: self.floating_order(workspace)[-1:] == ["keminta"], 3),
                        "the card is below %s %s" % (self.floating_order(workspace), why))
        self.assertTrue(self.typed(letters), "typing did not reach the window being typed into %s:\n%s\n%s" % (
            why, self.log("typing")[-600:], self.windows()))

    def test_card_floats_where_stored_above_floating_windows_and_never_takes_the_focus(self):
        keminta = self.start("keminta", [os.path.join(self.app_folder, "keminta")])
        self.assertTrue(rig.wait_for(self.card, 15), "the card did not appear:\n" + self.log("keminta"))
        # The window the user types into (it logs its keys), and another floating window.
        self.start("typing", ["stdbuf", "-oL", "xev", "-event", "keyboard", "-name", "typing"])
        self.assertTrue(rig.wait_for(lambda: "typing" in self.windows(), 10))
        self.start("floating", ["xmessage", "-title", "floating", "another floating window"])
        self.assertTrue(rig.wait_for(lambda: "floating" in self.windows(), 10))
        self.swaymsg("[title=typing] focus")
        self.assert_card_placed_unfocused_and_on_top("at the start", "abc")

        self.swaymsg("workspace 2")
        self.assertTrue(rig.wait_for(lambda: self.card() and self.card()[0] == "2", 5),
                        "the card is not on the other workspace")
        self.swaymsg("workspace 1")
        self.swaymsg("[title=typing] focus")

        # Hidden for a full-screen window, and back.
        self.swaymsg("[title=typing] fullscreen enable")
        self.assertTrue(rig.wait_for(lambda: not self.card(), 5), "the card stayed over a full-screen window")
        self.swaymsg("[title=typing] fullscreen disable")
        self.assertTrue(rig.wait_for(lambda: self.windows().get("typing", (0, {}))[1].get("focused"), 3))
        self.assert_card_placed_unfocused_and_on_top("after full screen", "def")

        self.assertIsNone(keminta.poll())
        self.assertEqual(self.log("keminta"), "", "the program printed something")


if __name__ == "__main__":
    rig.main()
