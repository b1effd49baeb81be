#!/usr/bin/env bash
# clang-format (style in .clang-format) over every C++ file, clang-tidy
# (checks in .clang-tidy) and cppcheck over src/ and platform/.
# Needs the host build's compile_commands.json (cmake --preset host).
set -euo pipefail
cd "$(dirname "$0")/.."

host_sources=(src/*.cpp platform/*.cpp platform/posix/*.cpp
  platform/terminal/*.cpp platform/text/*.cpp)
[ -f build/host/pellory-gtk-box.so ] && host_sources+=(platform/gtk/*.cpp)
# DesktopBoxNone.cpp is in no build when GTK is found; it is checked alone.
failed=0

# Every C++ file as clang-format would write it.
mapfile -t cxx_files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${cxx_files[@]}"; then
  echo "clang-format: the files above differ from .clang-format's style" >&2
  failed=1
else
  echo "clang-format: clean"
fi
# Prints clang-tidy's findings without its counts of suppressed warnings.
tidy() {
  local output status=0
  output=$(clang-tidy --quiet "$@" 2>&1) || status=$?
  [ -z "$output" ] || grep -v 'warnings generated' <<<"$output" || true
  return "$status"
}
export -f tidy
# Two files at a time, one on each core.
printf '%s\n' "${host_sources[@]}" |
  xargs -P 2 -n 1 bash -c 'tidy -p build/host "$0"' || failed=1

# The Windows files, against MinGW-w64's headers, as the device compiles them.
if [ -d /usr/x86_64-w64-mingw32/include ]; then
  tidy platform/win32/*.cpp -- \
    --target=x86_64-w64-mingw32 -std=c++98 -fno-exceptions -fno-rtti \
    -Isrc -Iplatform || failed=1
fi

# useStlAlgorithm: two-line loops read more plainly than their algorithm forms.
cppcheck --enable=warning,style,performance,portability --std=c++17 \
  --error-exitcode=1 --inline-suppr --quiet -Isrc -Iplatform -Iplatform/posix -Iplatform/gtk \
  -Iplatform/terminal -Iplatform/text \
  --suppress=missingIncludeSystem --suppress=useStlAlgorithm src platform
echo "cppcheck: clean"

if [ "$failed" -ne 0 ]; then
  echo "static analysis: findings above" >&2
  exit 1
fi
echo "clang-tidy: clean"
