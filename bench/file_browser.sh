#!/usr/bin/env bash
# Makes folders of 10 000 and 100 000 files (and 20 subfolders each), runs
# bench_file_browser.exe on them and removes them again:
#   bench/file_browser.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=${2:-/tmp/vantoro-bench-browser-$$}
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
python3 - "$work" <<'PY'
import os, sys
exts = ["bin", "cue", "png", "xm", "zip", "txt", "sfc", "iso"]
for count in (10000, 100000):
    folder = os.path.join(sys.argv[1], "files%d" % count)
    os.makedirs(folder)
    for i in range(20):
        os.mkdir(os.path.join(folder, "folder%d" % i))
    for i in range(count):
        # Not made in name order, so that the sort has work to do.
        open(os.path.join(folder, "Game %06d.%s" % ((i * 7919) % count, exts[i % 8])), "w").close()
PY
"$top/scripts/wine-run.sh" "$build" "$build/bench/bench_file_browser.exe" "Z:$work/files10000" "Z:$work/files100000"
