#!/usr/bin/env bash
# DSP filter plug-ins through the whole program: vantoro.exe runs the test
# core for 180 frames on XAudio2 into the run's null sink, with
# "audio_dsp_plugin" naming a filter file in a folder holding the tests'
# gain and swap plug-ins. Four runs, each recorded, judged by
# dsp_filters_check.py: gain 0.5; gain 0.5 then swap with the core's
# right-channel tone on; a filter no plug-in offers; no filters.
#   dsp_filters.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir="$build/dsp-filters"
rm -rf "$dir"
mkdir -p "$dir/filters"
cp "$build/tests/dsp_plugins/dsp_gain/dsp_gain.dll" "$build/tests/dsp_plugins/dsp_swap/dsp_swap.dll" "$dir/filters/"
ln "$build/vantoro.exe" "$dir/vantoro.exe" 2>/dev/null || cp "$build/vantoro.exe" "$dir/vantoro.exe"
echo content >"$dir/game.bin"
win() { echo "Z:${1//\//\\}"; }

run() { # NAME RIGHT_HZ FILTER_LINES...
  local name=$1 right=$2
  shift 2
  printf '%s\n' "$@" >"$dir/filters/$name.dsp"
  printf '%s\n' 'video_driver = "null"' 'menu_driver = "null"' 'input_driver = "null"' 'audio_driver = "xaudio"' \
    'config_save_on_exit = "false"' "audio_dsp_plugin = \"$(win "$dir/filters/$name.dsp")\"" >"$dir/$name.cfg"
  TEST_CORE_RIGHT_HZ=$right "$top/tests/support/record_sink.sh" "$build" "$dir/$name.raw" \
    "$top/scripts/wine-run.sh" "$build" "$dir/vantoro.exe" -v -c "$(win "$dir/$name.cfg")" \
    -L "$(win "$build/tests/test_core.dll")" "$(win "$dir/game.bin")" --max-frames 180 \
    </dev/null >"$dir/$name.log" 2>&1 || { cat "$dir/$name.log"; echo "dsp_filters: the $name run failed"; exit 1; }
}
run gain 440 'filters = 1' 'filter0 = gain' 'filter0_gain = 0.5'
run gain_swap 660 'filters = 2' 'filter0 = gain' 'filter0_gain = 0.5' 'filter1 = swap'
run unknown 440 'filters = 1' 'filter0 = echo'
run none 660 'filters = 0'

status=0
grep -q '\[DSP\]: Failed to initialize DSP filter' "$dir/unknown.log" ||
  { echo "dsp_filters: no DSP error for a filter no plug-in offers"; status=1; }
for name in gain gain_swap none; do
  if grep -q '\[DSP\]' "$dir/$name.log"; then
    echo "dsp_filters: the $name run logged a DSP error"
    status=1
  fi
done
/usr/bin/python3 "$top/tests/audio/dsp_filters_check.py" "$dir" || status=1
exit "$status"
