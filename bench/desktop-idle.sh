#!/usr/bin/env bash
# What an idle dialog costs, on a virtual display (Xvfb, 1024x768): CPU time
# of the dialog and of the X server, and the dialog's context switches
# (wakeups), over 20 s once it has armed, while another program keeps 5
# windows, 500 mapped windows or 500 unmapped ones, none over the dialog,
# and then 500 unmapped ones while one more is mapped and unmapped ten times
# a second, as a tooltip comes and goes; beside a minimal GTK 3 dialog
# program. Figures only; nothing passes or fails.
#   bench/desktop-idle.sh [SECONDS]    (default 20; needs build/host/pellory)
# BASELINE=path/to/pellory (another build, its module beside it) adds it.
# Packages: xvfb xdotool libgtk-3-dev python3-xlib.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
. bench/desktop-display.sh
mkdir -p "$work/home/IPSM/Halvren Plus"
tick=$(getconf CLK_TCK)

# CPU ticks (user + system) and context switches of a process.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
switches() {
  awk '/^(non)?voluntary_ctxt_switches/ {n += $2} END {print n}' "/proc/$1/status"
}

# measure NAME COMMAND...: one line of figures.
measure() {
  local name=$1 count=$2 kind=$3 blink=$4; shift 4
  HOME="$work/home" "$@" >/dev/null 2>&1 &
  local dialog=$!
  xdotool search --sync --onlyvisible --name '^Pellory$' >/dev/null
  coproc windows {
    /usr/bin/python3 bench/many-windows.py "$count" "$kind" ${blink:+blink}
  }
  read -r _ <&"${windows[0]}"
  sleep 2
  local d0 x0 s0 d1 x1 s1
  d0=$(ticks "$dialog"); x0=$(ticks "$xvfb"); s0=$(switches "$dialog")
  sleep "$seconds"
  d1=$(ticks "$dialog"); x1=$(ticks "$xvfb"); s1=$(switches "$dialog")
  kill "$windows_PID" 2>/dev/null || true
  wait "$windows_PID" 2>/dev/null || true
  kill "$dialog" 2>/dev/null || true
  wait "$dialog" 2>/dev/null || true
  awk -v n="$name" -v w="$count $kind${blink:+ +blink}" -v d=$((d1 - d0)) -v x=$((x1 - x0)) \
      -v s=$((s1 - s0)) -v t="$tick" -v secs="$seconds" \
    'BEGIN {printf "%-14s %-20s %9.1f %9.1f %12.1f\n", n, w, 100 * d / t / secs, 100 * x / t / secs, s / secs}'
}

echo "Idle for ${seconds} s after arming (CPU in % of a core; switches a second)"
printf '%-14s %-20s %9s %9s %12s\n' program windows dialog Xserver switches/s
for set in "5 mapped -" "500 mapped -" "500 unmapped -" "500 unmapped blink"; do
  read -r count kind blink <<<"$set"
  [ "$blink" = - ] && blink=
  measure pellory "$count" "$kind" "$blink" build/host/pellory Hello
  if [ -n "${BASELINE:-}" ]; then
    measure baseline "$count" "$kind" "$blink" "$BASELINE" Hello
  fi
  measure minimal-gtk "$count" "$kind" "$blink" "$work/minimal-gtk-dialog" Hello
done
