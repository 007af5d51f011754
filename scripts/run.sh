#!/usr/bin/env bash
# Builds Vantoro and starts it under Wine; arguments go to vantoro.exe.
# It runs from build/run, beside the HLSL compiler the tests use
# (tests/d3dcompiler, chosen by the same override as in the graphics
# tests): Wine's own compiler lacks what the program's shaders need. On
# Windows the system's compiler serves.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VANTORO_BUILD:-$top/build}"
"$top/scripts/build.sh"
mkdir -p "$build/run"
for file in vantoro.exe tests/d3dcompiler_47.dll; do
  ln -f "$build/$file" "$build/run/" 2>/dev/null || cp -f "$build/$file" "$build/run/"
done
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};d3dcompiler_47=n"
# That compiler (vkd3d's) notes what it does not fold yet, a line for
# every shader it builds; unless asked with -v, only its errors are shown.
verbose=err
for arg in "$@"; do
  case $arg in -v | --verbose) verbose=fixme ;; esac
done
export VKD3D_SHADER_DEBUG="${VKD3D_SHADER_DEBUG:-$verbose}"
exec "$top/scripts/wine-run.sh" "$build" "$build/run/vantoro.exe" "$@"
