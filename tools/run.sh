#!/usr/bin/env bash
# Builds the program and runs it once with the given text, as the script
# runtime would, then prints its exit code and the return file it wrote.
#   tools/run.sh TEXT...
# Installs the Debian packages the build needs when they are missing (as
# root): a compiler, CMake and gettext, and GTK 3 for the desktop box when a
# display is named. The return file goes below build/run/device, not the
# machine's root.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make g++ pkg-config gettext)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  packages+=(libgtk-3-dev libxss-dev)
fi
. tools/need-packages.sh
need_packages "${packages[@]}" || exit 2

cmake --preset run >/dev/null
cmake --build --preset run --target pellory >/dev/null
folder="build/run/device/IPSM/Halvren Plus"
mkdir -p "$folder"
rm -f "$folder/Vintrel.ret"
status=0
build/run/pellory "$@" || status=$?
echo "exit code: $status"
if [ -f "$folder/Vintrel.ret" ]; then
  echo "$folder/Vintrel.ret:"
  cat "$folder/Vintrel.ret"
else
  echo "$folder/Vintrel.ret: not written"
fi
