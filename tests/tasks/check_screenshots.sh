#!/usr/bin/env bash
# Screenshots checked by outside tools: runs the screenshot tests that
# leave their pictures in BUILD/fixtures/screenshots, then pngcheck over
# every file and PIL's decode against the expected RGB bytes beside it.
# Usage: check_screenshots.sh BUILD_DIR
set -euo pipefail
build=$1
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out="$build/fixtures/screenshots"
rm -rf "$out"
"$top/scripts/wine-run.sh" "$build" "$build/tests/tasks_tests.exe" \
  --gtest_filter='screenshot_test.reference_files_for_outside_tools:screenshot_core.*' >/dev/null
ls "$out"/shot_*.png >/dev/null
pngcheck -q "$out"/shot_*.png
/usr/bin/python3 - "$out" <<'PY'
import glob, sys
from PIL import Image
files = sorted(glob.glob(sys.argv[1] + '/shot_*.png'))
for png in files:
    im = Image.open(png)
    assert im.mode == 'RGB', (png, im.mode)
    want = open(png[:-4] + '.rgb', 'rb').read()
    assert im.tobytes() == want, png
print('%d screenshots pass pngcheck and decode to the expected pixels' % len(files))
PY
