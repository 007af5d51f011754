#!/usr/bin/env bash
# Runs bench_resampler.exe under Wine, then libsamplerate's converters on
# the same signal as a native program built here with the host compiler
# (the mingw build cannot link a Linux library):
#   bench/resampler.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
"$top/scripts/wine-run.sh" "$build" "$build/bench/bench_resampler.exe"
echo
peer="$build/bench/resampler_libsamplerate"
g++ -O2 -std=c++20 -I"$top" -o "$peer" "$top/bench/resampler_libsamplerate.cc" -lsamplerate
"$peer"
