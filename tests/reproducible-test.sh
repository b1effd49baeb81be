#!/usr/bin/env bash
# Two clean builds of the same sources, in folders of different names and
# depths, must give the same bytes: both Windows programs, their zips and the
# two Debian packages. Time stamps come from SOURCE_DATE_EPOCH, or from the last
# commit when it is not set.
#   tests/reproducible-test.sh [--skip-windows] [--first-in-build]
# --first-in-build: the first build is the one in build/PRESET, just made from
# these sources (as the test command does before this); otherwise both are
# made here.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=(windows windows-i686 package)
first_in_build=
for argument in "$@"; do
  case "$argument" in
    --skip-windows) presets=(package) ;;
    --first-in-build) first_in_build=1 ;;
    *) echo "usage: $0 [--skip-windows] [--first-in-build]" >&2; exit 2 ;;
  esac
done
scratch=$(mktemp -d)
# The packages name whoever builds them as their maintainer; built here,
# unless the builder is named, they name this test.
export DEBFULLNAME="${DEBFULLNAME:-Pellory package test}"
export DEBEMAIL="${DEBEMAIL:-package-test@pellory.example}"
trap 'rm -rf "$scratch"' EXIT

build() {
  local top=$1
  for preset in "${presets[@]}"; do
    cmake --preset "$preset" -B "$top/$preset" >/dev/null
    cmake --build "$top/$preset" >/dev/null
    local generator=ZIP
    [ "$preset" != package ] || generator=DEB
    (cd "$top/$preset" && cpack -G "$generator" >/dev/null)
  done
}
if [ -n "$first_in_build" ]; then
  first_top=build
  for preset in "${presets[@]}"; do
    cmake --build --preset "$preset" >/dev/null
    generator=ZIP
    [ "$preset" != package ] || generator=DEB
    # Only this version's: an older one would have nothing to match.
    rm -f "build/$preset"/pellory*.zip "build/$preset"/pellory*.deb
    (cd "build/$preset" && cpack -G "$generator" >/dev/null)
  done
else
  first_top=$scratch/one
  build "$first_top"
fi
build "$scratch/a/second/build"

differ=0
for preset in "${presets[@]}"; do
  for file in pellory.exe pellory-*.zip pellory_*.deb pellory-gtk_*.deb; do
    for first in "$first_top/$preset"/$file; do
      [ -e "$first" ] || continue
      second="$scratch/a/second/build/$preset/${first##*/}"
      if cmp -s "$first" "$second"; then
        echo "same bytes: $preset/${first##*/}"
      else
        echo "different: $preset/${first##*/}" >&2
        differ=1
      fi
    done
  done
done
exit "$differ"
