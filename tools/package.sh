#!/usr/bin/env bash
# Builds what users install:
#   build/package/pellory_VERSION_ARCH.deb      the program, its terminal box,
#       the manual page and the translations; nothing graphical
#   build/package/pellory-gtk_VERSION_ARCH.deb  the desktop box (GTK 3),
#       which pellory suggests
#   build/windows/pellory-VERSION-windows-x64.zip, and -x86.zip in
#       build/windows-i686: pellory.exe for 64-bit and 32-bit Windows, with
#       README.md, the licence and the change log
#   tools/package.sh [--no-windows]
# On Debian 12 as root it installs what the build needs first (MinGW-w64
# for the zips). It stops with an error, rather than make a lesser package,
# when the desktop box cannot be built or the packages' dependencies cannot
# be worked out. The packages' maintainer is whoever builds them:
# DEBFULLNAME and DEBEMAIL, as Debian's tools take them.
set -euo pipefail
cd "$(dirname "$0")/.."
windows=1
case "${1:-}" in
  --no-windows) windows= ;;
  "") ;;
  *) echo "usage: $0 [--no-windows]" >&2; exit 2 ;;
esac
fail() { echo "package.sh: $*" >&2; exit 1; }

# dpkg-dev works out the dependencies (dpkg-shlibdeps), file tells CPack
# which files are programs, gettext compiles the translations.
packages=(cmake make g++ pkg-config libgtk-3-dev libxss-dev gettext dpkg-dev file)
[ -z "$windows" ] || packages+=(g++-mingw-w64-x86-64 g++-mingw-w64-i686)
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
if [ -n "$windows" ]; then
  for preset in windows windows-i686; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" >/dev/null
    rm -f build/"$preset"/pellory-*.zip
    (cd build/"$preset" && cpack -G ZIP >/dev/null)
    ls build/"$preset"/pellory-*.zip 2>/dev/null ||
      fail "no zip was made in build/$preset"
  done
fi
if [ ${#installed_packages[@]} -gt 0 ]; then
  echo "installed for the build: ${installed_packages[*]}"
  echo "to remove them: apt-get purge ${installed_packages[*]} && apt-get autoremove --purge"
fi
