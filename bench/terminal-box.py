#!/usr/bin/env python3
"""Times the terminal box on a pseudo-terminal, as a user meets it: from the
box appearing to its button showing it is armed, and from a deliberate Enter
1 s after the box appeared to the program's exit. Figures only; nothing passes
or fails.
  bench/terminal-box.py [N]      (default 21; needs build/host/pellory)
"""
import os
import re
import select
import statistics
import sys
import tempfile
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PROGRAM = os.path.join(ROOT, "build", "host", "pellory")
ARMED = b"\x1b[7m< OK >"


def configured_arming_ms():
    with open(os.path.join(ROOT, "platform", "Arming.h")) as header:
        return int(re.search(r"kArmingDelay = (\d+);", header.read()).group(1))


def read_until(fd, needle, screen, deadline):
    while needle not in screen:
        if time.monotonic() > deadline:
            raise RuntimeError("the box did not show %r" % needle)
        ready, _, _ = select.select([fd], [], [], 0.01)
        if ready:
            try:
                screen += os.read(fd, 65536)
            except OSError:
                break
    return screen


def one_run(folder):
    pid, fd = os.forkpty()
    if pid == 0:
        os.chdir(folder)
        env = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        os.execve(PROGRAM, [PROGRAM, "Hello from the benchmark"], env)
    deadline = time.monotonic() + 10
    screen = read_until(fd, b"< OK >", b"", deadline)
    appeared = time.monotonic()
    screen = read_until(fd, ARMED, screen, deadline)
    armed = time.monotonic()
    time.sleep(max(0.0, appeared + 1.0 - time.monotonic()))
    pressed = time.monotonic()
    os.write(fd, b"\r")
    while True:
        ended, _ = os.waitpid(pid, os.WNOHANG)
        if ended:
            break
        select.select([fd], [], [], 0.001)
        try:
            os.read(fd, 65536)
        except OSError:
            pass
    done = time.monotonic()
    os.close(fd)
    return (armed - appeared) * 1000, (done - pressed) * 1000


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 21
    if not os.access(PROGRAM, os.X_OK):
        sys.exit("build the host program first: cmake --preset host && "
                 "cmake --build --preset host")
    with tempfile.TemporaryDirectory() as folder:
        results = [one_run(folder) for _ in range(runs)]
    arming = statistics.median(r[0] for r in results)
    exiting = statistics.median(r[1] for r in results)
    print("terminal box, %d runs, medians" % runs)
    print("arming time as configured:            %4d ms" % configured_arming_ms())
    print("box appearing to button armed:        %6.1f ms" % arming)
    print("Enter 1 s after appearing to exit:    %6.1f ms  (goal: under 100 ms)"
          % exiting)


if __name__ == "__main__":
    main()
