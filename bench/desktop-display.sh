# Sourced by the desktop benchmarks, from the project's root: checks that
# the host program is built with its GTK module, makes a scratch folder
# ($work, removed on exit), builds the minimal GTK 3 dialog program the
# dialog is measured against there, and starts Xvfb (1024x768, -noreset,
# process $xvfb) as DISPLAY.
[ -x build/host/pellory ] && [ -f build/host/pellory-gtk-box.so ] || {
  echo "build the host program with GTK first: cmake --preset host && cmake --build --preset host" >&2
  exit 1
}

work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
g++ -O2 -o "$work/minimal-gtk-dialog" bench/minimal-gtk-dialog.cpp \
  $(pkg-config --cflags --libs gtk+-3.0)

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export NO_AT_BRIDGE=1
