"""A stand-in for the compositor's idle monitor (org.gnome.Mutter.IdleMonitor) on the
session bus. Idle watches fire whenever the test calls SetIdle(true); user-active
watches fire once at SetIdle(false) and are gone, as the compositor's do. Every call
is printed (JSON lines) on standard output."""

import json

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.gnome.Mutter.IdleMonitor"
CONTROL = "org.example.FakeIdleMonitor"


class IdleMonitor(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/gnome/Mutter/IdleMonitor/Core")
        self.next_id = 1
        self.idle_watches = {}   # id -> interval
        self.active_watches = set()

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    @dbus.service.method(INTERFACE, in_signature="t", out_signature="u")
    def AddIdleWatch(self, interval):
        watch = self.new_id()
        self.idle_watches[watch] = int(interval)
        print(json.dumps({"call": "AddIdleWatch", "interval": int(interval), "id": watch}), flush=True)
        return dbus.UInt32(watch)

    @dbus.service.method(INTERFACE, in_signature="", out_signature="u")
    def AddUserActiveWatch(self):
        watch = self.new_id()
        self.active_watches.add(watch)
        return dbus.UInt32(watch)

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def RemoveWatch(self, watch):
        self.idle_watches.pop(int(watch), None)
        self.active_watches.discard(int(watch))
        print(json.dumps({"call": "RemoveWatch", "id": int(watch)}), flush=True)

    @dbus.service.signal(INTERFACE, signature="u")
    def WatchFired(self, watch):
        pass

    @dbus.service.method(CONTROL, in_signature="b", out_signature="")
    def SetIdle(self, idle):
        if idle:
            for watch in list(self.idle_watches):
                self.WatchFired(dbus.UInt32(watch))
        else:
            for watch in sorted(self.active_watches):
                self.WatchFired(dbus.UInt32(watch))
            self.active_watches.clear()


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    monitor = IdleMonitor(bus)
    name = dbus.service.BusName("org.gnome.Mutter.IdleMonitor", bus, do_not_queue=True)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, monitor


if __name__ == "__main__":
    main()
