#!/usr/bin/env bash
# Makes the program's folder as a user receives it:
#   program_folder.sh BUILD_DIR FOLDER
# FOLDER gets vantoro.exe, the HLSL compiler the tests use (tests/d3dcompiler:
# Wine's own lacks what the program's shaders need) and the whole tree of
# assets the build drew (the menus' icons, wallpaper and fonts), and nothing
# else of the build. The assets are replaced whole, so none that the build
# no longer makes stays behind; what the program wrote there itself (its
# configuration, saves, states, ...) is kept.
set -euo pipefail
build=$(cd "$1" && pwd)
folder=$2
mkdir -p "$folder"
# Hard links where the folder shares the build's file system, else copies.
place() { # FILE DEST
  ln -f "$1" "$2" 2>/dev/null || cp -f "$1" "$2"
}
place "$build/vantoro.exe" "$folder/vantoro.exe"
place "$build/tests/d3dcompiler_47.dll" "$folder/d3dcompiler_47.dll"
rm -rf "$folder/assets.new"
if ! cp -al "$build/assets" "$folder/assets.new" 2>/dev/null; then
  rm -rf "$folder/assets.new"
  cp -a "$build/assets" "$folder/assets.new"
fi
rm -rf "$folder/assets"
mv "$folder/assets.new" "$folder/assets"
