#!/usr/bin/python3
"""Creates COUNT small windows in the screen's top left corner, mapped or
not, as a program with many menus and tooltips does, prints "ready" and
keeps them until it is ended.

    many-windows.py COUNT mapped|unmapped
Needs python3-xlib.
"""
import sys

from Xlib import X, display


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("mapped", "unmapped"):
        sys.exit(__doc__)
    shown = display.Display()
    screen = shown.screen()
    for i in range(int(sys.argv[1])):
        window = screen.root.create_window(
            i % 20, i % 20, 10, 10, 0, screen.root_depth, X.InputOutput,
            X.CopyFromParent, background_pixel=screen.black_pixel,
            override_redirect=True)
        if sys.argv[2] == "mapped":
            window.map()
    shown.sync()
    print("ready", flush=True)
    sys.stdin.read()


main()
