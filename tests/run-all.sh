#!/usr/bin/env bash
# Builds everything and runs every test: the host build's unit and
# end-to-end tests (terminal, and desktop on X11, on Wayland and through
# AT-SPI), the 64-bit and 32-bit Windows programs under Wine, the device's
# code and its unit tests built for 32-bit ARM and run under qemu-user, the
# install and the Debian and Windows packages, that two clean builds give the
# same bytes, static analysis, the host
# suite under AddressSanitizer and UBSan, and the fuzz targets for a bounded
# time. Installs the Debian packages it needs when they are missing (as
# root); the tests start and stop what they need (virtual X displays, a
# headless Wayland compositor, session buses, a Wine server in a scratch
# prefix). Exits non-zero when anything fails or cannot be run.
#
#   --skip-windows   leave out the Windows programs and their tests under Wine
#   FUZZ_SECONDS=N   how long each fuzz target runs (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."

skip_windows=
for argument in "$@"; do
  case "$argument" in
    --skip-windows) skip_windows=1 ;;
    *) echo "usage: $0 [--skip-windows]" >&2; exit 2 ;;
  esac
done
fuzz_seconds=${FUZZ_SECONDS:-30}

stages=0
started=$SECONDS
stage_started=$SECONDS
stage() {
  printf '\n=== %s\n' "$*"
  stage_started=$SECONDS
}
passed() {
  stages=$((stages + 1))
  printf '=== passed in %d s (%d s so far)\n' $((SECONDS - stage_started)) \
    $((SECONDS - started))
}

. tools/need-packages.sh

# Configures the preset's build tree (with any further options) and builds it.
build() {
  cmake --preset "$1" "${@:2}" >/dev/null
  cmake --build --preset "$1"
}

# The host build: its GTK 3 desktop box, and what the tests drive it with
# (tmux and screen, for the terminal box in a multiplexer; whiptail, whose
# box a su -c command shows before it); the ARM build and its emulator.
need_packages cmake g++ pkg-config libgtest-dev googletest libgtk-3-dev libxss-dev xvfb tmux screen whiptail \
  xdotool x11-utils xclip imagemagick tesseract-ocr tesseract-ocr-eng \
  fonts-dejavu-core clang clang-tidy cppcheck libclang-rt-14-dev \
  g++-arm-linux-gnueabi qemu-user lintian dpkg-dev gettext file
# The desktop box under Wayland and through assistive technology, and in
# Spanish: a headless compositor, a session bus with the accessibility bus
# and GTK's bridge to it, the AT-SPI client, and the locale sources.
need_packages weston dbus dbus-daemon at-spi2-core libatk-adaptor \
  python3-pyatspi locales
# Real window managers and compositing managers for the desktop box, and
# what drives them: xset sets the keyboard's repeat delay for held-key tests,
# python3-xlib covers the screen and sends events as other programs do.
need_packages openbox metacity wmctrl x11-xserver-utils picom xcompmgr python3-xlib

# Lets this machine run 32-bit x86 programs (Wine's 32-bit side) where its
# kernel cannot: through qemu-i386, registered with binfmt_misc. Bookworm's
# qemu 7.2 hands 32-bit Wine an address space whose top page is missing, and
# Wine then finds no room for its shared user data ("failed to map the shared
# user data"): no 32-bit program starts and the prefix gets no 32-bit DLLs.
# qemu 8 and later give the whole 4 GiB, so on bookworm the emulator comes
# from bookworm-backports, verified by apt against the same archive key.
run_32_bit_x86() {
  [ -e /proc/sys/fs/binfmt_misc/register ] ||
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || true
  if [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ] &&
      /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    return 0 # the kernel runs them itself
  fi
  local version
  version=$(qemu-i386 --version | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p')
  if [ "${version:-0}" -lt 8 ]; then
    . /etc/os-release
    if [ "${VERSION_CODENAME:-}" != bookworm ]; then
      echo "qemu-i386 ${version:-?} cannot start 32-bit Wine; need qemu 8 or later" >&2
      return 1
    fi
    if ! grep -rqs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d; then
      printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' \
        'Suites: bookworm-backports' 'Components: main' \
        'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' \
        >/etc/apt/sources.list.d/bookworm-backports.sources
    fi
    echo "installing qemu-user from bookworm-backports"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      -t bookworm-backports qemu-user >/dev/null
  fi
  # Registered afresh each time: with flag F the kernel keeps the emulator
  # it opened at registration, even after the package replaced it.
  [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ] ||
    echo -1 >/proc/sys/fs/binfmt_misc/qemu-i386
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' \
    >/proc/sys/fs/binfmt_misc/register
  /lib/ld-linux.so.2 --version >/dev/null
}

host_options=(-DPELLORY_WINDOWS_BUILD_DIRS=)
if [ -z "$skip_windows" ]; then
  stage "Windows programs, 64-bit and 32-bit x86"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    apt_updated=
  fi
  need_packages g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 wine32:i386
  run_32_bit_x86
  for preset in windows windows-i686; do
    build "$preset"
  done
  bench/windows-size.sh build/windows/pellory.exe build/windows-i686/pellory.exe
  host_options=(-DPELLORY_WINDOWS_BUILD_DIRS="$PWD/build/windows;$PWD/build/windows-i686")
  passed
else
  stage "Windows programs: skipped as asked (--skip-windows)"
fi

stage "host build"
build host "${host_options[@]}"
passed

# What only computes runs beside the suites, which mostly wait (for boxes
# to arm, for key repeats, for Wine), at the lowest priority, so that it
# takes only the time they leave: the sanitizer build, for the suite that
# follows the host's, and the checks (the ARM build among them). The
# suites must pass on a busy machine anyway. The reports follow the
# suites'.
sanitizer_build() {
  set -euo pipefail
  renice -n 19 -p "$BASHPID" >/dev/null
  stage "the host build under AddressSanitizer and UBSan"
  build asan
  passed
}
checks() {
  set -euo pipefail
  renice -n 19 -p "$BASHPID" >/dev/null
  stage "the device's code on 32-bit ARM (ARMv5TE) under qemu-user"
  build arm
  ctest --preset arm
  passed

  stage "install and packages"
  build package
  if [ -z "$skip_windows" ]; then
    tests/package-test.sh build/windows build/windows-i686
  else
    tests/package-test.sh
  fi
  passed

  stage "reproducible builds: two clean builds give the same bytes"
  if [ -z "$skip_windows" ]; then
    tests/reproducible-test.sh --first-in-build
  else
    tests/reproducible-test.sh --skip-windows --first-in-build
  fi
  passed

  stage "static analysis"
  tests/static-analysis.sh
  passed

  stage "fuzzing, ${fuzz_seconds} s per target"
  build fuzz
  # Both at once, one on each core; new inputs go to scratch folders, the
  # committed seeds stay as they are.
  local target pids=() corpus
  for target in StartUpFuzzer ReturnFileFuzzer; do
    corpus=$(mktemp -d)
    build/fuzz/"$target" -max_total_time="$fuzz_seconds" -max_len=131072 \
      -print_final_stats=1 "$corpus" fuzz/corpus/"$target" >"$corpus.log" 2>&1 &
    pids+=("$!:$target:$corpus")
  done
  local entry pid fuzz_failed=
  for entry in "${pids[@]}"; do
    IFS=: read -r pid target corpus <<<"$entry"
    if ! wait "$pid"; then
      tail -n 40 "$corpus.log"
      echo "$target: failed" >&2
      fuzz_failed=1
    else
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$corpus.log")
      echo "$target: $runs executions in ${fuzz_seconds} s, no failure"
    fi
    rm -rf "$corpus" "$corpus.log"
  done
  [ -z "$fuzz_failed" ] || exit 1
  passed
}
build_log=$(mktemp)
checks_log=$(mktemp)
set -m # each in a process group of its own, to be ended as one
(sanitizer_build) >"$build_log" 2>&1 &
build_pid=$!
(checks) >"$checks_log" 2>&1 &
checks_pid=$!
set +m
# A failing suite ends this script; what runs beside it ends with it.
trap 'kill -- -"$build_pid" -"$checks_pid" 2>/dev/null || true
  rm -f "$build_log" "$checks_log"' EXIT

# The report of what ran beside, once it has ended; fails the run if it did.
report() {
  local pid=$1 log=$2 status=0
  wait "$pid" || status=$?
  cat "$log"
  stages=$((stages + $(grep -c '^=== passed' "$log")))
  if [ "$status" -ne 0 ]; then
    echo "what ran beside the suites failed" >&2
    exit 1
  fi
}

stage "host suite$([ -z "$skip_windows" ] && echo ', Windows programs under Wine among it')"
ctest --preset host
passed

report "$build_pid" "$build_log"
stage "host suite under AddressSanitizer and UBSan"
ctest --preset asan
passed

report "$checks_pid" "$checks_log"
echo
echo "stages: $stages passed, 0 failed"
