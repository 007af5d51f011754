#!/usr/bin/env bash
# The threaded video wrapper's hand-over beside a memcpy of the rows, and
# Direct3D 11 frames a second behind it beside the driver called directly
# (bench_video_thread.exe), on a display of its own unless one is set:
#   bench/video_thread.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  services=$(mktemp -d)
  "$top/scripts/service.sh" start display "$services"
  trap '"$top/scripts/service.sh" stop display "$services"; rm -rf "$services"' EXIT
  . "$services/display.env"
fi
"$top/scripts/wine-run.sh" "$build" "$build/bench/bench_video_thread.exe" 2>/dev/null
