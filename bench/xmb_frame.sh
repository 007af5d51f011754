#!/usr/bin/env bash
# The default menu's frame cost (bench_xmb_frame.exe): CPU time per frame
# on a counting backend by list size, then Direct3D 11 frames with and
# without the menu over the tests' core, on a display of its own unless
# one is set, with the build's generated assets:
#   bench/xmb_frame.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  services=$(mktemp -d)
  "$top/scripts/service.sh" start display "$services"
  trap '"$top/scripts/service.sh" stop display "$services"; rm -rf "$services"' EXIT
  . "$services/display.env"
fi
cp "$build/tests/d3dcompiler_47.dll" "$build/bench/"
export WINEDLLOVERRIDES="d3dcompiler_47=n;mscoree,mshtml="
"$top/scripts/wine-run.sh" "$build" "$build/bench/bench_xmb_frame.exe" "Z:$build/assets" 2>/dev/null
