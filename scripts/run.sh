#!/usr/bin/env bash
# Builds Vantoro and starts it under Wine; arguments go to vantoro.exe.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VANTORO_BUILD:-$top/build}"
"$top/scripts/build.sh"
exec "$top/scripts/wine-run.sh" "$build" "$build/vantoro.exe" "$@"
