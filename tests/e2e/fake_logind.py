"""A stand-in for logind on a bus of the test's own (standing in for the system bus):
one session, "7", whose LockedHint the session's SetLockedHint method changes with a
PropertiesChanged signal, as logind does. Found through Manager.GetSession or the
"auto" alias."""

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVICE = "org.freedesktop.login1"
SESSION = "org.freedesktop.login1.Session"
PROPERTIES = "org.freedesktop.DBus.Properties"
SESSION_PATH = "/org/freedesktop/login1/session/_37"


class Session(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.locked = False

    def properties(self):
        return {"Id": dbus.String("7"), "LockedHint": dbus.Boolean(self.locked)}

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[str(name)]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties()

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.method(SESSION, in_signature="b", out_signature="")
    def SetLockedHint(self, locked):
        self.locked = bool(locked)
        for session in SESSIONS:
            if session is not self:
                session.locked = self.locked
        # Announced on the session's own path only.
        SESSIONS[0].PropertiesChanged(SESSION, {"LockedHint": dbus.Boolean(self.locked)},
                                      dbus.Array([], signature="s"))


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="s", out_signature="o")
    def GetSession(self, session_id):
        if str(session_id) != "7":
            raise dbus.exceptions.DBusException("No session '%s' known" % session_id,
                                                name="org.freedesktop.login1.NoSuchSession")
        return dbus.ObjectPath(SESSION_PATH)


SESSIONS = []


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(dbus.bus.BusConnection.TYPE_SYSTEM)
    SESSIONS.append(Session(bus, SESSION_PATH))
    SESSIONS.append(Session(bus, "/org/freedesktop/login1/session/auto"))
    manager = Manager(bus, "/org/freedesktop/login1")
    name = dbus.service.BusName(SERVICE, bus, do_not_queue=True)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, manager


if __name__ == "__main__":
    main()
