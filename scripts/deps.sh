# Dependencies that Debian ships only as source: fetched as Debian source
# packages, built once with the mingw toolchain into a cache outside the
# work tree (one folder per package and version), and reused afterwards.
# Sourced by setup.sh; each dependency adds a deps_build_<name> function
# and its name to deps_list.

deps_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
: "${VANTORO_DEPS:=${XDG_CACHE_HOME:-$HOME/.cache}/vantoro-deps}"
export VANTORO_DEPS
deps_list=()

# deps_install TAG PACKAGE...: installs those of the Debian packages that
# are missing (TAG names the caller in its message); sets sudo_cmd, which
# the functions below use too.
deps_install() {
  local tag=$1 p missing=()
  shift
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "$tag: installing ${missing[*]}"
    # Another set-up may hold the package lock (two builds started at once):
    # wait for it rather than fail.
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
      --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

deps_enable_sources() {
  local list=/etc/apt/sources.list.d/debian-src.sources classic=/etc/apt/sources.list.d/debian-src.list
  { [ -f "$list" ] || [ -f "$classic" ]; } && return 0
  [ ${#deps_list[@]} -gt 0 ] || return 0
  # Images list the archives in the deb822 form; Debian's installer in the
  # one-line form of sources.list.
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      ${sudo_cmd[@]+"${sudo_cmd[@]}"} tee "$list" >/dev/null
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | ${sudo_cmd[@]+"${sudo_cmd[@]}"} tee "$classic" >/dev/null
  fi
  ${sudo_cmd[@]+"${sudo_cmd[@]}"} apt-get update -qq
}

# A dependency taken from another Debian release names that release in
# deps_suite_<name>; its source lists are kept in a private apt state, so
# that the other dependencies' versions stay those of the running release.
deps_apt_options() {
  local suite_var="deps_suite_${1//[.-]/_}"
  local suite=${!suite_var:-}
  [ -n "$suite" ] || return 0
  local dir="$VANTORO_DEPS/apt-$suite"
  echo "-o Dir::Etc::SourceList=$dir/sources.list -o Dir::Etc::SourceParts=/dev/null" \
       "-o Dir::State::Lists=$dir/lists -o Dir::Cache=$dir/cache"
  [ -f "$dir/lists/.updated" ] && return 0
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main" \
    >"$dir/sources.list"
  apt-get -o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts=/dev/null \
    -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" update -qq >/dev/null 2>&1 &&
    touch "$dir/lists/.updated"
}

# deps_version PACKAGE: the version of the source package apt would fetch.
deps_version() {
  # shellcheck disable=SC2046
  apt-cache $(deps_apt_options "$1") showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }'
}

# deps_fetch PACKAGE DIR: unpacks the source package into DIR/src.
deps_fetch() {
  local pkg=$1 dir=$2 tmp
  tmp=$(mktemp -d)
  # Pinned to the version the cache folder is named for: apt would
  # otherwise pick the newest, whose files the mirror may not hold yet.
  # shellcheck disable=SC2046
  (cd "$tmp" && apt-get $(deps_apt_options "$pkg") source -qq "$pkg=$(deps_version "$pkg")" >/dev/null 2>&1) ||
    { rm -rf "$tmp"; return 1; }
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
# source package, as one static library. Built as 7-Zip builds itself
# (release, no asserts), at -O3: the LZMA decoder's loop runs about a tenth
# faster than at -O2.
deps_list+=(7zip)
deps_build_7zip() {
  local src=$1/C prefix=$2 obj=$2/obj f
  local files=(7zAlloc 7zArcIn 7zBuf 7zBuf2 7zCrc 7zCrcOpt 7zDec 7zFile 7zStream
               Bcj2 Bra Bra86 BraIA64 CpuArch Delta Lzma2Dec LzmaDec Ppmd7 Ppmd7Dec)
  mkdir -p "$obj" "$prefix/lib" "$prefix/include/lzma-sdk"
  for f in "${files[@]}"; do
    x86_64-w64-mingw32-gcc-posix -O3 -DNDEBUG -DZ7_PPMD_SUPPORT -DZ7_EXTRACT_ONLY \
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

# The HLSL compiler of the tests: vkd3d-shader from the vkd3d copy inside
# Debian's Wine 10 source package (Wine 8's own compiler lacks user
# functions, most intrinsics and the ternary operator), as one static
# library with its public headers. The tests' d3dcompiler_47.dll is made
# on top of it by the build.
deps_list+=(wine)
deps_suite_wine=trixie
deps_build_wine() {
  local v=$1/libs/vkd3d prefix=$2 obj=$2/obj gen=$2/gen f
  local s=$v/libs/vkd3d-shader
  mkdir -p "$obj" "$gen" "$gen/include" "$prefix/lib" "$prefix/include"
  # Only Wine's list and tree headers, never its whole include folder.
  cp -r "$1/include/wine" "$gen/include/"
  bison -d -o "$gen/hlsl.tab.c" "$s/hlsl.y"
  flex -o "$gen/hlsl.yy.c" "$s/hlsl.l"
  bison -d -o "$gen/preproc.tab.c" "$s/preproc.y"
  flex -o "$gen/preproc.yy.c" "$s/preproc.l"
  for f in "$v"/libs/vkd3d-common/{debug,memory,utf8,error}.c "$s"/*.c "$gen"/*.c; do
    x86_64-w64-mingw32-gcc-posix -O2 -w -DLIBVKD3D_SHADER_SOURCE -DNONAMELESSUNION \
      -I"$v/include" -I"$v/include/private" -I"$s" -I"$v" -I"$gen/include" -I"$gen" \
      -c "$f" -o "$obj/$(basename "$f" .c).o" &
    [ "$(jobs -r | wc -l)" -ge "${VANTORO_JOBS:-4}" ] && wait -n
  done
  wait
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libvkd3d-shader.a" "$obj"/*.o
  cp "$v/include/vkd3d_shader.h" "$v/include/vkd3d_types.h" "$prefix/include/"
  rm -rf "$obj" "$gen"
}

# glslang: GLSL to SPIR-V for slang shader passes, as static libraries with
# their headers. Its default resource limits come with the stand-alone
# compiler, which is not built; their one source file is compiled here
# into a library of its own.
deps_list+=(glslang)
deps_build_glslang() {
  local src=$1 prefix=$2 build=$2/build
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$deps_root/cmake/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DENABLE_OPT=OFF -DENABLE_GLSLANG_BINARIES=OFF -DENABLE_HLSL=OFF -DBUILD_TESTING=OFF -DENABLE_CTEST=OFF >/dev/null
  cmake --build "$build" -j "${VANTORO_JOBS:-$(nproc)}" >/dev/null
  cmake --install "$build" >/dev/null
  x86_64-w64-mingw32-g++-posix -O2 -I"$src" -c "$src/StandAlone/ResourceLimits.cpp" -o "$build/ResourceLimits.o"
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libglslang-default-resource-limits.a" "$build/ResourceLimits.o"
  cp "$src/glslang/Public/ResourceLimits.h" "$prefix/include/glslang/Public/"
  rm -rf "$build"
}

# SPIRV-Cross: reflection of the passes' SPIR-V and its translation to
# HLSL, as static libraries with their headers.
deps_list+=(spirv-cross)
deps_build_spirv-cross() {
  local src=$1 prefix=$2 build=$2/build
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$deps_root/cmake/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSPIRV_CROSS_CLI=OFF -DSPIRV_CROSS_ENABLE_TESTS=OFF -DSPIRV_CROSS_SHARED=OFF \
    -DSPIRV_CROSS_ENABLE_MSL=OFF -DSPIRV_CROSS_ENABLE_CPP=OFF >/dev/null
  cmake --build "$build" -j "${VANTORO_JOBS:-$(nproc)}" >/dev/null
  cmake --install "$build" >/dev/null
  rm -rf "$build"
}
