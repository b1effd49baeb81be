#!/usr/bin/env bash
# Times the desktop box against zenity and a minimal GTK 3 dialog program,
# run alternately N times each on a virtual display (Xvfb -noreset), and
# prints the medians from start to the dialog being mapped and from an Enter
# key press to exit, with ratios. Figures only; nothing passes or fails.
#   bench/desktop-box.sh [N]        (default 15; needs build/host/pellory)
# Packages: xvfb zenity libgtk-3-dev libxtst-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
pellory=build/host/pellory
[ -x "$pellory" ] && [ -f build/host/pellory-gtk-box.so ] || {
  echo "build the host program with GTK first: cmake --preset host && cmake --build --preset host" >&2
  exit 1
}

work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
g++ -O2 -o "$work/map-timer" bench/map-timer.cpp -lX11 -lXtst
g++ -O2 -o "$work/minimal-gtk-dialog" bench/minimal-gtk-dialog.cpp \
  $(pkg-config --cflags --libs gtk+-3.0)

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export NO_AT_BRIDGE=1

text="Hello from the benchmark"
names=(pellory zenity minimal-gtk)
commands=("$pellory|$text" "zenity|--info|--title=Pellory|--text=$text"
          "$work/minimal-gtk-dialog|$text")
# A first run of each warms the caches; it is not counted.
for i in $(seq 0 "$runs"); do
  for k in 0 1 2; do
    IFS='|' read -r -a command <<<"${commands[$k]}"
    figures=$("$work/map-timer" "${command[@]}")
    [ "$i" -gt 0 ] && echo "$figures" >>"$work/${names[$k]}"
  done
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
printf '%-12s %16s %16s   (%d runs each, medians)\n' program "start->mapped ms" "key->exit ms" "$runs"
declare -A mapped exited
for name in "${names[@]}"; do
  mapped[$name]=$(cut -d' ' -f1 "$work/$name" | median)
  exited[$name]=$(cut -d' ' -f2 "$work/$name" | median)
  printf '%-12s %16s %16s\n' "$name" "${mapped[$name]}" "${exited[$name]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo
echo "pellory / minimal-gtk: mapped $(ratio "${mapped[pellory]}" "${mapped[minimal-gtk]}")x, key->exit $(ratio "${exited[pellory]}" "${exited[minimal-gtk]}")x   (goal: within 1.15x)"
echo "pellory / zenity:      mapped $(ratio "${mapped[pellory]}" "${mapped[zenity]}")x, key->exit $(ratio "${exited[pellory]}" "${exited[zenity]}")x   (goal: under 0.6x)"
