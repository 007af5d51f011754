#!/usr/bin/env bash
# Fuzzes every reader of outside bytes: scripts/fuzz.sh [SECONDS] [TARGET...]
# Builds the readers natively with clang, libFuzzer and the address and
# undefined-behaviour sanitizers (fuzz/, into build-fuzz/), makes the seed
# corpus with the real tools, runs each target for SECONDS (600 when not
# given) over its seeds and the regression corpus, half the machine's cores
# at a time, and prints per target the executions per second, the corpus
# size and what it found. A finding is kept in build-fuzz/found/TARGET/;
# the run then exits 1.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
shift || true
build="${VANTORO_FUZZ_BUILD:-$top/build-fuzz}"

packages=(clang-14 libclang-rt-14-dev libfuzzer-14-dev zlib1g-dev cmake ninja-build dpkg-dev
          imagemagick libjpeg-turbo-progs zip 7zip gzip python3 sox)
. "$top/scripts/deps.sh"
deps_install fuzz "${packages[@]}"

# The LZMA SDK's sources, from the Debian source package the program's
# build uses, kept unpacked beside that build's cache.
deps_enable_sources
lzma="$VANTORO_DEPS/fuzz-7zip-$(deps_version 7zip)"
if [ ! -f "$lzma/src/C/7zDec.c" ]; then
  echo "fuzz: fetching the 7zip source package"
  deps_fetch 7zip "$lzma"
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top/fuzz" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DLZMA_SDK_SOURCE="$lzma/src/C" >/dev/null
fi
cores=$(nproc)
jobs=$(( cores / 2 > 0 ? cores / 2 : 1 ))
cmake --build "$build" -- -j"$jobs" >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }

# Seeds: the committed ones, those the tools make now, and every input a
# past run found (the regression corpus the suite replays too).
"$top/fuzz/make-seeds.sh" "$build/seeds"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n 's/^   X(\([a-z_0-9]*\)).*/\1/p' "$top/fuzz/fuzz_targets.h")
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run_target() {
  local name=$1 corpus="$build/corpus/$1" found="$build/found/$1"
  rm -rf "$corpus" "$found"
  mkdir -p "$corpus" "$found" "$build/logs"
  local dirs=("$corpus")
  for d in "$build/seeds/$name" "$top/fuzz/seeds/$name" "$top/fuzz/regressions/$name"; do
    [ -d "$d" ] && dirs+=("$d")
  done
  # A hang is an input that takes 10 s; a huge allocation one of 2 GiB.
  FUZZ_SCRATCH="$scratch" "$build/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -malloc_limit_mb=2048 -artifact_prefix="$found/" -print_final_stats=1 "${dirs[@]}" \
    >"$build/logs/$name.log" 2>&1 || true
}
export -f run_target
export build top seconds scratch
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, $jobs at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target {}'

# The table: executions per second, corpus size (inputs, bytes) and what
# was found, from each run's log and its artifacts.
status=0
printf '%-18s %10s %18s  %s\n' reader exec/s corpus found
for name in "${targets[@]}"; do
  log="$build/logs/$name.log"
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" 2>/dev/null | tail -n 1)
  corpus=$({ grep -o 'corp: [0-9]*/[0-9a-zA-Z]*' "$log" 2>/dev/null || true; } | tail -n 1 | cut -d' ' -f2)
  found=$(ls "$build/found/$name" 2>/dev/null | grep -v '^slow-unit-' || true)
  what=nothing
  if [ -n "$found" ]; then
    status=1
    what=$(grep -m1 -o -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer): [a-z-]+[a-z -]*|runtime error: .*|fuzz: broken rule: .*' "$log" || true)
    what="${what:-a finding} ($(echo "$found" | tr '\n' ' ' | sed 's/ $//'))"
  fi
  printf '%-18s %10s %18s  %s\n' "$name" "${speed:-?}" "${corpus:-?}" "$what"
done
exit $status
