#!/usr/bin/python3
"""Sets the opacity a compositing manager draws a window with, as any
program on the display can: _NET_WM_WINDOW_OPACITY on the window's top-level
frame (the child of the root holding it).

    opacity.py WINDOW PERCENT
Needs python3-xlib.
"""
import sys

from Xlib import Xatom, display


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    shown = display.Display()
    root = shown.screen().root
    window = shown.create_resource_object("window", int(sys.argv[1], 0))
    while True:
        parent = window.query_tree().parent
        if parent.id == root.id:
            break
        window = parent
    opacity = 0xFFFFFFFF * int(sys.argv[2]) // 100
    window.change_property(shown.intern_atom("_NET_WM_WINDOW_OPACITY"),
                           Xatom.CARDINAL, 32, [opacity])
    shown.sync()


main()
