#!/usr/bin/env bash
# The MIDI interface as a core sees it through the whole program: the test
# core writes a note-on and a SysEx each frame and logs the answers.
#   midi_interface.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir="$build/midi-interface"
rm -rf "$dir"
mkdir -p "$dir"
ln "$build/vantoro.exe" "$dir/vantoro.exe" 2>/dev/null || cp "$build/vantoro.exe" "$dir/vantoro.exe"
echo content >"$dir/game.bin"
win() { echo "Z:${1//\//\\}"; }
status=0
fail() {
  echo "midi_interface: $*"
  status=1
}

run() { # NAME content|menu SETTINGS...
  local name=$1 what=$2 content=()
  shift 2
  [ "$what" = content ] && content=(-L "$(win "$build/tests/test_core.dll")" "$(win "$dir/game.bin")")
  printf '%s\n' 'video_driver = "null"' 'menu_driver = "null"' 'input_driver = "null"' 'audio_driver = "null"' \
    'config_save_on_exit = "true"' "$@" >"$dir/$name.cfg"
  TEST_CORE_MIDI=1 TEST_CORE_LOG="$(win "$dir/$name.core.log")" "$top/scripts/wine-run.sh" "$build" \
    "$dir/vantoro.exe" -v -c "$(win "$dir/$name.cfg")" ${content[@]+"${content[@]}"} --max-frames 30 \
    </dev/null >"$dir/$name.log" 2>&1 || { cat "$dir/$name.log"; fail "the $name run failed"; }
}
# Every frame's line of the core log is the same.
frames_say() { # NAME LINE-AFTER-THE-FRAME-NUMBER
  local frames others
  frames=$(grep -c '^midi [0-9]' "$dir/$1.core.log" || true)
  others=$(grep '^midi [0-9]' "$dir/$1.core.log" | grep -vc " $2\$" || true)
  [ "$frames" -ge 20 ] && [ "$others" -eq 0 ] ||
    fail "$1: $frames frames logged, $others not \"$2\": $(grep '^midi [0-9]' "$dir/$1.core.log" | head -n 3)"
}

run null content 'midi_output = "Null"'
grep -q '^midi interface 1$' "$dir/null.core.log" || fail "null: the core got no MIDI interface"
frames_say null 'in 0 out 1 write 1111111 flush 1'

run off content 'midi_output = "Off"'
frames_say off 'in 0 out 0 write 0000000 flush 1'
grep -q '\[MIDI\]: Output disabled\.' "$dir/off.log" || fail "off: no \"Output disabled\" line"

run unknown content 'midi_output = "Synth 9"'
grep -q '\[MIDI\]: Output device "Synth 9" unavailable\.' "$dir/unknown.log" || fail "unknown: no warning"
grep -q '^midi_output = "Off"$' "$dir/unknown.cfg" || fail "unknown: the setting was not turned \"Off\""
frames_say unknown 'in 0 out 0 write 0000000 flush 1'

run driver content 'midi_driver = "tinysynth"' 'midi_output = "Null"'
grep -q '\[MIDI\]: Unknown driver "tinysynth", falling back to "null" driver\.' "$dir/driver.log" ||
  fail "driver: no fallback line"
grep -q '^midi_driver = "null"$' "$dir/driver.cfg" || fail "driver: \"null\" was not written back"
frames_say driver 'in 0 out 1 write 1111111 flush 1'

# Without content the menu shows at once, which stops the audio and so
# sends every channel's all-sound-off.
run menu menu 'midi_output = "Null"'
grep -q '\[MIDI\]: Initialized "null" driver\.' "$dir/menu.log" || fail "menu: the MIDI driver did not start"
if grep -q 'All sounds off failed' "$dir/menu.log"; then
  fail "menu: all-sound-off failed"
fi
exit "$status"
