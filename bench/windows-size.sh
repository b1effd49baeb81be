#!/usr/bin/env bash
# Prints the size of each Windows program and the DLLs it imports.
#   bench/windows-size.sh [PROGRAM.exe ...]   (default build/windows/pellory.exe)
set -euo pipefail
[ $# -gt 0 ] || set -- build/windows/pellory.exe
for program in "$@"; do
  printf '%s: %d bytes (limit 10240)\n' "$program" "$(stat -c %s "$program")"
  printf '  imports:'
  x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/.*DLL Name: //p' | tr '\n' ' '
  echo
done
