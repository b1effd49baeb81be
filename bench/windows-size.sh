#!/usr/bin/env bash
# Prints the size of the Windows program and the DLLs it imports.
#   bench/windows-size.sh [build/windows/pellory.exe]
set -euo pipefail
program=${1:-build/windows/pellory.exe}
printf '%s: %d bytes (limit 20480)\n' "$program" "$(stat -c %s "$program")"
printf 'imports:'
x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/.*DLL Name: //p' | tr '\n' ' '
echo
