#!/usr/bin/env bash
# Builds Vantoro and starts it under Wine; arguments go to vantoro.exe.
# It runs from build/program (build/run holds the objects of the run/
# folder), the program's folder as a user receives it, made by
# scripts/program_folder.sh: vantoro.exe, its assets and the HLSL compiler
# the tests use, chosen over Wine's own (which lacks what the program's
# shaders need) by the same override as in the graphics tests. Windows
# loads the compiler beside the program by itself, so the folder copied
# there starts the same way. Settings, saves, states and screenshots go
# into that folder too.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VANTORO_BUILD:-$top/build}"
"$top/scripts/build.sh"
"$top/scripts/program_folder.sh" "$build" "$build/program"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};d3dcompiler_47=n"
# That compiler (vkd3d's) notes what it does not fold yet, a line for
# every shader it builds; unless asked with -v, only its errors are shown.
verbose=err
for arg in "$@"; do
  case $arg in -v | --verbose) verbose=fixme ;; esac
done
export VKD3D_SHADER_DEBUG="${VKD3D_SHADER_DEBUG:-$verbose}"
exec "$top/scripts/wine-run.sh" "$build" "$build/program/vantoro.exe" "$@"
