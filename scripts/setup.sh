#!/usr/bin/env bash
# Installs everything a build and a test run need on a Debian 12 machine.
# Safe to run again: packages already present are not reinstalled, and
# dependencies built from Debian source packages are kept in a cache
# outside the work tree, keyed by their version.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/deps.sh"

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64 xvfb mesa-vulkan-drivers
  libz-mingw-w64-dev libstb-dev rapidjson-dev googletest python3
  pulseaudio pulseaudio-utils sox libsox-fmt-all xdotool imagemagick x11-xserver-utils
  cmake ninja-build ccache dpkg-dev xauth bison flex g++ clang-format
  zip unzip 7zip glslang-tools spirv-tools spirv-cross genisoimage bchunk iproute2
  python3-pil python3-msgpack libjpeg-turbo-progs pngcheck netpbm
  libsamplerate0-dev libpixman-1-dev fonts-dejavu-core gettext libharfbuzz-bin locales
  fonts-noto-cjk nodejs node-d3-ease libxmp4 libxmp-dev libopenmpt-dev openmpt123 openssl curl stress-ng
  clang-14 libclang-rt-14-dev libfuzzer-14-dev zlib1g-dev
  tesseract-ocr tesseract-ocr-eng tesseract-ocr-jpn tesseract-ocr-kor tesseract-ocr-chi-sim
  tesseract-ocr-chi-tra tesseract-ocr-rus tesseract-ocr-ell tesseract-ocr-ara tesseract-ocr-vie
)

deps_install setup "${packages[@]}"

# The menu clock's test formats the time under a Japanese locale, and Wine
# takes a Japanese Windows UI language from it (the window menu's test).
if ! locale -a 2>/dev/null | grep -qx 'ja_JP.utf8'; then
  echo "setup: generating the ja_JP.UTF-8 locale"
  "${sudo_cmd[@]}" localedef -i ja_JP -c -f UTF-8 ja_JP.UTF-8
fi

deps_enable_sources
deps_build_all
echo "setup: done"
