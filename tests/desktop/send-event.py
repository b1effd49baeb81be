#!/usr/bin/python3
"""Sends input to a dialog with XSendEvent, as any other program on the
display can: the server marks such events as sent.

    send-event.py WINDOW key KEYSYM   a press and a release of the key, to
                                      the window that takes the toplevel's
                                      keys (GDK's focus window, a child at
                                      -1,-1 when there is one)
    send-event.py WINDOW click X Y    a press and a release of the first
                                      button at X,Y in the window
Needs python3-xlib.
"""
import sys

from Xlib import X, XK, display
from Xlib.protocol import event


def key_window(window):
    for child in window.query_tree().children:
        geometry = child.get_geometry()
        if geometry.x == -1 and geometry.y == -1:
            return child
    return window


def click(shown, root, window, x, y):
    place = root.translate_coords(window, x, y)
    for kind, mask, state in (
            (event.ButtonPress, X.ButtonPressMask, 0),
            (event.ButtonRelease, X.ButtonReleaseMask, X.Button1Mask)):
        sent = kind(time=X.CurrentTime, root=root, window=window,
                    same_screen=1, child=X.NONE, root_x=place.x,
                    root_y=place.y, event_x=x, event_y=y, state=state,
                    detail=1)
        window.send_event(sent, event_mask=mask)
    shown.sync()


def main():
    if not ((len(sys.argv) == 4 and sys.argv[2] == "key") or
            (len(sys.argv) == 5 and sys.argv[2] == "click")):
        sys.exit(__doc__)
    shown = display.Display()
    root = shown.screen().root
    top = shown.create_resource_object("window", int(sys.argv[1], 0))
    if sys.argv[2] == "click":
        click(shown, root, top, int(sys.argv[3]), int(sys.argv[4]))
        return
    window = key_window(top)
    detail = shown.keysym_to_keycode(XK.string_to_keysym(sys.argv[3]))
    place = window.translate_coords(root, 0, 0)
    for kind, mask in ((event.KeyPress, X.KeyPressMask),
                       (event.KeyRelease, X.KeyReleaseMask)):
        sent = kind(time=X.CurrentTime, root=root, window=window,
                    same_screen=1, child=X.NONE, root_x=place.x,
                    root_y=place.y, event_x=0, event_y=0, state=0,
                    detail=detail)
        window.send_event(sent, event_mask=mask)
    shown.sync()


main()
