#!/usr/bin/env bash
# Screenshots checked by outside tools: runs the screenshot tests that
# leave their pictures in BUILD/fixtures/screenshots and the program with
# "--max-frames-ss-path", then pngcheck over every file and PIL's decode
# against the expected RGB bytes beside it; every picture must be there.
# Usage: check_screenshots.sh BUILD_DIR
set -euo pipefail
build=$1
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out="$build/fixtures/screenshots"
rm -rf "$out"
"$top/scripts/wine-run.sh" "$build" "$build/tests/tasks_tests.exe" \
  --gtest_filter='screenshot_test.reference_files_for_outside_tools:screenshot_core.*' >/dev/null
# The whole program: the test core for 60 frames with the null video
# driver, which reads nothing back, so the core's frame 60 is written.
printf '%s\n' 'video_driver = "null"' 'audio_driver = "null"' 'input_driver = "null"' \
  'config_save_on_exit = "false"' > "$out/vantoro.cfg"
head -c 64 /dev/zero > "$out/game.bin"
timeout 300 "$top/scripts/wine-run.sh" "$build" "$build/vantoro.exe" -c "Z:$out/vantoro.cfg" \
  -L "Z:$build/tests/test_core.dll" "Z:$out/game.bin" --max-frames 60 --max-frames-ss \
  --max-frames-ss-path "Z:$out/shot_program_frame60.png" >/dev/null 2>&1
# The same run through the Direct3D 11 and 10 drivers on the run's display:
# the screenshot is read back from the screen, the core's 320x240 frame at
# the integer scale that fits the display, with nearest filtering. The
# program takes the system's HLSL compiler; Direct3D 10 runs once more with
# the tests' compiler beside a copy of the program.
mkdir -p "$out/test_compiler"
cp "$build/vantoro.exe" "$build/tests/d3dcompiler_47.dll" "$out/test_compiler/"
for run in d3d11:"$build" d3d10:"$build" d3d10_test_compiler:"$out/test_compiler"; do
  name=${run%%:*}
  driver=${name%_test_compiler}
  overrides=
  [ "$driver" = "$name" ] || overrides="mscoree,mshtml=;d3dcompiler_47=n"
  printf '%s\n' "video_driver = \"$driver\"" 'audio_driver = "null"' 'input_driver = "null"' \
    'menu_driver = "null"' 'video_smooth = "false"' 'video_scale_integer = "true"' \
    'config_save_on_exit = "false"' > "$out/$name.cfg"
  WINEDLLOVERRIDES="$overrides" timeout 300 "$top/scripts/wine-run.sh" "$build" "${run#*:}/vantoro.exe" \
    -c "Z:$out/$name.cfg" -L "Z:$build/tests/test_core.dll" "Z:$out/game.bin" --max-frames 60 --max-frames-ss \
    --max-frames-ss-path "Z:$out/shot_${name}_frame60.png" >/dev/null 2>&1
done
# Frame 60 is the core's frame number 59: pixel (x, y) = x, y, 59.
/usr/bin/python3 -c 'import sys; open(sys.argv[1], "wb").write(bytes(
    v for y in range(240) for x in range(320) for v in (x & 255, y & 255, 59)))' "$out/shot_program_frame60.rgb"
/usr/bin/python3 - "$out"/shot_d3d1*_frame60.png <<'PY'
import sys
from PIL import Image
for png in sys.argv[1:]:
    w, h = Image.open(png).size
    scale = w // 320
    assert scale >= 1 and (w, h) == (320 * scale, 240 * scale), (png, w, h)
    open(png[:-4] + '.rgb', 'wb').write(bytes(
        v for y in range(h) for x in range(w) for v in ((x // scale) & 255, (y // scale) & 255, 59)))
PY
for rgb in "$out"/shot_*.rgb; do test -f "${rgb%.rgb}.png"; done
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
