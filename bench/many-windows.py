#!/usr/bin/python3
"""Creates COUNT small windows in the screen's top left corner, mapped or
not, as a program with many menus and tooltips does, prints "ready" and
keeps them until it is ended. With blink, one more window there is mapped
and unmapped again ten times a second meanwhile, as a tooltip comes and
goes.

    many-windows.py COUNT mapped|unmapped [blink]
Needs python3-xlib.
"""
import select
import sys

from Xlib import X, display


def main():
    if (len(sys.argv) not in (3, 4) or
            sys.argv[2] not in ("mapped", "unmapped") or
            sys.argv[3:] not in ([], ["blink"])):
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
    if sys.argv[3:] != ["blink"]:
        sys.stdin.read()
        return
    tooltip = screen.root.create_window(
        30, 30, 10, 10, 0, screen.root_depth, X.InputOutput,
        X.CopyFromParent, background_pixel=screen.black_pixel,
        override_redirect=True)
    mapped = False
    while not select.select([sys.stdin], [], [], 0.05)[0]:
        if mapped:
            tooltip.unmap()
        else:
            tooltip.map()
        mapped = not mapped
        shown.sync()


main()
