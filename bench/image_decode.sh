#!/usr/bin/env bash
# The picture figures of bench_image_decode.exe, with a 4000x3000 photo-like
# picture made here (python3-pil) and written by cjpeg as a baseline and a
# progressive JPEG at quality 90; then libpng encodes the screenshot that
# our encoder wrote, at the same level, natively (bench/png_encode_libpng.cc):
#   bench/image_decode.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/pic.ppm" <<'PY'
import sys
from PIL import Image, ImageFilter
# Smooth fields with fine detail, as a photo has: a Mandelbrot set, noise
# softened, and gradients, one per channel.
w, h = 4000, 3000
r = Image.effect_mandelbrot((w, h), (-2.2, -1.2, 1.0, 1.2), 120)
g = Image.effect_noise((w, h), 60).filter(ImageFilter.GaussianBlur(2))
b = Image.linear_gradient('L').resize((w, h))
Image.merge('RGB', (r, g, b)).save(sys.argv[1])
PY
cjpeg -quality 90 "$work/pic.ppm" >"$work/base.jpg"
cjpeg -quality 90 -progressive "$work/pic.ppm" >"$work/prog.jpg"
cd "$work"
ours=$("$top/scripts/wine-run.sh" "$build" "$build/bench/bench_image_decode.exe" "Z:$work/base.jpg" \
  "Z:$work/prog.jpg" "Z:$work/shot.png")
echo "$ours"
peer="$build/bench/png_encode_libpng"
g++ -O2 -std=c++20 -o "$peer" "$top/bench/png_encode_libpng.cc" -lpng
theirs=$("$peer" "$work/shot.png")
echo "$theirs"
encode_ms=$(sed -n 's/.*ours *\([0-9]*\) ms.*/\1/p' <<<"$ours")
encode_bytes=$(sed -n 's/.*ours *[0-9]* ms, \([0-9]*\) bytes.*/\1/p' <<<"$ours")
echo "bench-row|PNG encode, 1920x1080 screenshot, level 9|$encode_ms|libpng, level 9, every filter|$(sed -n 's/.*: \([0-9]*\) ms.*/\1/p' <<<"$theirs")|ms|ratio<=1.2"
echo "bench-row|PNG encode, 1920x1080 screenshot, size|$((encode_bytes / 1000))|libpng, level 9, every filter|$(($(sed -n 's/.* \([0-9]*\) bytes.*/\1/p' <<<"$theirs") / 1000))|kB|ratio<=1"
