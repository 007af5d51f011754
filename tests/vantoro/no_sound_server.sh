#!/usr/bin/env bash
# Runs vantoro.exe where no sound server answers and no sound card is known:
# with the test core and content on each sound driver (XAudio2, DirectSound
# and WASAPI), and as a new user starts it (no arguments, no configuration
# of its own, every default driver, on the run's display). Every run ends
# cleanly, goes on without sound and says so; a core with an audio
# callback, which needs the sound driver on a thread of its own, ends the
# program at once, and says so.
#   no_sound_server.sh BUILD_DIR
set -u -o pipefail
build=$(cd "$1" && pwd)
dir=$(mktemp -d "$build/no-sound.XXXXXX")
trap 'rm -rf "$dir"' EXIT
win() { echo "Z:${1//\//\\}"; }
# The run's sound server is not handed on (scripts/wine-run.sh would);
# address randomization is off as there, for the same reason.
run() {
  env -u XDG_RUNTIME_DIR PULSE_SERVER=unix:/nonexistent/vantoro/native ALSA_CONFIG_PATH=/dev/null \
    WINEPREFIX="$build/wineprefix" WINEDEBUG=-all setarch -R wine "$@" </dev/null 2>&1 | tr -d '\r'
}
failed=0
expect() { # LOG TEXT
  grep -qxF -- "$2" "$1" || { echo "no_sound_server: missing in $(basename "$1"): $2"; failed=1; }
}
finished() { # LOG STATUS
  [ "$2" -eq 0 ] || { echo "no_sound_server: $(basename "$1") ended with $2"; failed=1; }
  ! grep -q 'Unhandled page fault\|Unhandled exception' "$1" || { echo "no_sound_server: $(basename "$1") crashed"; failed=1; }
}

# Each driver fails its start with its own lines.
declare -A own_line=(
  [xaudio]="[ERROR] XAudio2: No audio output device (error 0x80070490)."
  [dsound]="[ERROR] [DirectSound] Error occurred in init."
  [wasapi]="[ERROR] [WASAPI]: IMMDeviceEnumerator::GetDefaultAudioEndpoint failed with error 0x80070490."
)
echo content >"$dir/game.bin"
for driver in xaudio dsound wasapi; do
  printf '%s\n' 'video_driver = "null"' "audio_driver = \"$driver\"" 'input_driver = "null"' 'menu_driver = "null"' \
    'config_save_on_exit = "false"' >"$dir/$driver.cfg"
  rm -f "$dir/core.log"
  log="$dir/content-$driver.log"
  TEST_CORE_LOG=$(win "$dir/core.log") run "$build/vantoro.exe" -c "$(win "$dir/$driver.cfg")" \
    -L "$(win "$build/tests/test_core.dll")" --max-frames 60 -v "$(win "$dir/game.bin")" >"$log" 2>&1
  finished "$log" $?
  expect "$log" "${own_line[$driver]}"
  expect "$log" "[ERROR] Failed to initialize audio driver. Will continue without audio."
  # Leaving the start-up for the core's frames starts the driver it never made.
  expect "$log" "[ERROR] Failed to start audio driver. Will continue without audio."
  [ "$(grep -c '^kelo_run ' "$dir/core.log")" -eq 60 ] || { echo "no_sound_server: $driver: the core did not run 60 frames"; failed=1; }
  grep -q '^kelo_deinit$' "$dir/core.log" || { echo "no_sound_server: $driver: the core was not stopped"; failed=1; }
  # A core that makes its sound in an audio callback needs the driver
  # behind the "audio-thread" wrapper: without it the program ends at once,
  # saying so, with the start-up's failure status.
  log="$dir/callback-$driver.log"
  TEST_CORE_AUDIO_CALLBACK=1 run "$build/vantoro.exe" -c "$(win "$dir/$driver.cfg")" \
    -L "$(win "$build/tests/test_core.dll")" --max-frames 60 -v "$(win "$dir/game.bin")" >"$log" 2>&1
  status=$?
  [ "$status" -eq 1 ] || { echo "no_sound_server: $(basename "$log") ended with $status"; failed=1; }
  ! grep -q 'Unhandled page fault\|Unhandled exception' "$log" || { echo "no_sound_server: $(basename "$log") crashed"; failed=1; }
  expect "$log" "${own_line[$driver]}"
  expect "$log" "[ERROR] Cannot open threaded audio driver ... Exiting ..."
done

# A first run: the program alone in a folder, its settings made anew.
mkdir -p "$dir/bin" "$dir/appdata"
cp "$build/vantoro.exe" "$dir/bin/"
APPDATA=$(win "$dir/appdata") run "$dir/bin/vantoro.exe" --max-frames 30 -v >"$dir/first.log" 2>&1
finished "$dir/first.log" $?
expect "$dir/first.log" "[ERROR] Failed to initialize audio driver. Will continue without audio."
expect "$dir/first.log" "[INFO] Unloading core.."

[ "$failed" -eq 0 ] || { cat "$dir"/*.log; exit 1; }
echo "no_sound_server: every run ended as it should without a sound server"
