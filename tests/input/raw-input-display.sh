#!/usr/bin/env bash
# Runs the Raw Input tests of input_tests.exe with an X server of their own
# and a Wine prefix of their own (made once, under BUILD/raw-input), then
# stops both: raw-input-display.sh BUILD INPUT_TESTS_EXE
set -u
build=$1 exe=$2
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir="$build/raw-input"
mkdir -p "$dir"
"$top/scripts/service.sh" start display "$dir/services" || exit 1
stop() {
  WINEPREFIX="$dir/wineprefix" wineserver -k 2>/dev/null || true
  "$top/scripts/service.sh" stop display "$dir/services"
}
trap stop EXIT
VANTORO_RAW_INPUT_DISPLAY=1 "$top/scripts/wine-run.sh" "$dir" "$exe" --gtest_filter='winraw_input.*' --gtest_color=no \
  </dev/null
