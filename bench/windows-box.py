#!/usr/bin/env python3
"""Times when the Windows program answers an impatient user, under Wine on a
virtual display (Xvfb 1024x768, a scratch Wine prefix): Enter 0.2 s after
the box is mapped, then every T seconds, given up after 8 s. Prints, for
each T, how many runs were answered and the median time, from the box
being mapped, of the press that answered. Figures only; nothing passes or
fails.

  bench/windows-box.py [RUNS] [PROGRAM.exe]
      (default 5 runs of build/windows/pellory.exe)

Packages: xvfb xdotool wine wine64.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PERIODS = [0.3, 0.45, 0.5, 0.6, 0.65, 0.8, 1.0]
GIVE_UP = 8.0


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    program = sys.argv[2] if len(sys.argv) > 2 else "build/windows/pellory.exe"
    work = tempfile.mkdtemp()
    read, write = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
         "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    display = os.read(read, 16).decode().strip()
    wine = "/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64") else "wine"
    env = dict(os.environ, DISPLAY=":" + display, WINEPREFIX=work + "/prefix",
               WINEARCH="win64", WINEDEBUG="-all", WINELOADER=wine,
               WINEDLLOVERRIDES="mscoree,mshtml=", LANG="C.UTF-8",
               LC_ALL="C.UTF-8")
    try:
        os.makedirs(work + "/prefix")
        subprocess.run(["wineserver", "-p"], env=env, check=True)
        subprocess.run([wine, "wineboot", "-i"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Unmanaged, undecorated windows, as the tests have them.
        settings = work + "/settings.reg"
        with open(settings, "w") as f:
            f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"
                    "\"Managed\"=\"N\"\n\"Decorated\"=\"N\"\n")
        subprocess.run([wine, "reg", "import", settings], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        drive = work + "/prefix/drive_c"
        os.makedirs(drive + "/IPSM/Halvren Plus", exist_ok=True)
        shutil.copy(program, drive + "/pellory.exe")
        print("T (s)  answered  median answer (s)")
        for period in PERIODS:
            answers = []
            for _ in range(runs):
                answer = one_run(wine, env, drive, period)
                if answer is not None:
                    answers.append(answer)
            median = "%.2f" % statistics.median(answers) if answers else "-"
            print("%-6s %d of %d    %s" % (period, len(answers), runs, median))
    finally:
        subprocess.run(["wineserver", "-k"], env=env)
        xvfb.terminate()
        shutil.rmtree(work, ignore_errors=True)


def one_run(wine, env, drive, period):
    """The time from the box being mapped to the press that answered it."""
    box = subprocess.Popen([wine, "C:\\pellory.exe", "Hello"], env=env,
                           cwd=drive, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    window = subprocess.run(
        ["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Pellory$"],
        env=env, capture_output=True, text=True).stdout.split()[-1]
    mapped = time.monotonic()
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env)
    press = 0.2
    last = None
    while press <= GIVE_UP:
        time.sleep(max(0.0, mapped + press - time.monotonic()))
        if box.poll() is not None:
            break
        last = press
        subprocess.run(["xdotool", "key", "Return"], env=env)
        press += period
    try:
        box.wait(timeout=2)
    except subprocess.TimeoutExpired:
        box.kill()
        box.wait()
        return None
    return last


if __name__ == "__main__":
    main()
