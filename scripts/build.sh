#!/usr/bin/env bash
# Sets up the machine (once) and builds Vantoro and its tests into build/.
# A second run rebuilds only what changed.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VANTORO_BUILD:-$top/build}"
"$top/scripts/setup.sh"
# The compiler cache lives outside the work tree; relative paths let a
# fresh clone in another folder reuse what an earlier build compiled.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw64.cmake" >/dev/null
fi
cmake --build "$build" -- -j"${VANTORO_JOBS:-$(nproc)}"
