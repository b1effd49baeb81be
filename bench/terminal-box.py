#!/usr/bin/env python3
"""Times the terminal box on a pseudo-terminal, as a user meets it: from the
box appearing to its button showing it is armed, and from a deliberate Enter
to the program's exit: 0.8 s after the box appeared, while a key held since
before the box could still send its first repeat (the answer then waits for
it longer), and 1.2 s after, once it could not; then the impatient user, who
presses Enter 0.2 s after the box appeared and again every T s until it is
answered (given up after 8 s); then a key held down since 50 ms before the
box appeared, at the repeat delays and rates keyboard settings offer, for 4 s.
Figures only; nothing passes or fails.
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


def read_answering(fd):
    """Reads what the box drew, and answers its question what the terminal
    is, as xterm does (the box arms from that answer)."""
    data = os.read(fd, 65536)
    if b"\x1b[c" in data:
        os.write(fd, b"\x1b[?62;22c")
    return data


def read_until(fd, needle, screen, deadline):
    while needle not in screen:
        if time.monotonic() > deadline:
            raise RuntimeError("the box did not show %r" % needle)
        ready, _, _ = select.select([fd], [], [], 0.01)
        if ready:
            try:
                screen += read_answering(fd)
            except OSError:
                break
    return screen


def start(folder):
    pid, fd = os.forkpty()
    if pid == 0:
        os.chdir(folder)
        env = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        os.execve(PROGRAM, [PROGRAM, "Hello from the benchmark"], env)
    return pid, fd


def ended(pid, fd, timeout):
    """Reads the screen until the program ends or timeout seconds pass."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            return True
        ready, _, _ = select.select([fd], [], [], 0.001)
        if ready:
            try:
                read_answering(fd)
            except OSError:
                pass
    return False


def one_run(folder, after):
    pid, fd = start(folder)
    deadline = time.monotonic() + 10
    screen = read_until(fd, b"< OK >", b"", deadline)
    appeared = time.monotonic()
    screen = read_until(fd, ARMED, screen, deadline)
    armed = time.monotonic()
    time.sleep(max(0.0, appeared + after - time.monotonic()))
    pressed = time.monotonic()
    os.write(fd, b"\r")
    ended(pid, fd, 10)
    done = time.monotonic()
    os.close(fd)
    return (armed - appeared) * 1000, (done - pressed) * 1000


def pressing_run(folder, first, every, give_up):
    """Seconds from the box appearing to the program's exit, with Enter sent
    first seconds after the box appeared and then every every seconds, or
    None when nothing was answered in give_up seconds."""
    pid, fd = start(folder)
    read_until(fd, b"< OK >", b"", time.monotonic() + 10)
    appeared = time.monotonic()
    press = appeared + first
    answered = False
    while press < appeared + give_up and not answered:
        answered = ended(pid, fd, max(0.0, press - time.monotonic()))
        if not answered:
            os.write(fd, b"\r")
            press += every
    answered = answered or ended(pid, fd, 0.5)
    took = time.monotonic() - appeared
    if not answered:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
    os.close(fd)
    return took if answered else None


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 21
    if not os.access(PROGRAM, os.X_OK):
        sys.exit("build the host program first: cmake --preset host && "
                 "cmake --build --preset host")
    with tempfile.TemporaryDirectory() as folder:
        early = [one_run(folder, 0.8) for _ in range(runs)]
        results = [one_run(folder, 1.2) for _ in range(runs)]
    arming = statistics.median(r[0] for r in results)
    exiting = statistics.median(r[1] for r in results)
    print("terminal box, %d runs, medians" % runs)
    print("arming time as configured:            %4d ms" % configured_arming_ms())
    print("box appearing to button armed:        %6.1f ms" % arming)
    print("Enter 0.8 s after appearing to exit:  %6.1f ms"
          % statistics.median(r[1] for r in early))
    print("Enter 1.2 s after appearing to exit:  %6.1f ms  (goal: under 150 ms)"
          % exiting)
    print()
    print("the impatient user: Enter 0.2 s after the box appeared, then every T")
    print("T (s)     answered after (s)")
    with tempfile.TemporaryDirectory() as folder:
        for every in (0.3, 0.45, 0.5, 0.6, 0.65, 0.8, 1.0):
            took = pressing_run(folder, 0.2, every, 8)
            print("%-9s %s" % (every, "never (8 s)" if took is None
                                else "%.2f" % took))
    print()
    print("a key held since before the box: delay (ms) / repeats a second")
    print("held         answered after (s)")
    with tempfile.TemporaryDirectory() as folder:
        for delay, rate in ((1000, 3), (800, 4), (660, 2), (500, 2),
                            (660, 5), (250, 30), (1000, 10)):
            # The key went down 50 ms before the box appeared.
            took = pressing_run(folder, (delay - 50) / 1000.0, 1.0 / rate, 4)
            print("%-12s %s" % ("%d/%d" % (delay, rate),
                                "never (4 s)" if took is None
                                else "%.2f" % took))


if __name__ == "__main__":
    main()
