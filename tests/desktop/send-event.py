#!/usr/bin/python3
"""Sends input to a window with XSendEvent, as another program can: the
server marks such events as sent, and delivers them whatever has the focus.

    send-event.py WINDOW key KEYSYM      a press and a release of the key
    send-event.py WINDOW click X Y       a press and a release of button 1
Needs python3-xlib.
"""
import sys

from Xlib import X, XK, display
from Xlib.protocol import event


def main():
    if len(sys.argv) < 4 or sys.argv[2] not in ("key", "click"):
        sys.exit(__doc__)
    shown = display.Display()
    window = shown.create_resource_object("window", int(sys.argv[1], 0))
    root = shown.screen().root
    if sys.argv[2] == "key":
        detail = shown.keysym_to_keycode(XK.string_to_keysym(sys.argv[3]))
        kinds = (event.KeyPress, event.KeyRelease)
        x = y = 0
        masks = X.KeyPressMask | X.KeyReleaseMask
    else:
        detail = 1
        kinds = (event.ButtonPress, event.ButtonRelease)
        x, y = int(sys.argv[3]), int(sys.argv[4])
        masks = X.ButtonPressMask | X.ButtonReleaseMask
    origin = window.translate_coords(root, 0, 0)
    for kind in kinds:
        sent = kind(time=X.CurrentTime, root=root, window=window,
                    same_screen=1, child=X.NONE, root_x=x - origin.x,
                    root_y=y - origin.y, event_x=x, event_y=y,
                    state=X.Button1Mask if kind is event.ButtonRelease else 0,
                    detail=detail)
        window.send_event(sent, event_mask=masks, propagate=True)
    shown.sync()


main()
