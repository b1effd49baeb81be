#!/usr/bin/python3
"""Maps one window that never takes the focus, as a notification, an
on-screen display or a screen-wide overlay would, and keeps it there until it
is ended. Prints "mapped" once the server has mapped it.

    cover.py KIND [WxH+X+Y] [click-through] [ring N] [opacity PERCENT]
             [then-key KEYSYM]

    KIND override-redirect   a window the window manager never sees
         above               a managed window, kept above the others, whose
                             input hint refuses the focus
    WxH+X+Y                  where it lies (the whole screen by default)
    click-through            with an empty input shape: clicks pass through
                             it, as through an annotation overlay
    ring N                   shaped to its outer N pixels: a frame drawn
                             round what it lies over, as a highlight is
    opacity PERCENT          drawn so by a compositing manager
    then-key KEYSYM          presses and releases the key through XTEST
                             right behind the request that maps it, as a
                             user's key can come in the same moment
Needs python3-xlib.
"""
import re
import sys

from Xlib import X, XK, Xatom, display
from Xlib.ext import shape, xtest


def main():
    args = sys.argv[1:]
    kind = args.pop(0) if args else ""
    if kind not in ("override-redirect", "above"):
        sys.exit(__doc__)
    shown = display.Display()
    screen = shown.screen()
    x, y = 0, 0
    width, height = screen.width_in_pixels, screen.height_in_pixels
    click_through = False
    ring = 0
    opacity = None
    key = None
    while args:
        arg = args.pop(0)
        place = re.fullmatch(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", arg)
        if place:
            width, height, x, y = (int(n) for n in place.groups())
        elif arg == "click-through":
            click_through = True
        elif arg == "ring" and args:
            ring = int(args.pop(0))
        elif arg == "opacity" and args:
            opacity = 0xFFFFFFFF * int(args.pop(0)) // 100
        elif arg == "then-key" and args:
            key = shown.keysym_to_keycode(XK.string_to_keysym(args.pop(0)))
        else:
            sys.exit(__doc__)
    window = screen.root.create_window(
        x, y, width, height, 0,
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
    if opacity is not None:
        window.change_property(shown.intern_atom("_NET_WM_WINDOW_OPACITY"),
                               Xatom.CARDINAL, 32, [opacity])
    if ring:
        window.shape_rectangles(
            shape.SO.Set, shape.SK.Bounding, X.Unsorted, 0, 0,
            [(0, 0, width, ring), (0, height - ring, width, ring),
             (0, ring, ring, height - 2 * ring),
             (width - ring, ring, ring, height - 2 * ring)])
    if click_through:
        window.shape_rectangles(shape.SO.Set, shape.SK.Input, X.Unsorted,
                                0, 0, [])
    window.map()
    if key is not None:
        xtest.fake_input(shown, X.KeyPress, key)
        xtest.fake_input(shown, X.KeyRelease, key)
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
