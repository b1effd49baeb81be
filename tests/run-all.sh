#!/usr/bin/env bash
# Builds everything and runs every test. Installs the Debian packages it needs
# when they are missing (as root), and starts and stops whatever the tests
# need. Exits non-zero when anything fails or cannot be run.
set -euo pipefail
cd "$(dirname "$0")/.."

stage() { printf '\n=== %s\n' "$*"; }

# Installs the named Debian packages that are not installed yet.
need_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root, or install them)" >&2
    return 1
  fi
  echo "installing ${missing[*]}"
  if [ -z "${PELLORY_APT_UPDATED:-}" ]; then
    apt-get update -qq
    PELLORY_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

stage "host build and tests"
need_packages cmake g++ libgtest-dev
cmake --preset host >/dev/null
cmake --build --preset host
ctest --preset host
