#!/usr/bin/env bash
# The audio front's flush with the mixer's 8 voices, four of them playing
# a 32-channel XM made by the module fixtures' writer:
#   bench/mixer_flush.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
module="$build/bench/mixer_flush_32ch.xm"
/usr/bin/python3 "$top/tests/fixtures/make_modules.py" --bench "$module"
"$top/scripts/wine-run.sh" "$build" "$build/bench/bench_mixer_flush.exe" "Z:$module"
