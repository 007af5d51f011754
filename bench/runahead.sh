#!/usr/bin/env bash
# Run-ahead's cost per real frame with the tests' core, its state grown to
# 64 KiB, through bench_runahead.exe:
#   bench/runahead.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 4096 /dev/urandom >"$work/game.bin"
cp "$build/tests/test_core.dll" "$work/"
TEST_CORE_STATE_PADDING=65536 WINEDEBUG=-all "$top/scripts/wine-run.sh" "$build" "$build/bench/bench_runahead.exe" \
  "Z:$work/test_core.dll" "Z:$work/game.bin" 2000
