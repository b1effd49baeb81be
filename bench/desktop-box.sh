#!/usr/bin/env bash
# Times the desktop box on a virtual display (Xvfb -noreset, 1024x768) and
# prints medians from start to the dialog being mapped and from an Enter key
# press to exit. First Hello against zenity and a minimal GTK 3 dialog
# program, run alternately; then when an impatient user, who presses too
# early and then again and again, is answered; then the program with texts
# of the shapes scripts pass, each against Hello in the same run. Figures
# only; nothing passes or fails.
#   bench/desktop-box.sh [N]        (default 9; needs build/host/pellory)
# BASELINE=path/to/pellory (another build, its module beside it) adds that
# build to the Hello comparison, to tell whether a change made Hello slower.
# Packages: xvfb zenity libgtk-3-dev libxss-dev libxtst-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
pellory=build/host/pellory
. bench/desktop-display.sh
g++ -O2 -o "$work/map-timer" bench/map-timer.cpp -lX11 -lXtst

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# A command is a file of its arguments, each ended by a NUL byte: texts of a
# megabyte, line feeds included, pass through unchanged.
command_file() { local name=$1; shift; printf '%s\0' "$@" >"$work/cmd-$name"; }
run_command() { local argv; mapfile -d '' argv <"$work/cmd-$1"; "$work/map-timer" "${argv[@]}"; }

# Runs the named commands in turn, runs times over, after one round that
# warms the caches and is not counted; each one's figures go to $work/times-NAME.
alternate() {
  for i in $(seq 0 "$runs"); do
    for name in "$@"; do
      run_command "$name" >"$work/line" || { echo "$name: no window" >&2; exit 1; }
      [ "$i" -gt 0 ] && cat "$work/line" >>"$work/times-$name"
    done
  done
}
mapped() { cut -d' ' -f1 "$work/times-$1" | median; }
exited() { cut -d' ' -f2 "$work/times-$1" | median; }

text="Hello from the benchmark"
command_file hello "$pellory" "$text"
command_file zenity zenity --info --title=Pellory "--text=$text"
command_file minimal-gtk "$work/minimal-gtk-dialog" "$text"
peers=(hello zenity minimal-gtk)
if [ -n "${BASELINE:-}" ]; then
  command_file baseline "$BASELINE" "$text"
  peers+=(baseline)
fi
echo "Hello against zenity and a minimal GTK 3 dialog program ($runs runs each, medians)"
alternate "${peers[@]}"
printf '%-12s %16s %14s\n' program "start->mapped ms" "key->exit ms"
for name in "${peers[@]}"; do
  printf '%-12s %16s %14s\n' "$name" "$(mapped "$name")" "$(exited "$name")"
done
echo "pellory / minimal-gtk: mapped $(ratio "$(mapped hello)" "$(mapped minimal-gtk)")x, key->exit $(ratio "$(exited hello)" "$(exited minimal-gtk)")x"
echo "pellory / zenity:      mapped $(ratio "$(mapped hello)" "$(mapped zenity)")x, key->exit $(ratio "$(exited hello)" "$(exited zenity)")x"
if [ -n "${BASELINE:-}" ]; then
  echo "baseline / minimal-gtk: mapped $(ratio "$(mapped baseline)" "$(mapped minimal-gtk)")x, key->exit $(ratio "$(exited baseline)" "$(exited minimal-gtk)")x"
fi

# The impatient user: a first press too early, then one every T seconds.
impatient_times=(0.3 0.45 0.5 0.6 0.65 0.8 1.0)
echo
echo "The impatient user: Enter (or a click on OK) 0.2 s after the focus, then every T s;"
echo "seconds from the focus to the exit, never: not answered in 8 s"
printf '%-8s' T
for every in "${impatient_times[@]}"; do printf '%7s' "$every"; done
echo
for how in Enter click; do
  printf '%-8s' "$how"
  for every in "${impatient_times[@]}"; do
    options=(--impatient "$every")
    [ "$how" = click ] && options+=(--click)
    answered=$("$work/map-timer" "${options[@]}" "$pellory" "$text" | cut -d' ' -f2)
    printf '%7s' "$(awk -v ms="$answered" 'BEGIN {if (ms < 0) print "never"; else printf "%.2f", ms / 1000}')"
  done
  echo
done

# Texts of the shapes scripts pass.
letters() { head -c "$1" < <(yes abcdefghijklmnopqrstuvwxyz | tr -d '\n'); }
words() { head -c "$1" < <(yes 'the quick brown fox jumps over a lazy dog' | tr '\n' ' '); }
command_file token-5000 "$pellory" "$(letters 5000)"
command_file token-32767 "$pellory" "$(letters 32767)"
command_file lines-100KB "$pellory" "$(head -c 102400 < <(seq -f 'short line %06g of the list' 4000))"
command_file words-118KB "$pellory" "$(words 120832)"
parts=()
for _ in $(seq 12); do parts+=("$(words 131000)"); done
command_file words-1.5MB-12-args "$pellory" "${parts[@]}"

shapes=(hello token-5000 token-32767 lines-100KB words-118KB words-1.5MB-12-args)
rm -f "$work/times-hello"
echo
echo "Texts of every shape, against Hello in the same run ($runs runs each, alternating, medians)"
alternate "${shapes[@]}"
printf '%-20s %9s %16s %8s %14s\n' text bytes "start->mapped ms" "/ Hello" "key->exit ms"
for name in "${shapes[@]}"; do
  bytes=$(($(wc -c <"$work/cmd-$name") - ${#pellory} - 1))
  printf '%-20s %9s %16s %8s %14s\n' "$name" "$bytes" "$(mapped "$name")" \
    "$(ratio "$(mapped "$name")" "$(mapped hello)")x" "$(exited "$name")"
done
echo "(goals: every shape within 3x Hello's start->mapped; key->exit under 100 ms)"
