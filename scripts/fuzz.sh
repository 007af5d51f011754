#!/usr/bin/env bash
# Fuzzes every reader of outside bytes: scripts/fuzz.sh [SECONDS] [TARGET...]
# Builds the readers natively with clang, libFuzzer and the address and
# undefined-behaviour sanitizers (fuzz/, into build-fuzz/), makes the seed
# corpus with the real tools, runs each target for SECONDS (600 when not
# given) over its seeds and the regression corpus, half the machine's cores
# at a time, and prints per target the executions, the executions per
# second, the corpus size and what it found. A finding is kept in
# build-fuzz/found/TARGET/; the run then exits 1.
#   scripts/fuzz.sh --replay [TARGET...]
# runs every input of those folders through its target once, with no new
# search (the suite does, so that a regression fails it), and exits 1 when
# one fails.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
replay=false seconds=600
if [ "${1:-}" = --replay ]; then
  replay=true
  shift
elif [ $# -gt 0 ]; then
  seconds=$1
  shift
fi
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
# The folders of a target's inputs: the seeds made now and committed, and
# every input a past run found.
input_dirs() {
  local d
  for d in "$build/seeds/$1" "$top/fuzz/seeds/$1" "$top/fuzz/regressions/$1"; do
    [ -d "$d" ] && echo "$d"
  done
  return 0
}
# A hang is an input that takes 10 s; a huge allocation one of 2 GiB.
# Standard output is closed: a reader prints there only what the program
# shows a user (the command line's help, once per input).
limits=(-timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=2048 -close_fd_mask=1)
# A target's log keeps its last 2 MiB (the final statistics and a finding's
# report): a reader that writes on every refusal, at thousands of inputs a
# second, would otherwise fill the disk. Returns the target's exit status.
run_logged() {
  local log=$1
  shift
  "$@" 2>&1 | tail -c 2M >"$log"
  return "${PIPESTATUS[0]}"
}
export -f input_dirs run_logged
export build top scratch
# Every target process makes its folder in the run's scratch folder.
export FUZZ_SCRATCH="$scratch"
export limits_text="${limits[*]}"

if $replay; then
  replay_target() {
    local name=$1 dirs empty="$scratch/empty-$1" failed="$build/replay-failed/$1"
    mapfile -t dirs < <(input_dirs "$name")
    rm -rf "$failed"
    mkdir -p "$empty" "$failed" "$build/logs"
    # -runs=0 runs what the folders hold and nothing more; the empty first
    # folder takes what libFuzzer would write. Every kept input is small:
    # one that makes a buffer of 256 MiB has a header sizing what its data
    # cannot fill, which a slow machine would not show as a hang.
    # shellcheck disable=SC2086
    if run_logged "$build/logs/replay-$name.log" "$build/fuzz_$name" -runs=0 \
      $limits_text -malloc_limit_mb=256 -artifact_prefix="$failed/" "$empty" "${dirs[@]}"; then
      echo "$name: $(find "${dirs[@]}" -type f | wc -l) inputs, ok"
    else
      echo "$name: FAILED"
      grep -m1 -E -A12 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|fuzz: broken rule' \
        "$build/logs/replay-$name.log" || tail -n 20 "$build/logs/replay-$name.log"
      return 1
    fi
  }
  export -f replay_target
  echo "fuzz: replaying ${#targets[@]} targets, $jobs at a time"
  printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'replay_target {}'
  exit
fi

run_target() {
  local name=$1 corpus="$build/corpus/$1" found="$build/found/$1" dirs
  rm -rf "$corpus" "$found"
  mkdir -p "$corpus" "$found" "$build/logs"
  mapfile -t dirs < <(input_dirs "$name")
  # shellcheck disable=SC2086
  run_logged "$build/logs/$name.log" "$build/fuzz_$name" -max_total_time="$seconds" \
    $limits_text -artifact_prefix="$found/" -print_final_stats=1 "$corpus" "${dirs[@]}" || true
}
export -f run_target
export seconds
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, $jobs at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target {}'

# The table: executions, executions per second, corpus size (inputs,
# bytes) and what was found, from each run's log and its artifacts.
status=0
printf '%-18s %12s %10s %18s  %s\n' reader executions exec/s corpus found
for name in "${targets[@]}"; do
  log="$build/logs/$name.log"
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" 2>/dev/null | tail -n 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null | tail -n 1)
  corpus=$({ grep -o 'corp: [0-9]*/[0-9a-zA-Z]*' "$log" 2>/dev/null || true; } | tail -n 1 | cut -d' ' -f2)
  found=$(ls "$build/found/$name" 2>/dev/null | grep -v '^slow-unit-' || true)
  what=nothing
  if [ -n "$found" ]; then
    status=1
    what=$(grep -m1 -o -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer): [a-z-]+[a-z -]*|runtime error: .*|fuzz: broken rule: .*' "$log" || true)
    what="${what:-a finding} ($(echo "$found" | tr '\n' ' ' | sed 's/ $//'))"
  fi
  printf '%-18s %12s %10s %18s  %s\n' "$name" "${runs:-?}" "${speed:-?}" "${corpus:-?}" "$what"
done
exit $status
