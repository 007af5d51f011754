#!/usr/bin/env bash
# Runs bench_archive_extract.exe on a 200 MB solid 7z and a 200 MB zip and
# times 7zz x and unzip on the same files:
#   bench/archive_extract.sh [BUILD_DIR] [WORK_DIR]
# The archives are made once in WORK_DIR (default /tmp/vantoro-bench-archive)
# from a mix of executables, text and random bytes, like content packs.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=${2:-/tmp/vantoro-bench-archive}
mkdir -p "$work"
cd "$work"

if [ ! -f bench.7z ] || [ ! -f bench.zip ]; then
  rm -rf src && mkdir -p src
  set +o pipefail # head ends the pipes early
  for i in $(seq -w 1 20); do
    find /usr/bin /usr/lib -type f -size +100k 2>/dev/null | sort | sed -n "$((10#$i * 7)),+40p" |
      xargs cat 2>/dev/null | head -c 6000000 > "src/bin$i.dat"
    seq "$i" 3 2000000 | head -c 2500000 > "src/text$i.txt"
    head -c 1500000 /dev/urandom > "src/random$i.bin"
  done
  set -o pipefail
  (cd src && 7zz a -bd -bso0 -bsp0 -m0=LZMA2 -ms=on -mx=5 ../bench.7z .)
  (cd src && zip -q -r -6 ../bench.zip .)
fi
echo "input: $(du -sb src | cut -f1) bytes in $(ls src | wc -l) files;" \
  "bench.7z $(stat -c %s bench.7z) bytes, bench.zip $(stat -c %s bench.zip) bytes"

# Prints the tool's figure and leaves its MB/s in peer_rate.
peer() {
  local label=$1
  shift
  rm -rf out && mkdir out
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  peer_rate=$(awk -v s="$start" -v e="$end" -v b="$(du -sb out | cut -f1)" 'BEGIN { printf "%.1f", b / 1e6 / (e - s) }')
  awk -v l="$label" -v s="$start" -v e="$end" -v b="$(du -sb out | cut -f1)" \
    'BEGIN { printf "%-48s %.1f MB in %.2f s: %.1f MB/s\n", l, b / 1e6, e - s, b / 1e6 / (e - s) }'
}
peer "7zz x (all threads)" 7zz x -bd -oout bench.7z
peer "7zz x -mmt=1" 7zz x -bd -mmt=1 -oout bench.7z
sevenzip_rate=$peer_rate
peer "unzip" unzip -q bench.zip -d out
unzip_rate=$peer_rate

rm -rf out && mkdir out
ours=$("$top/scripts/wine-run.sh" "$build" "$build/bench/bench_archive_extract.exe" \
  "Z:$work/out" "Z:$work/bench.7z" "Z:$work/bench.zip")
echo "$ours"
rm -rf out
rate() { grep "$1" <<<"$ours" | sed -n 's/.*: \([0-9.]*\) MB\/s.*/\1/p'; }
echo "bench-row|7z extract (LZMA2, solid, 200 MB)|$(rate 'bench\.7z')|7zz x -mmt=1|$sevenzip_rate|MB/s|ratio>=0.9"
echo "bench-row|zip extract (200 MB)|$(rate 'bench\.zip')|unzip|$unzip_rate|MB/s|"
