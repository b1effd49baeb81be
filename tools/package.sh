#!/usr/bin/env bash
# Builds the Debian packages of the Linux host build into build/package:
#   pellory      the program, its terminal box, the manual page and the
#                translations; nothing graphical
#   pellory-gtk  the desktop box (GTK 3), which pellory suggests
#   tools/package.sh
# On Debian 12 as root it installs what the build needs first. It stops with
# an error, rather than make a lesser package, when the desktop box cannot be
# built or the packages' dependencies cannot be worked out.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "package.sh: $*" >&2; exit 1; }

# dpkg-dev works out the dependencies (dpkg-shlibdeps), file tells CPack
# which files are programs, gettext compiles the translations.
packages=(cmake make g++ pkg-config libgtk-3-dev libxss-dev gettext dpkg-dev file)
. tools/need-packages.sh
need_packages "${packages[@]}" || exit 1

cmake --preset package >/dev/null
cmake --build --preset package >/dev/null
[ -f build/package/pellory-gtk-box.so ] ||
  fail "the desktop box was not built (GTK 3 not found by pkg-config)"
rm -f build/package/*.deb
(cd build/package && cpack -G DEB >/dev/null)
for name in pellory pellory-gtk; do
  deb=$(ls build/package/"${name}"_*_*.deb 2>/dev/null) ||
    fail "no $name package was made"
  dpkg-deb -f "$deb" Depends | grep -q 'libc6' ||
    fail "$deb declares no dependencies"
  echo "$deb"
done
if [ ${#installed_packages[@]} -gt 0 ]; then
  echo "installed for the build: ${installed_packages[*]}"
  echo "to remove them: apt-get purge ${installed_packages[*]} && apt-get autoremove --purge"
fi
