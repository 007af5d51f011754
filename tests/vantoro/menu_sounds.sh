#!/usr/bin/env bash
# The menu's ok and cancel sounds through the whole program, under a
# display of its own: menu_sounds_end_to_end walks the kgui menu with keys
# while the run's null sink is recorded (it reads the recording as it
# grows, VANTORO_RECORDING, to wait for each sound), then
# menu_sounds_check.py counts the sounds heard.
#   menu_sounds.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
raw="$build/menu-sounds.raw"
VANTORO_RECORDING="Z:${raw//\//\\}" "$top/tests/support/record_sink.sh" "$build" "$raw" "$top/tests/support/own-display.sh" "$build" program-keys \
  "$build/tests/vantoro_tests.exe" 'menu_sounds_end_to_end.*'
modules="$build/fixtures/modules"
/usr/bin/python3 "$top/tests/vantoro/menu_sounds_check.py" "$modules/menu_ok.xm" "$modules/menu_cancel.xm" "$raw" 3
