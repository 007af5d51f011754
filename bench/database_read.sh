#!/usr/bin/env bash
# Reads a content database of 30 000 game records (made by the database
# tests' fixture tool) with python3-msgpack's Unpacker, its C extension, and
# then with bench_database_read.exe, in records per second:
#   bench/database_read.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=${2:-/tmp/vantoro-bench-database}
[ -f "$work/games.kedb" ] || /usr/bin/python3 "$top/tests/fixtures/make_kedb.py" "$work"

peers=$(/usr/bin/python3 - "$work/games.kedb" <<'PY'
import struct, sys, time
import msgpack
from msgpack import _cmsgpack  # the C extension, not the fallback
assert msgpack.Unpacker is _cmsgpack.Unpacker
path = sys.argv[1]


def read(match=None):
    with open(path, 'rb') as f:
        f.seek(16)
        count = 0
        for value in msgpack.Unpacker(f, raw=False, strict_map_key=False, object_pairs_hook=list):
            if value is None:
                break
            if match is None or match(value):
                count += 1
    return count


def best(work, runs=5):
    took = []
    for _ in range(runs):
        start = time.perf_counter()
        result = work()
        took.append(time.perf_counter() - start)
    return min(took), result


seconds, records = best(read)
print('%-58s %9.0f records/s (%d records)' % ('python3-msgpack Unpacker (C), no filter', records / seconds, records))
crcs = (b'\xff\xff\xff\xff',)
seconds, matched = best(lambda: read(lambda v: isinstance(v, list) and dict(v).get('crc') in crcs))
print('%-58s %9.0f records/s (%d matched)' % ('python3-msgpack Unpacker (C), crc filter', records / seconds, matched))
PY
)
echo "$peers"
ours=$("$top/scripts/wine-run.sh" "$build" "$build/bench/bench_database_read.exe" "Z:$work/games.kedb")
echo "$ours"
rate() { grep "$1" <<<"$2" | head -1 | awk '{ for (i = 1; i < NF; i++) if ($(i + 1) == "records/s") print $i }'; }
echo "bench-row|database read, 30 000 records, no query|$(rate 'kedb cursor, no query' "$ours")|python3-msgpack Unpacker (C)|$(rate 'no filter' "$peers")|records/s|ratio>=1.0"
echo "bench-row|database read, 30 000 records, crc query|$(rate 'kedb cursor, ' "$(grep -v 'no query' <<<"$ours")")|python3-msgpack Unpacker (C), filtered|$(rate 'crc filter' "$peers")|records/s|"
