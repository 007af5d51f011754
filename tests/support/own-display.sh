#!/usr/bin/env bash
# Runs some tests of a test executable with an X server of their own and a
# Wine prefix of their own (made once, under BUILD/NAME), then stops both:
# own-display.sh BUILD NAME TESTS_EXE GTEST_FILTER
# The run's shared Wine server keeps the desktop of the display it began
# with, and windows on one display take the keyboard focus from one
# another; tests that send keys to a window need the display to themselves.
# They see VANTORO_OWN_DISPLAY=1.
set -u
build=$1 name=$2 exe=$3 filter=$4
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir="$build/$name"
mkdir -p "$dir"
"$top/scripts/service.sh" start display "$dir/services" || exit 1
stop() {
  WINEPREFIX="$dir/wineprefix" wineserver -k 2>/dev/null || true
  "$top/scripts/service.sh" stop desktop "$dir/services"
  "$top/scripts/service.sh" stop display "$dir/services"
}
trap stop EXIT
# The prefix's desktop, and with it its server, stay up until the end.
"$top/scripts/service.sh" start desktop "$dir/services" "$build/tests/desktop_keeper.exe" || exit 1
VANTORO_OWN_DISPLAY=1 "$top/scripts/wine-run.sh" "$dir" "$exe" --gtest_filter="$filter" --gtest_color=no \
  </dev/null
