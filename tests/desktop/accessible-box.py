#!/usr/bin/python3
"""Meets a dialog as assistive technology does, through AT-SPI.

Starts PROGRAM with its arguments, waits for an application of that name to
show a window, reports what AT-SPI exposes of it, presses the push button
named PRESS through the button's own action (no keyboard or pointer needed:
a way to dismiss a dialog where no input can be injected), and reports how
the program ended. Needs a session bus (run under dbus-run-session) and
python3-pyatspi. Prints lines role=, name=, button= (one for each) and exit=,
and writes the text of the window's text widget to TEXT-FILE, as UTF-8.

    accessible-box.py APPLICATION-NAME TIMEOUT-SECONDS TEXT-FILE PRESS PROGRAM [ARG...]
"""
import subprocess
import sys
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


def main():
    name, timeout = sys.argv[1], float(sys.argv[2])
    text_file, press, program = sys.argv[3], sys.argv[4], sys.argv[5:]
    started = subprocess.Popen(program, stdin=subprocess.DEVNULL)
    deadline = time.monotonic() + timeout
    report = []
    window = None
    while window is None and time.monotonic() < deadline:
        application = find_application(name)
        if application is not None and application.childCount > 0:
            window = application.getChildAtIndex(0)
        else:
            time.sleep(0.2)
    if window is not None:
        report.append(("role", window.getRoleName()))
        report.append(("name", window.name))
        nodes = list(descendants(window))
        for node in nodes:
            if node.getRole() == pyatspi.ROLE_TEXT:
                text = node.queryText()
                with open(text_file, "w", encoding="utf-8") as out:
                    out.write(text.getText(0, text.characterCount))
        buttons = [n for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        report += [("button", button.name) for button in buttons]
        for button in buttons:
            if button.name == press:
                button.queryAction().doAction(0)
    try:
        ended = started.wait(max(1.0, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        started.kill()
        ended = "still running"
    report.append(("exit", ended))
    for key, value in report:
        print(f"{key}={value}")


main()
