# Dependencies that Debian ships only as source: fetched as Debian source
# packages, built once with the mingw toolchain into a cache outside the
# work tree (one folder per package and version), and reused afterwards.
# Sourced by setup.sh; each dependency adds a deps_build_<name> function
# and its name to deps_list.

deps_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
: "${VANTORO_DEPS:=${XDG_CACHE_HOME:-$HOME/.cache}/vantoro-deps}"
export VANTORO_DEPS
deps_list=()

deps_enable_sources() {
  local list=/etc/apt/sources.list.d/debian-src.sources
  [ -f "$list" ] && return 0
  [ ${#deps_list[@]} -gt 0 ] || return 0
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | ${sudo_cmd[@]+"${sudo_cmd[@]}"} tee "$list" >/dev/null
  ${sudo_cmd[@]+"${sudo_cmd[@]}"} apt-get update -qq
}

# deps_version PACKAGE: the version of the source package apt would fetch.
deps_version() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }'
}

# deps_fetch PACKAGE DIR: unpacks the source package into DIR/src.
deps_fetch() {
  local pkg=$1 dir=$2 tmp
  tmp=$(mktemp -d)
  # Pinned to the version the cache folder is named for: apt would
  # otherwise pick the newest, whose files the mirror may not hold yet.
  (cd "$tmp" && apt-get source -qq "$pkg=$(deps_version "$pkg")" >/dev/null 2>&1) || { rm -rf "$tmp"; return 1; }
  rm -rf "$dir/src"
  mkdir -p "$dir"
  mv "$tmp/$(cd "$tmp" && ls -d */ | head -n 1)" "$dir/src"
  rm -rf "$tmp"
}

# deps_prefix PACKAGE: the install prefix of the cached build of PACKAGE,
# keyed by the package's version and by its build function, so that a
# changed build makes a new prefix.
deps_prefix() {
  local recipe
  recipe=$(declare -f "deps_build_$1" | sha256sum | cut -c1-12)
  echo "$VANTORO_DEPS/$1-$(deps_version "$1")-$recipe"
}

deps_build_all() {
  local name prefix
  for name in ${deps_list[@]+"${deps_list[@]}"}; do
    prefix=$(deps_prefix "$name")
    if [ -f "$prefix/.built" ]; then continue; fi
    echo "setup: building $name into $prefix"
    rm -rf "$prefix"
    mkdir -p "$prefix"
    deps_fetch "$name" "$prefix"
    "deps_build_$name" "$prefix/src" "$prefix"
    rm -rf "$prefix/src"
    touch "$prefix/.built"
  done
  # CMake finds each dependency through this stable link to its versioned prefix.
  for name in ${deps_list[@]+"${deps_list[@]}"}; do
    ln -sfn "$(deps_prefix "$name")" "$VANTORO_DEPS/$name.current"
  done
}

# The LZMA SDK: the 7z reader and its decoders (LZMA, LZMA2, PPMd, BCJ, BCJ2,
# the other branch filters and Delta) from the C folder of Debian's 7zip
# source package, as one static library.
deps_list+=(7zip)
deps_build_7zip() {
  local src=$1/C prefix=$2 obj=$2/obj f
  local files=(7zAlloc 7zArcIn 7zBuf 7zBuf2 7zCrc 7zCrcOpt 7zDec 7zFile 7zStream
               Bcj2 Bra Bra86 BraIA64 CpuArch Delta Lzma2Dec LzmaDec Ppmd7 Ppmd7Dec)
  mkdir -p "$obj" "$prefix/lib" "$prefix/include/lzma-sdk"
  for f in "${files[@]}"; do
    x86_64-w64-mingw32-gcc-posix -O2 -DZ7_PPMD_SUPPORT -DZ7_EXTRACT_ONLY \
      -c "$src/$f.c" -o "$obj/$f.o"
  done
  rm -f "$prefix/lib/liblzma-sdk.a"
  x86_64-w64-mingw32-ar rcs "$prefix/lib/liblzma-sdk.a" "$obj"/*.o
  cp "$src"/*.h "$prefix/include/lzma-sdk/"
  rm -rf "$obj"
}

# The PNG suite of test pictures, from libpng's source package; the image
# tests compare their decodes with a reference decoder's.
deps_list+=(libpng1.6)
deps_build_libpng1.6() {
  mkdir -p "$2/pngsuite"
  cp "$1"/contrib/pngsuite/*.png "$1"/contrib/pngsuite/interlaced/*.png \
    "$1"/contrib/testpngs/*.png "$2/pngsuite/"
}
