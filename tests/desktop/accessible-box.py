#!/usr/bin/python3
"""Meets a dialog as assistive technology does, through AT-SPI.

Starts PROGRAM with its arguments, waits for an application named APP to
show a window, reports what AT-SPI exposes of it, then either presses the push
button named by --press through the button's own action (no keyboard or
pointer needed: a way to dismiss a dialog where no input can be injected), or
ends the process --end names (the display server, to take the display away
under the dialog), and reports how the program ended. Needs a session bus
(run under dbus-run-session) and python3-pyatspi.

The button is pressed as a hasty client would, the moment it is found, and
again once it says it is enabled, as a person's screen reader or switch
access would, after 0.2 s more for the user to hear it.

With --away, the command it names (words split as a shell would) runs once
the window has been up for 1.5 s, and the hasty press comes 1.5 s after it;
--back runs right after that press, before waiting for the button to be
enabled.

Prints lines role=, name=, button= (one for each), early= (how the program
stood 0.5 s after the hasty press: "running" or its exit), enabled-at-first=
(0 or 1), enabled-after= (seconds from the hasty press) and exit=, and writes
the text of the window's text widget to --text-file, as UTF-8.

    accessible-box.py --app pellory --timeout 240 --text-file FILE
        (--press OK | --end PID) [--errors FILE]
        [--away COMMAND [--back COMMAND]] PROGRAM [ARGUMENT...]
"""
import argparse
import os
import shlex
import signal
import subprocess
import time

import pyatspi


def descendants(node, depth=0):
    if node is None or depth > 20:
        return
    yield node
    for i in range(node.childCount):
        yield from descendants(node.getChildAtIndex(i), depth + 1)


def find_application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        application = desktop.getChildAtIndex(i)
        if application is not None and application.name == name:
            return application
    return None


def enabled(button):
    state = button.getState()
    return (state.contains(pyatspi.STATE_ENABLED) and
            state.contains(pyatspi.STATE_SENSITIVE))


def press(button, started, report, away, back, deadline_seconds=60):
    if away:
        time.sleep(1.5)
        subprocess.run(shlex.split(away), check=False)
        time.sleep(1.5)
    report.append(("enabled-at-first", int(enabled(button))))
    hasty = time.monotonic()
    button.queryAction().doAction(0)
    time.sleep(0.5)
    ended = started.poll()
    report.append(("early", "running" if ended is None else ended))
    if ended is not None:
        return
    if back:
        subprocess.run(shlex.split(back), check=False)
    while not enabled(button):
        if time.monotonic() - hasty > deadline_seconds:
            return
        time.sleep(0.05)
    report.append(("enabled-after", f"{time.monotonic() - hasty:.2f}"))
    time.sleep(0.2)
    button.queryAction().doAction(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--timeout", type=float, required=True)
    parser.add_argument("--text-file", required=True)
    parser.add_argument("--press")
    parser.add_argument("--end", type=int)
    parser.add_argument("--errors")
    parser.add_argument("--away")
    parser.add_argument("--back")
    parser.add_argument("program", nargs=argparse.REMAINDER)
    options = parser.parse_args()

    errors = open(options.errors, "wb") if options.errors else None
    started = subprocess.Popen(options.program, stdin=subprocess.DEVNULL,
                               stderr=errors)
    deadline = time.monotonic() + options.timeout
    report = []
    window = None
    while window is None and time.monotonic() < deadline:
        application = find_application(options.app)
        if application is not None and application.childCount > 0:
            window = application.getChildAtIndex(0)
        else:
            time.sleep(0.05)
    if window is not None:
        report.append(("role", window.getRoleName()))
        report.append(("name", window.name))
        nodes = list(descendants(window))
        for node in nodes:
            if node.getRole() == pyatspi.ROLE_TEXT:
                text = node.queryText()
                with open(options.text_file, "w", encoding="utf-8") as out:
                    out.write(text.getText(0, text.characterCount))
        buttons = [n for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        report += [("button", button.name) for button in buttons]
        if options.end is not None:
            os.kill(options.end, signal.SIGTERM)
        for button in buttons:
            if button.name == options.press:
                press(button, started, report, options.away,
                      options.back)
    try:
        ended = started.wait(max(1.0, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        started.kill()
        ended = "still running"
    report.append(("exit", ended))
    for key, value in report:
        print(f"{key}={value}")


main()
