#!/usr/bin/python3
# The user's own window for the Wayland tests: a plain GTK window that says,
# one line each on stdout, when it is mapped, when it gains or loses the
# keyboard focus and when a button is pressed in it. Args: title [maximize].
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def say(text):
    print(text, flush=True)


win = Gtk.Window(title=sys.argv[1])
win.set_default_size(320, 200)
win.add_events(0x100 | 0x200)  # button press and release
win.connect("map-event", lambda *_: say("mapped"))
win.connect("focus-in-event", lambda *_: say("focus-in"))
win.connect("focus-out-event", lambda *_: say("focus-out"))
win.connect("button-press-event", lambda _w, e: say(f"press {int(e.x)} {int(e.y)}"))
win.connect("destroy", Gtk.main_quit)
if len(sys.argv) > 2 and sys.argv[2] == "maximize":
    win.maximize()
win.show_all()
Gtk.main()
