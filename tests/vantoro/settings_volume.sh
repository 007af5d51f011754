#!/usr/bin/env bash
# The volume setting stepped with keys while the test core's tone plays,
# under a display of its own: settings_volume_end_to_end reads the run's
# null sink as it is recorded (VANTORO_RECORDING) and judges the tone's
# amplitude before and after.
#   settings_volume.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
raw="$build/settings-volume.raw"
VANTORO_RECORDING="Z:${raw//\//\\}" "$top/tests/support/record_sink.sh" "$build" "$raw" "$top/tests/support/own-display.sh" "$build" program-keys \
  "$build/tests/vantoro_tests.exe" 'settings_volume_end_to_end.*'
