#!/usr/bin/env bash
# The frame loop's cost with the tests' core (320x240 XRGB8888, a 48 kHz
# stereo tone) and null drivers. bench_frame_loop.exe runs main-loop passes
# through the front end, then the same core in a bare loop and in a loop
# that does only a frame's own work (the anchor). The whole program is
# timed too: vantoro.exe runs --max-frames 1000 and 7000, so that the
# difference over 6000 frames leaves start-up and teardown out (best of
# three each). Then run-ahead's cost per real frame with the same core, its
# state grown to 64 KiB (bench_runahead.exe):
#   bench/frame_loop.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 4096 /dev/urandom >"$work/game.bin"
cp "$build/tests/test_core.dll" "$work/"
printf '%s = "%s"\n' video_driver null audio_driver null input_driver null menu_driver null \
  config_save_on_exit false >"$work/null.cfg"

ours=$("$top/scripts/wine-run.sh" "$build" "$build/bench/bench_frame_loop.exe" "Z:$work/test_core.dll" \
  "Z:$work/game.bin" 20000)
grep -v '^anchor-us' <<<"$ours"
read -r anchor bare < <(tr -d '\r' <<<"$ours" | sed -n 's/^anchor-us //p')

# Seconds of the best of three runs of the program for that many frames.
program() {
  local best=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s%N)
    "$top/scripts/wine-run.sh" "$build" "$build/vantoro.exe" -c "Z:$work/null.cfg" -L "Z:$work/test_core.dll" \
      "Z:$work/game.bin" --max-frames "$1" >/dev/null 2>&1
    end=$(date +%s%N)
    local took=$((end - start))
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  echo "$best"
}
short=$(program 1000)
long=$(program 7000)
frame=$(awk -v s="$short" -v l="$long" 'BEGIN { printf "%.3f", (l - s) / 1e3 / 6000 }')
echo "vantoro.exe: 1000 frames $((short / 1000000)) ms, 7000 frames $((long / 1000000)) ms: $frame us a frame"
echo "bench-row|frame of vantoro.exe, null drivers (7000 less 1000 frames)|$frame|bare loop and a frame's own work|$anchor|us|ratio<=1.02"
echo "bench-row|frame of vantoro.exe, null drivers (7000 less 1000 frames)|$frame|bare loop calling kelo_run|$bare|us|"

TEST_CORE_STATE_PADDING=65536 "$top/scripts/wine-run.sh" "$build" "$build/bench/bench_runahead.exe" \
  "Z:$work/test_core.dll" "Z:$work/game.bin" 2000
