#!/usr/bin/python3
# The pointer (and a keyboard) of a headless mutter, moved through its remote-desktop service
# (a session lives as long as the connection that made it, so this process
# stays up). Lines in: "set X Y", "press N", "release N"; each answered "ok"
# or "error ...".
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

BUS = "org.gnome.Mutter.RemoteDesktop"
SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
# evdev's BTN_LEFT, BTN_RIGHT, BTN_MIDDLE
BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}

conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(path, iface, method, args=None):
    return conn.call_sync(BUS, path, iface, method, args, None, Gio.DBusCallFlags.NONE, 30000, None)


path = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession").unpack()[0]
call(path, SESSION, "Start")
# A key tapped makes the session's keyboard: without one the seat has none and
# no window ever gets the keyboard focus.
for down in (True, False):
    call(path, SESSION, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (0xFFE1, down)))  # Shift_L


def move(dx, dy):
    call(path, SESSION, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (dx, dy)))


last = None
print("ready", flush=True)
for line in sys.stdin:
    verb, *args = line.split()
    try:
        if verb == "set":
            # Without a screen-cast stream only relative motion is offered:
            # into the top-left corner first, then out to the point; after
            # that straight from the last point, so a held drag never passes
            # through the corner.
            x, y = float(args[0]), float(args[1])
            if last is None:
                move(-100000.0, -100000.0)
                move(x, y)
            else:
                move(x - last[0], y - last[1])
            last = (x, y)
        elif verb in ("press", "release"):
            call(path, SESSION, "NotifyPointerButton", GLib.Variant("(ib)", (BUTTONS[int(args[0])], verb == "press")))
        else:
            raise ValueError(verb)
        print("ok", flush=True)
    except Exception as e:  # noqa: BLE001 - every failure is reported to the test
        print("error", str(e).replace("\n", " "), flush=True)
