#!/usr/bin/python3
"""A stand-in for a desktop's screen saver on the session bus, for the
end-to-end tests: it owns org.freedesktop.ScreenSaver, answers Inhibit with
a fresh cookie and UnInhibit for a cookie it gave, and writes each call to
the record file, one line a call:

    Inhibit <cookie> <application name>|<reason>
    UnInhibit <cookie>
    UnInhibit-unknown <cookie>

It writes "ready" to the record once it owns the name.
Usage: fake_screensaver.py RECORD-FILE"""

import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.ScreenSaver"
PATH = "/org/freedesktop/ScreenSaver"


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, PATH)
        self.record = record
        self.next_cookie = 1
        self.held = set()

    def note(self, line):
        with open(self.record, "a", encoding="utf-8") as out:
            out.write(line + "\n")

    @dbus.service.method(NAME, in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        cookie = self.next_cookie
        self.next_cookie += 1
        self.held.add(cookie)
        self.note(f"Inhibit {cookie} {application}|{reason}")
        return dbus.UInt32(cookie)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        if cookie in self.held:
            self.held.discard(cookie)
            self.note(f"UnInhibit {cookie}")
        else:
            self.note(f"UnInhibit-unknown {cookie}")
            raise dbus.exceptions.DBusException("no such hold", name=NAME + ".Error.NotInhibited")


def main():
    record = sys.argv[1]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    service = ScreenSaver(bus, record)
    loop = GLib.MainLoop()
    signal.signal(signal.SIGTERM, lambda *_: loop.quit())
    service.note("ready")
    loop.run()
    del name


if __name__ == "__main__":
    main()
