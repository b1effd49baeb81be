#!/usr/bin/python3
"""Covers the whole screen with one window that never takes the focus, as a
notification, an on-screen display or a screen-wide overlay would, and keeps
it there until it is ended. Prints "mapped" once the server has mapped it.

    cover.py override-redirect    a window the window manager never sees
    cover.py above                a managed window, kept above the others,
                                  whose input hint refuses the focus
Needs python3-xlib.
"""
import sys

from Xlib import X, Xatom, display
from Xlib.protocol import event


def main():
    kind = sys.argv[1] if len(sys.argv) > 1 else ""
    if kind not in ("override-redirect", "above"):
        sys.exit(__doc__)
    shown = display.Display()
    screen = shown.screen()
    window = screen.root.create_window(
        0, 0, screen.width_in_pixels, screen.height_in_pixels, 0,
        screen.root_depth, X.InputOutput, X.CopyFromParent,
        background_pixel=screen.black_pixel,
        override_redirect=kind == "override-redirect",
        event_mask=X.StructureNotifyMask)
    window.set_wm_name("cover")
    if kind == "above":
        window.set_wm_hints(flags=1, input=0)  # InputHint: never focused
        state = shown.intern_atom("_NET_WM_STATE")
        window.change_property(state, Xatom.ATOM, 32,
                               [shown.intern_atom("_NET_WM_STATE_ABOVE")])
    window.map()
    while True:
        if shown.next_event().type == X.MapNotify:
            break
    # Put above anything mapped meanwhile, the dialog included.
    window.configure(stack_mode=X.Above)
    shown.sync()
    print("mapped", flush=True)
    while True:
        shown.next_event()


main()
