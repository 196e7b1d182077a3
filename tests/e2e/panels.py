"""Tray hosts of today's desktops for the end-to-end rig: LXQt's and XFCE's panels as
StatusNotifierItem hosts on the rig's private session bus, and the item the program
exports there, read and driven as a host would."""

import json
import os
import re
import shutil

import kemintarig as rig

CONFIG = os.path.join(rig.HERE, "desktops")
WATCHER = ("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher")
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"

PANELS = {
    "lxqt": ["lxqt-panel"],
    "xfce": ["xfce4-panel", "--disable-wm-check"],
}


def busctl(desktop, *args, check=True):
    return desktop.tool(["busctl", "--user", "--json=short", "--"] + list(args), check=check)


def unpack(value):
    """busctl's JSON ({"type": ..., "data": ...} around variants) as plain Python values."""
    if isinstance(value, dict) and set(value) == {"type", "data"}:
        return unpack(value["data"])
    if isinstance(value, dict):
        return {key: unpack(item) for key, item in value.items()}
    if isinstance(value, list):
        return [unpack(item) for item in value]
    return value


class Panel:
    """One panel process on the rig's desktop."""

    def __init__(self, desktop, kind):
        self.desktop = desktop
        self.kind = kind

    def start(self):
        shutil.copytree(CONFIG, self.desktop.path("config"), dirs_exist_ok=True)
        self.desktop._start("panel-" + self.kind, PANELS[self.kind])
        if not rig.wait_for(self.host_registered, 20):
            raise RuntimeError("%s did not register a StatusNotifier host" % self.kind)
        return self

    def stop(self):
        self.desktop._stop("panel-" + self.kind)
        rig.wait_for(lambda: not self.watcher_present(), 10)

    def watcher_present(self):
        names = busctl(self.desktop, "list", "--acquired", check=False)
        return WATCHER[0] in names

    def host_registered(self):
        text = busctl(self.desktop, "get-property", *WATCHER, "IsStatusNotifierHostRegistered", check=False)
        return bool(text) and unpack(json.loads(text)) is True

    def items(self):
        """(service, path) of every registered item."""
        text = busctl(self.desktop, "get-property", *WATCHER, "RegisteredStatusNotifierItems", check=False)
        if not text:
            return []
        found = []
        for entry in unpack(json.loads(text)):
            service, _, path = entry.partition("/")
            found.append((service, "/" + path if path else "/StatusNotifierItem"))
        return found

    def screenshot_icon_box(self, shot):
        """The bounding box (x0, y0, x1, y1) of the program's green card icon in the panel."""
        text = self.desktop.tool(["convert", shot, "-crop", "1024x40+0+0", "-depth", "8", "txt:-"])
        xs, ys = [], []
        for match in re.finditer(r"^(\d+),(\d+): \((\d+),(\d+),(\d+)", text, re.M):
            x, y, r, g, b = (int(v) for v in match.groups())
            if x > 700 and g > r + 40 and g > b + 40:
                xs.append(x)
                ys.append(y)
        return (min(xs), min(ys), max(xs), max(ys)) if xs else None

    def icon_centre(self, name):
        box = self.screenshot_icon_box(self.desktop.screenshot(name))
        return ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2) if box else None


class Item:
    """The program's StatusNotifierItem, as a host sees it."""

    def __init__(self, desktop, service, path):
        self.desktop = desktop
        self.service = service
        self.path = path

    def prop(self, name, interface=ITEM, path=None):
        text = busctl(self.desktop, "get-property", self.service, path or self.path, interface, name)
        return unpack(json.loads(text))

    def call(self, method, *args, interface=ITEM, path=None):
        return busctl(self.desktop, "call", self.service, path or self.path, interface, method, *args)

    def pop_program_menu(self, shown):
        """Asks the program for its own menu as a host does (ContextMenu); True once
        shown() says it is up. The panel's own menu, closed just before, may still hold
        the pointer grab on a loaded machine; a menu cannot open under another program's
        grab, so a host that calls again once the grab is gone is answered."""
        for _ in range(2):
            self.call("ContextMenu", "ii", "500", "300")
            if rig.wait_for(shown, 5):
                return True
        return False

    def menu_items(self):
        """{label: id} of the exported menu's visible top-level items."""
        layout = unpack(json.loads(self.call("GetLayout", "iias", "0", "-1", "0", interface=MENU,
                                             path=self.prop("Menu"))))
        items = {}

        def walk(node):
            if isinstance(node, list) and len(node) == 3 and isinstance(node[1], dict):
                label = node[1].get("label")
                if label and node[1].get("visible", True):
                    items[label.replace("&", "")] = node[0]
                for child in node[2]:
                    walk(child)
            elif isinstance(node, list):
                for child in node:
                    walk(child)

        walk(layout)
        return items

    def click_menu_item(self, label):
        item_id = self.menu_items()[label]
        self.call("Event", "isvu", str(item_id), "clicked", "s", "", "0", interface=MENU,
                  path=self.prop("Menu"))
