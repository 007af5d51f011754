#!/usr/bin/env bash
# Builds everything and runs every test under Wine. Extra arguments go to
# CTest (for example -R config to run some tests only).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VANTORO_BUILD:-$top/build}"
"$top/scripts/build.sh"

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# Wine's desktop process starts with the first program and keeps the
# display it found for the whole run: the display has to exist before it.
services="$build/services"
if "$top/scripts/service.sh" start display "$services"; then
  . "$services/display.env"
fi
# Make the prefix, then keep one wineserver up for the whole run so that
# each test process does not pay Wine's start-up; stop it at the end.
"$top/scripts/wine-run.sh" "$build" cmd /c exit 0 >/dev/null 2>&1 </dev/null || true
wineserver -p </dev/null >/dev/null 2>&1 &
server=$!
stop() {
  wineserver -k 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  "$top/scripts/service.sh" stop display "$services" || true
}
trap stop EXIT
cd "$build"
# A test that fails is run once more before it counts as failed: under
# heavy load Wine now and then loses a test process ("wine client error").
# A real fault fails both times.
ctest --output-on-failure -j"${VANTORO_JOBS:-$(nproc)}" --timeout 600 --repeat until-pass:2 "$@"
