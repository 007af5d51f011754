#!/usr/bin/env bash
# A mixer stream through the whole program, under a display of its own:
# menu_mixer_end_to_end adds a tone to the mixer from the kgui menu's file
# browser while the run's null sink is recorded (it reads the recording as
# it grows, VANTORO_RECORDING), then stops and removes it.
#   menu_mixer.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
raw="$build/menu-mixer.raw"
status=0
VANTORO_RECORDING="Z:${raw//\//\\}" "$top/tests/support/record_sink.sh" "$build" "$raw" "$top/tests/support/own-display.sh" "$build" program-keys \
  "$build/tests/vantoro_tests.exe" 'menu_mixer_end_to_end.*' || status=$?
rm -f "$raw"
exit $status
