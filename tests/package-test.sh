#!/usr/bin/env bash
# Checks what is shipped: an install moved to another folder still finds its
# desktop box module (the dialog shows under a virtual display) and its
# translations; the two Debian packages build, split as users need them
# (nothing graphical in pellory), carry the change log, and lintian finds no
# error or warning in them, pedantic tags included; and each Windows zip
# holds the program, the README and the licence.
#   tests/package-test.sh [build/windows build/windows-i686]
# Needs the package build (cmake --preset package && cmake --build --preset
# package). With the Windows builds named, tools/package.sh makes their zips
# too, and each is checked.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
xvfb=
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }
# The packages name whoever builds them as their maintainer; built here,
# unless the builder is named, they name this test.
export DEBFULLNAME="${DEBFULLNAME:-Pellory package test}"
export DEBEMAIL="${DEBEMAIL:-package-test@pellory.example}"

# Installed, then moved: the program finds its module from its own folder.
cmake --install build/package --prefix "$scratch/installed" >/dev/null
mv "$scratch/installed" "$scratch/moved"
[ -f "$scratch/moved/bin/pellory" ] || fail "no program in bin/"
find "$scratch/moved/lib" -path '*/pellory/pellory-gtk-box.so' | grep -q . ||
  fail "no module in a private folder under the library folder"
[ -f "$scratch/moved/share/man/man1/pellory.1.gz" ] || fail "no manual page"

exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$scratch/display")"
# No terminal: only the desktop box can show the text.
setsid "$scratch/moved/bin/pellory" "Installed and moved" </dev/null \
  >/dev/null 2>"$scratch/errors" &
program=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Pellory$' | tail -n 1) ||
  fail "the moved install showed no dialog: $(cat "$scratch/errors")"
# Focused, then answered once it has armed (0.7 s), as a user would.
xdotool windowfocus --sync "$window"
sleep 2
xdotool key Return
for _ in $(seq 150); do kill -0 "$program" 2>/dev/null || break; sleep 0.2; done
kill -0 "$program" 2>/dev/null && { kill "$program"; fail "the dialog took no answer"; }
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "the moved install ended with $status"
echo "moved install: dialog shown and dismissed"

# Its own words in German, from the catalogues installed beside it.
localedef -i de_DE -f UTF-8 "$scratch/de_DE.UTF-8"
status=0
env -u DISPLAY LOCPATH="$scratch" LC_ALL=de_DE.UTF-8 setsid \
  "$scratch/moved/bin/pellory" Hallo </dev/null >/dev/null 2>"$scratch/errors" ||
  status=$?
grep -q 'nichts wurde best' "$scratch/errors" ||
  fail "no German line from the moved install: $(cat "$scratch/errors")"
[ "$status" -eq 1 ] || fail "with nowhere to show the box it ended with $status"
echo "moved install: $(cat "$scratch/errors")"

# The Debian packages, as tools/package.sh makes them and lintian sees them.
if [ $# -gt 0 ]; then
  tools/package.sh >/dev/null
else
  tools/package.sh --no-windows >/dev/null
fi
program=$(ls build/package/pellory_*.deb)
desktop=$(ls build/package/pellory-gtk_*.deb)
version=$(dpkg-deb -f "$program" Version)
[ "$(dpkg-deb -f "$program" Maintainer)" = "$DEBFULLNAME <$DEBEMAIL>" ] ||
  fail "the maintainer is $(dpkg-deb -f "$program" Maintainer), not the builder"
dpkg-deb -f "$program" Depends | grep -Eq 'gtk|gdk|libx11|cairo|pango|glib' &&
  fail "pellory depends on graphical libraries: $(dpkg-deb -f "$program" Depends)"
[ "$(dpkg-deb -f "$program" Suggests)" = pellory-gtk ] ||
  fail "pellory does not suggest pellory-gtk"
for package in "$program" "$desktop"; do
  name=$(dpkg-deb -f "$package" Package)
  dpkg-deb --fsys-tarfile "$package" |
    tar -xO "./usr/share/doc/$name/copyright" >"$scratch/copyright"
  head -n 1 "$scratch/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$name: the copyright file is not in Debian's machine-readable form"
  grep -q "^ Permission is hereby granted" "$scratch/copyright" ||
    fail "$name: the copyright file lacks the licence's text"
done
[ -z "$(dpkg-deb -f "$program" Recommends)" ] ||
  fail "pellory recommends $(dpkg-deb -f "$program" Recommends): apt would install it by default"
dpkg-deb -f "$desktop" Depends | grep -q "pellory (= $version)" ||
  fail "pellory-gtk does not depend on pellory $version"
# Listed once: grep -q ends a pipe early, and pipefail takes dpkg-deb's
# broken pipe for a failure.
contents=$(dpkg-deb -c "$program")
grep -q 'usr/share/locale/de/LC_MESSAGES/pellory.mo' <<<"$contents" ||
  fail "pellory lacks the German translation"
grep -q 'pellory-gtk-box.so' <<<"$contents" &&
  fail "pellory holds the desktop box"
dpkg-deb -x "$program" "$scratch/unpacked"
zcat "$scratch/unpacked/usr/share/doc/pellory/changelog.gz" |
  grep -q "^pellory ($version) unstable" ||
  fail "the change log has no entry for $version"
lintian --pedantic --fail-on error,warning,pedantic --info "$program" "$desktop"
echo "$program $desktop: lintian finds no error, warning or pedantic tag"

# Each Windows build's zip, as tools/package.sh makes them.
for build in "$@"; do
  zip=$(ls "$build"/pellory-*.zip)
  listing=$(cmake -E tar tf "$zip")
  for file in pellory.exe README.md LICENSE; do
    grep -qx "$file" <<<"$listing" || fail "$zip lacks $file"
  done
  echo "$zip: $(tr '\n' ' ' <<<"$listing")"
done
