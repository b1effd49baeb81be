#!/usr/bin/env bash
# The desktop dialog over a slow X link: a relay delays what goes each way
# by 50 and by 100 ms (as ssh -X or a remote desktop), on a virtual display
# (Xvfb, 1024x768) with openbox. A user who waits until the dialog's inside
# is on the screen presses Enter 1.5 s later, then every 1.8 s. Prints, per
# delay, seconds from the start to the window's map and to its inside on
# the screen, and how many presses until the run ended. Figures only;
# nothing passes or fails.
#   bench/desktop-slow-link.sh    (needs build/host/pellory)
# BASELINE=path/to/pellory (another build, its module beside it) adds it.
# Packages: xvfb openbox xdotool libgtk-3-dev python3-xlib.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop-display.sh
mkdir -p "$work/home/IPSM/Halvren Plus"
openbox >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
server=${DISPLAY#:}
relayed=$((server + 1))

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.1f", b - a}'; }

# The number of colours in the window's inside (below a 20-pixel title bar):
# one while it is black, many once its text is drawn.
colours() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
from Xlib import X, display
shown = display.Display()
window = shown.create_resource_object("window", int(sys.argv[1]))
geometry = window.get_geometry()
place = window.translate_coords(shown.screen().root, 0, 0)
image = shown.screen().root.get_image(
    -place.x, -place.y + 20, geometry.width, max(1, geometry.height - 20),
    X.ZPixmap, 0xFFFFFFFF)
data = image.data
print(len({bytes(data[i:i + 3]) for i in range(0, len(data), 4)}))
PY
}

# run NAME PROGRAM DELAY_MS: one line of figures.
run() {
  local name=$1 program=$2 delay=$3
  bench/x-relay.py "$relayed" "$server" "$delay" >"$work/relay" 2>&1 &
  local relay=$!
  for _ in $(seq 50); do grep -q ready "$work/relay" 2>/dev/null && break; sleep 0.1; done
  local start; start=$(now)
  HOME="$work/home" DISPLAY=":$relayed" "$program" "Hello over a slow link" \
    >/dev/null 2>&1 &
  local pid=$! window="" mapped="-" drawn="-" presses=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ -z "$window" ]; then
      window=$(xdotool search --onlyvisible --name '^Pellory$' 2>/dev/null | head -n1 || true)
      [ -n "$window" ] && { mapped=$(since "$start"); xdotool windowfocus "$window" || true; }
    elif [ "$drawn" = - ] && [ "$(colours "$window" 2>/dev/null || echo 0)" -gt 20 ]; then
      drawn=$(since "$start")
      sleep 1.5
      while kill -0 "$pid" 2>/dev/null && [ "$presses" -lt 15 ]; do
        xdotool key Return
        presses=$((presses + 1))
        sleep 1.8
      done
    fi
    sleep 0.1
  done
  printf '%-10s %6s %10s %10s %8s\n' "$name" "$delay" "$mapped" "$drawn" \
    "$presses"
  kill "$pid" "$relay" 2>/dev/null || true
  wait "$pid" "$relay" 2>/dev/null || true
}

printf '%-10s %6s %10s %10s %8s\n' program "ms" "mapped s" "drawn s" presses
for delay in 50 100; do
  run pellory build/host/pellory "$delay"
  if [ -n "${BASELINE:-}" ]; then run baseline "$BASELINE" "$delay"; fi
done
