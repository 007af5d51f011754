#!/usr/bin/env bash
# Runs vantoro.exe with the test core on each sound driver, playing into a
# sound server of its own, and stops that server (SIGSTOP) once the core
# has run a while, as a device that stops taking sound would: the driver's
# blocking write gives up after its bound and says so, the front goes on
# without sound, and the core runs every frame while the server is still
# stopped. The server then goes on, and the program ends cleanly.
#   sound_server_stops.sh BUILD_DIR
set -u -o pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir=$(mktemp -d "$build/server-stops.XXXXXX")
services="$dir/services"
"$top/scripts/service.sh" start sound "$services" || exit 1
server=$(cat "$services/sound.pid")
cleanup() {
  kill -CONT "$server" 2>/dev/null
  "$top/scripts/service.sh" stop sound "$services" || true
  rm -rf "$dir"
}
trap cleanup EXIT
. "$services/sound.env"
win() { echo "Z:${1//\//\\}"; }
frames=300
# Waits until COUNT lines of the core's log match PATTERN, LIMIT seconds at
# most.
wait_for_core() { # PATTERN COUNT LIMIT
  for _ in $(seq $(($3 * 10))); do
    count=$(grep -c "$1" "$dir/core.log" 2>/dev/null)
    [ "${count:-0}" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

failed=0
fail() { echo "sound_server_stops: $driver: $1"; failed=1; }
echo content >"$dir/game.bin"
for driver in xaudio dsound wasapi; do
  printf '%s\n' 'video_driver = "null"' "audio_driver = \"$driver\"" 'input_driver = "null"' 'menu_driver = "null"' \
    'config_save_on_exit = "false"' >"$dir/$driver.cfg"
  rm -f "$dir/core.log"
  # Wine as scripts/wine-run.sh runs it, but with this server, not the run's.
  TEST_CORE_LOG=$(win "$dir/core.log") XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR PULSE_SERVER=$PULSE_SERVER \
    WINEPREFIX="$build/wineprefix" WINEDEBUG=-all setarch -R wine "$build/vantoro.exe" -c "$(win "$dir/$driver.cfg")" \
    -L "$(win "$build/tests/test_core.dll")" --max-frames $frames -v "$(win "$dir/game.bin")" \
    </dev/null >"$dir/$driver.log" 2>&1 &
  player=$!
  # A second of frames: the sound flows.
  wait_for_core '^kelo_run ' 60 30 || fail "the core did not start running"
  kill -STOP "$server"
  gave_up=0
  for _ in $(seq 100); do
    grep -q 'the device takes no sound' "$dir/$driver.log" && { gave_up=1; break; }
    sleep 0.1
  done
  [ "$gave_up" -eq 1 ] || fail "no write gave up within ten seconds of the server's stop"
  wait_for_core '^kelo_run ' $frames 10 || fail "the core stopped at frame $(grep -c '^kelo_run ' "$dir/core.log")"
  kill -CONT "$server"
  for _ in $(seq 600); do
    kill -0 "$player" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$player" 2>/dev/null; then
    fail "vantoro.exe did not end within a minute"
    kill "$player"
  fi
  wait "$player"
  status=$?
  [ "$status" -eq 0 ] || fail "vantoro.exe ended with $status"
  ! grep -q 'Unhandled page fault\|Unhandled exception' "$dir/$driver.log" || fail "vantoro.exe crashed"
  grep -q '^kelo_deinit$' "$dir/core.log" || fail "the core was not stopped"
  grep 'the device takes no sound' "$dir/$driver.log" | tr -d '\r'
done

[ "$failed" -eq 0 ] || { cat "$dir"/*.log; exit 1; }
echo "sound_server_stops: each driver gave up its write and the core ran on"
