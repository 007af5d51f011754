#!/usr/bin/env bash
# glui's frame time on Direct3D 11 under Wine beside the core's frame
# alone, and its CPU time per frame by list size (bench_glui_frame.exe):
#   bench/glui_frame.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
scratch=$(mktemp -d)
services=""
cleanup() {
  cd /
  rm -rf "$scratch"
  if [ -n "$services" ]; then
    "$top/scripts/service.sh" stop display "$services"
    rm -rf "$services"
  fi
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  services=$(mktemp -d)
  "$top/scripts/service.sh" start display "$services"
  . "$services/display.env"
fi
cd "$scratch"
"$top/scripts/wine-run.sh" "$build" "$build/bench/bench_glui_frame.exe" 2>/dev/null
