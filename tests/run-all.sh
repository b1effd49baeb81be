#!/usr/bin/env bash
# Builds everything and runs every test. Installs the Debian packages it needs
# when they are missing (as root), and starts and stops whatever the tests
# need (a virtual X display, a Wine server in a scratch prefix). Exits
# non-zero when anything fails or cannot be run.
#
#   --skip-windows   leave out the Windows program and its tests under Wine
set -euo pipefail
cd "$(dirname "$0")/.."

skip_windows=
for argument in "$@"; do
  case "$argument" in
    --skip-windows) skip_windows=1 ;;
    *) echo "usage: $0 [--skip-windows]" >&2; exit 2 ;;
  esac
done

stage() { printf '\n=== %s\n' "$*"; }

# Installs the named Debian packages that are not installed yet.
apt_updated=
need_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]}; run as root, or install them" >&2
    return 1
  fi
  echo "installing ${missing[*]}"
  if [ -z "$apt_updated" ]; then
    apt-get update -qq
    apt_updated=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

host_options=(-DPELLORY_WINDOWS_BUILD_DIR=)
if [ -z "$skip_windows" ]; then
  stage "Windows program"
  need_packages g++-mingw-w64-x86-64 wine wine64 xvfb xdotool tesseract-ocr \
    tesseract-ocr-eng imagemagick x11-utils fonts-dejavu-core
  cmake --preset windows >/dev/null
  cmake --build --preset windows
  bench/windows-size.sh build/windows/pellory.exe
  host_options=(-DPELLORY_WINDOWS_BUILD_DIR="$PWD/build/windows")
else
  stage "Windows program: skipped as asked (--skip-windows)"
fi

stage "host build and tests"
# The desktop dialog's GTK 3, and what its tests drive it with.
need_packages cmake g++ pkg-config libgtest-dev libgtk-3-dev xvfb xdotool \
  x11-utils imagemagick tesseract-ocr tesseract-ocr-eng fonts-dejavu-core
cmake --preset host "${host_options[@]}" >/dev/null
cmake --build --preset host
ctest --preset host
