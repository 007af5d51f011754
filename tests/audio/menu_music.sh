#!/usr/bin/env bash
# The menu music through the whole program: vantoro.exe without content,
# its menu on the null drivers, XAudio2 into the run's null sink, and the
# tune (menu_bgm.xm of tests/fixtures/make_modules.py) as "bgm.xm" in the
# assets' sounds folder. Five runs, each recorded: as it is and with
# "audio_mixer_volume" at -6 dB (600 frames each), with the mixer muted and
# with "audio_enable_menu" off (300), and with content (300), where only the
# test core's tone may sound; menu_music_check.py judges them.
#   menu_music.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir="$build/menu-music"
rm -rf "$dir"
mkdir -p "$dir/assets/sounds"
cp "$build/fixtures/modules/menu_bgm.xm" "$dir/assets/sounds/bgm.xm"
# The program in a folder of its own: the folders it keeps beside itself
# are then this test's.
ln "$build/vantoro.exe" "$dir/vantoro.exe" 2>/dev/null || cp "$build/vantoro.exe" "$dir/vantoro.exe"
win() { echo "Z:${1//\//\\}"; }

run() { # NAME FRAMES [CONTENT] SETTINGS...
  local name=$1 frames=$2 content=()
  shift 2
  if [ "${1:-}" = content ]; then
    echo content >"$dir/game.bin"
    content=(-L "$(win "$build/tests/test_core.dll")" "$(win "$dir/game.bin")")
    shift
  fi
  {
    printf '%s\n' 'video_driver = "null"' 'menu_driver = "null"' 'input_driver = "null"' 'audio_driver = "xaudio"' \
      'audio_enable_menu_bgm = "true"' 'config_save_on_exit = "false"' \
      "assets_directory = \"$(win "$dir/assets")\""
    printf '%s\n' "$@"
  } >"$dir/$name.cfg"
  "$top/tests/support/record_sink.sh" "$build" "$dir/$name.raw" \
    "$top/scripts/wine-run.sh" "$build" "$dir/vantoro.exe" -v -c "$(win "$dir/$name.cfg")" --max-frames "$frames" \
    ${content[@]+"${content[@]}"} </dev/null >"$dir/$name.log" 2>&1 || { cat "$dir/$name.log"; echo "menu_music: the $name run failed"; exit 1; }
}
run full 600 'audio_enable_menu = "true"'
run half 600 'audio_enable_menu = "true"' 'audio_mixer_volume = "-6.000000"'
# Silence is silence in half the time.
run muted 300 'audio_enable_menu = "true"' 'audio_mixer_mute_enable = "true"'
run off 300 'audio_enable_menu = "false"'
# With content the music waits for the menu: only the core is heard.
run content 300 content 'audio_enable_menu = "true"'
/usr/bin/python3 "$top/tests/audio/menu_music_check.py" "$dir/assets/sounds/bgm.xm" "$dir"
