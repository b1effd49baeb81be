#!/usr/bin/env bash
# Two clean builds of the same sources, in folders of different names and
# depths, must give the same bytes: both Windows programs, their zips and the
# two Debian packages. Time stamps come from SOURCE_DATE_EPOCH, or from the last
# commit when it is not set.
#   tests/reproducible-test.sh [--skip-windows]
set -euo pipefail
cd "$(dirname "$0")/.."
presets=(windows windows-i686 package)
[ "${1:-}" != --skip-windows ] || presets=(package)
scratch=$(mktemp -d)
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
build "$scratch/one"
build "$scratch/a/second/build"

differ=0
for preset in "${presets[@]}"; do
  for file in pellory.exe pellory-*.zip pellory_*.deb pellory-gtk_*.deb; do
    for first in "$scratch/one/$preset"/$file; do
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
