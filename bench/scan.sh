#!/usr/bin/env bash
# The content scan's costs, each beside its anchor in the same run:
# - CRC-32 of a 1 GiB file, in MB/s, beside cat to /dev/null and python3's
#   zlib.crc32 over the same file;
# - files per second scanning 1000 files that no game matches against a
#   30 000-record database (the database tests' games.kedb), beside python's
#   zlib.crc32 over the same bytes and a bare loop opening, reading and
#   closing them under Wine, each open and close a call to its server;
# - 5000 matches into one playlist, beside the same scan of the same files
#   against a database of as many records matching none of them.
#   bench/scan.sh [BUILD_DIR] [WORK_DIR]
# The work folder (about 1.1 GiB) is removed at the end.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=${2:-/tmp/vantoro-bench-scan}
trap 'rm -rf "$work"' EXIT
rm -rf "$work"
mkdir -p "$work"
/usr/bin/python3 "$top/tests/fixtures/make_kedb.py" "$work/kedb" >/dev/null
mkdir -p "$work/games" "$work/cores"
mv "$work/kedb/games.kedb" "$work/games/"
rm -rf "$work/kedb"

/usr/bin/python3 - "$work" "$top/tests/fixtures" <<'PY'
import os, random, sys
sys.path.insert(0, sys.argv[2])
from kedb_pack import kedb, record
work = sys.argv[1]
rng = random.Random(1)
with open(os.path.join(work, 'big.bin'), 'wb') as f:
    block = rng.randbytes(1 << 20)
    for i in range(1024):
        f.write(block[i:] + block[:i])
for folder, count, size in (('files', 1000, 16384), ('matches/files', 5000, 512)):
    os.makedirs(os.path.join(work, folder))
    for i in range(count):
        with open(os.path.join(work, folder, 'f%05d.bin' % i), 'wb') as f:
            f.write(rng.randbytes(size))
import zlib
crcs = []
for i in range(5000):
    with open(os.path.join(work, 'matches/files', 'f%05d.bin' % i), 'rb') as f:
        crcs.append(zlib.crc32(f.read()))
# The database of the games, and one of as many records whose CRCs are all
# one off.
for folder, offset in (('db', 0), ('none', 1)):
    os.makedirs(os.path.join(work, 'matches', folder), exist_ok=True)
    records = [record(('name', 'Game %05d' % i), ('crc', ((crc + offset) & 0xffffffff).to_bytes(4, 'big')))
               for i, crc in enumerate(crcs)]
    with open(os.path.join(work, 'matches', folder, 'matches.kedb'), 'wb') as f:
        f.write(kedb(records))
with open(os.path.join(work, 'cores/bench_core.dll'), 'w') as f:
    f.write('x')
with open(os.path.join(work, 'cores/bench_core.info'), 'w') as f:
    f.write('supported_extensions = "bin"\ndatabase = "games|matches"\n')
PY

figures="$work/figures.txt"
/usr/bin/python3 - "$work" <<'PY' | tee "$figures"
import os, sys, time, zlib
work = sys.argv[1]

start = time.perf_counter()
crc = 0
with open(os.path.join(work, 'big.bin'), 'rb') as f:
    while chunk := f.read(1 << 20):
        crc = zlib.crc32(chunk, crc)
took = time.perf_counter() - start
print('%-58s %9.0f MB/s' % ('python3 zlib.crc32, 1 GiB in 1 MiB reads', 1024 / took))

start = time.perf_counter()
folder = os.path.join(work, 'files')
for name in sorted(os.listdir(folder)):
    with open(os.path.join(folder, name), 'rb') as f:
        zlib.crc32(f.read())
took = time.perf_counter() - start
print('%-58s %9.0f files/s' % ('python3 zlib.crc32 over the 1000 files', 1000 / took))

PY

start=$(date +%s.%N)
cat "$work/big.bin" >/dev/null
end=$(date +%s.%N)
/usr/bin/python3 -c "print('%-58s %9.0f MB/s' % ('cat 1 GiB to /dev/null', 1024 / ($end - $start)))" | tee -a "$figures"

"$top/scripts/wine-run.sh" "$build" "$build/bench/bench_scan.exe" "Z:$work" | tee -a "$figures"
# The figure after the 58-column label of the line that starts with the given words.
figure() { awk -v w="$1" 'index($0, w) == 1 { split(substr($0, 59), f, " "); print f[1] }' "$figures" | head -1; }
echo "bench-row|CRC-32 of a 1 GiB file|$(figure file_region_crc32)|cat to /dev/null|$(figure 'cat 1 GiB')|MB/s|ratio>=0.8"
echo "bench-row|CRC-32 of a 1 GiB file|$(figure file_region_crc32)|python3 zlib.crc32|$(figure 'python3 zlib.crc32, 1 GiB')|MB/s|"
echo "bench-row|scan of 1000 files against 30 000 records, no match|$(figure 'scan of 1000')|python3 zlib.crc32 of the files|$(figure 'python3 zlib.crc32 over')|files/s|ratio>=0.5"
echo "bench-row|scan of 1000 files against 30 000 records, no match|$(figure 'scan of 1000')|CreateFile, ReadFile, CloseHandle of the files under Wine|$(figure 'CreateFile')|files/s|"
