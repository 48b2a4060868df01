#!/usr/bin/env bash
# Builds the Windows-only parts of the host program with the MinGW-w64 cross
# compiler, so a Linux build notices when they stop compiling: every Qt-free
# source of host/ (warnings are errors), linked together as a DLL so each
# Windows function they call must resolve against the system libraries the
# host links, and the resource script with its icon, version block and manifest.
#
#   check-windows-host.sh [CXX] [WINDRES]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${1:-x86_64-w64-mingw32-g++}
windres=${2:-x86_64-w64-mingw32-windres}
# The system libraries host/CMakeLists.txt links on Windows.
libs=(-ldwmapi -lole32 -lshell32 -ladvapi32)

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

objects=()
for src in "$root"/host/*.cpp; do
  # Sources that use Qt are built for Windows with Qt's own toolchain, not here.
  if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$src"; then
    continue
  fi
  obj="$out/$(basename "$src" .cpp).o"
  echo "compile $(basename "$src")"
  "$cxx" -std=c++20 -Wall -Wextra -Werror -I"$root" -c "$src" -o "$obj"
  objects+=("$obj")
done
if [ ${#objects[@]} -eq 0 ]; then
  echo "no Qt-free sources in host/" >&2
  exit 1
fi

echo "link ${#objects[@]} object(s)"
"$cxx" -shared -o "$out/host_check.dll" "${objects[@]}" "${libs[@]}"

for rc in "$root"/host/*.rc; do
  echo "resources $(basename "$rc")"
  (cd "$(dirname "$rc")" && "$windres" -O coff -o "$out/$(basename "$rc" .rc).res" "$(basename "$rc")")
done
echo "Windows host parts build"
