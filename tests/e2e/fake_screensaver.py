"""A stand-in for the desktop's screen saver service: owns org.freedesktop.ScreenSaver
on the session bus and writes every request to a log (JSON lines). Like the real
services it drops the inhibitions of a client that leaves the bus, and SetActive
switches it on or off with an ActiveChanged signal."""

import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.ScreenSaver"


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.bus = bus
        self.log = log
        self.next_cookie = 1
        self.held = {}      # cookie -> sender
        self.watches = {}   # sender -> watch
        self.active = False

    def write(self, **event):
        self.log.write(json.dumps(event) + "\n")
        self.log.flush()

    @dbus.service.method(INTERFACE, in_signature="ss", out_signature="u", sender_keyword="sender")
    def Inhibit(self, application, reason, sender=None):
        cookie = self.next_cookie
        self.next_cookie += 1
        self.held[cookie] = sender
        if sender not in self.watches:
            self.watches[sender] = self.bus.watch_name_owner(
                sender, lambda owner, sender=sender: self.owner_changed(sender, owner))
        self.write(call="Inhibit", application=str(application), reason=str(reason), sender=str(sender),
                   cookie=cookie)
        return dbus.UInt32(cookie)

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="", sender_keyword="sender")
    def UnInhibit(self, cookie, sender=None):
        cookie = int(cookie)
        known = self.held.pop(cookie, None) is not None
        self.write(call="UnInhibit", cookie=cookie, sender=str(sender), known=known)

    @dbus.service.method(INTERFACE, in_signature="", out_signature="b")
    def GetActive(self):
        return dbus.Boolean(self.active)

    @dbus.service.method(INTERFACE, in_signature="b", out_signature="b")
    def SetActive(self, active):
        if bool(active) != self.active:
            self.active = bool(active)
            self.ActiveChanged(self.active)
        return dbus.Boolean(True)

    @dbus.service.signal(INTERFACE, signature="b")
    def ActiveChanged(self, active):
        self.write(call="ActiveChanged", active=bool(active))

    def owner_changed(self, sender, owner):
        if owner:
            return
        for cookie in [c for c, s in self.held.items() if s == sender]:
            del self.held[cookie]
            self.write(call="SenderGone", cookie=cookie, sender=str(sender))


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    with open(sys.argv[1], "a") as log:
        service = ScreenSaver(bus, log)
        name = dbus.service.BusName(INTERFACE, bus, do_not_queue=True)
        print("ready", flush=True)
        GLib.MainLoop().run()
        del name, service


if __name__ == "__main__":
    main()
