#!/usr/bin/env bash
# Runs bench_resampler.exe under Wine, then libsamplerate's converters on
# the same signal as a native program built here with the host compiler
# (the mingw build cannot link a Linux library):
#   bench/resampler.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
ours=$("$top/scripts/wine-run.sh" "$build" "$build/bench/bench_resampler.exe")
echo "$ours"
echo
peer="$build/bench/resampler_libsamplerate"
g++ -O2 -std=c++20 -I"$top" -o "$peer" "$top/bench/resampler_libsamplerate.cc" -lsamplerate
theirs=$("$peer")
echo "$theirs"
# Each beside the libsamplerate converter nearest in signal-to-noise ratio.
rate() {
  awk -v want="$1" '{ name = $1; for (i = 2; i <= NF - 2; i++) name = name " " $i; if (name == want) print $(NF - 1) }' <<<"$2"
}
echo "bench-row|resampler sinc q3 (the default), 44.1 to 48 kHz|$(rate 'sinc q3' "$ours")|libsamplerate LINEAR|$(rate LINEAR "$theirs")|frames/s|"
echo "bench-row|resampler sinc q5, 44.1 to 48 kHz|$(rate 'sinc q5' "$ours")|libsamplerate SINC_MEDIUM_QUALITY|$(rate SINC_MEDIUM_QUALITY "$theirs")|frames/s|"
