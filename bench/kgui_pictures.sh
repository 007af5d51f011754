#!/usr/bin/env bash
# Runs bench_kgui_pictures.exe under Wine, then pixman's nearest-neighbour
# scaling of the same picture as a native program built here with the host
# compiler (the mingw build cannot link a Linux library) and ImageMagick's
# resize of a 1920 x 1080 picture with the matching filters:
#   bench/kgui_pictures.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
ours=$("$top/scripts/wine-run.sh" "$build" "$build/bench/bench_kgui_pictures.exe" | tr -d '\r')
echo "$ours"
peer="$build/bench/kgui_pixman"
g++ -O2 -std=c++20 -I/usr/include/pixman-1 -o "$peer" "$top/bench/kgui_pixman.cc" -lpixman-1
theirs=$("$peer")
echo "$theirs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
/usr/bin/convert -size 1920x1080 -seed 3 plasma:fractal "$scratch/src.mpc"
# ImageMagick prints one line per thread count it tries; the fastest counts.
magick_ms() {
  /usr/bin/convert -limit thread 1 "$scratch/src.mpc" -bench 10 -filter "$1" -resize '320x180!' null: 2>&1 |
    awk '/Performance/ { for (i = 1; i <= NF; i++) if ($i ~ /ips$/) { v = $i + 0; if (v > best) best = v } }
         END { printf "%.4f", 1000 / best }'
}
field() {
  awk -v name="$1" '$1 == name { print $NF }' <<<"$2"
}
echo "bench-row|kgui Auto upscale 320x240 to 1600x960, nearest|$(field upscale_auto "$ours")|pixman nearest (native)|$(field pixman_nearest "$theirs")|ms|ratio<=2"
echo "bench-row|kgui thumbnail downscale 1920x1080 to 320x180, nearest|$(field downscale_nearest "$ours")|ImageMagick -filter Point|$(magick_ms Point)|ms|"
echo "bench-row|kgui thumbnail downscale 1920x1080 to 320x180, bilinear|$(field downscale_bilinear "$ours")|ImageMagick -filter Triangle|$(magick_ms Triangle)|ms|"
echo "bench-row|kgui thumbnail downscale 1920x1080 to 320x180, sinc|$(field downscale_sinc "$ours")|ImageMagick -filter Lanczos|$(magick_ms Lanczos)|ms|ratio<=1"
