#!/usr/bin/env bash
# Renders 60 s of a 32-channel XM (made by the module fixtures' writer) at
# 48000 Hz with bench_tracker_render.exe under Wine, then with libxmp and
# libopenmpt in a native program built here with the host compiler (the
# mingw build cannot link a Linux library), in CPU seconds:
#   bench/tracker_render.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
module="$build/bench/tracker_render_32ch.xm"
/usr/bin/python3 "$top/tests/fixtures/make_modules.py" --bench "$module"
ours=$("$top/scripts/wine-run.sh" "$build" "$build/bench/bench_tracker_render.exe" "Z:$module" | tr -d '\r')
echo "$ours"
peer="$build/bench/tracker_render_peers"
g++ -O2 -std=c++20 -o "$peer" "$top/bench/tracker_render_peers.cc" -lxmp -lopenmpt
theirs=$("$peer" "$module")
echo "$theirs"
figure() { awk -v want="$1" '$1 == want { print $2 }' <<<"$2"; }
work="tracker render, 60 s of a 32-channel XM at 48 kHz"
echo "bench-row|$work|$(figure ours "$ours")|libxmp (linear)|$(figure libxmp "$theirs")|s|"
echo "bench-row|$work|$(figure ours "$ours")|libopenmpt (linear)|$(figure libopenmpt "$theirs")|s|"
