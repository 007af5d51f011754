#!/usr/bin/env bash
# Slang presets on Direct3D 11 under Wine: the frame time of a two-pass
# preset beside the stock program (bench_d3d11_frames.exe), then the load time of a pass (glslang,
# SPIRV-Cross, the HLSL compiler) beside Debian's glslangValidator and
# spirv-cross doing the same passes natively. The Windows programs take
# the tests' HLSL compiler (Wine's own refuses SPIRV-Cross's packoffset):
#   bench/slang.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  services=$(mktemp -d)
  "$top/scripts/service.sh" start display "$services"
  trap '"$top/scripts/service.sh" stop display "$services"; rm -rf "$services"' EXIT
  . "$services/display.env"
fi
cp "$build/tests/d3dcompiler_47.dll" "$build/bench/"
export WINEDLLOVERRIDES="d3dcompiler_47=n;mscoree,mshtml="
"$top/scripts/wine-run.sh" "$build" "$build/bench/bench_d3d11_frames.exe" 2>/dev/null
echo

folder="$build/bench/slang_load"
rm -rf "$folder" && mkdir -p "$folder"
ours=$("$top/scripts/wine-run.sh" "$build" "$build/bench/bench_slang_load.exe" "Z:$folder" 2>/dev/null)
echo "$ours"
echo

# The same passes natively, one process a stage as the tools run; a
# shader that does nothing shows what of that is each tool's own start.
rounds=20
printf '#version 450\nvoid main() {}\n' >"$folder/empty.frag"
glslangValidator -V "$folder/empty.frag" -o "$folder/empty.frag.spv" >/dev/null
# Mean milliseconds of one run of the command.
timed() {
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$rounds"); do "$@" >/dev/null; done
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" -v n="$rounds" 'BEGIN { printf "%.2f", (b - a) / 1e6 / n }'
}
printf 'natively, mean of %s rounds, both stages, each a process of its own (ms):\n' "$rounds"
printf '%-8s %18s %22s\n' pass glslangValidator "spirv-cross --hlsl 40"
for pass in copy history blur; do
  gl=0 cross=0
  for stage in vert frag; do
    gl=$(awk -v a="$gl" -v b="$(timed glslangValidator -V "$folder/$pass.$stage" -o /dev/null)" \
      'BEGIN { printf "%.2f", a + b }')
    cross=$(awk -v a="$cross" -v b="$(timed spirv-cross "$folder/$pass.$stage.spv" --hlsl --shader-model 40)" \
      'BEGIN { printf "%.2f", a + b }')
  done
  printf '%-8s %18s %22s\n' "$pass" "$gl" "$cross"
  mine=$(awk -v p="$pass" '$1 == p { print $2, $3 }' <<<"$ours")
  echo "bench-row|slang $pass pass to SPIR-V, both stages (glslang)|${mine% *}|glslangValidator, a process a stage, start-up included|$gl|ms|"
  echo "bench-row|slang $pass pass to HLSL, both stages (SPIRV-Cross)|${mine#* }|spirv-cross, a process a stage, start-up included|$cross|ms|"
done
printf '%-8s %18s %22s\n' "(start)" "$(timed glslangValidator -V "$folder/empty.frag" -o /dev/null)" \
  "$(timed spirv-cross "$folder/empty.frag.spv" --hlsl --shader-model 40)"
echo "(start: one stage that does nothing, the tool's own start-up)"
