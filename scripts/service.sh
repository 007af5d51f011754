#!/usr/bin/env bash
# Starts or stops a service that tests need, recording what it started:
# service.sh start|stop display|sound|desktop DIR [KEEPER]
# "display" is an Xvfb server (a screen of 1280x720, or of
# VANTORO_SCREEN_SIZE); "sound" a PulseAudio server with a null
# sink named vsink; "desktop" the Wine desktop of the prefix beside DIR
# (DIR is FOLDER/services of scripts/wine-run.sh FOLDER), kept in use by
# the program KEEPER (tests/support/desktop_keeper.c) until the prefix's
# server ends. DIR/NAME.env carries the variables a test run needs,
# DIR/NAME.pid the process to stop.
set -eu
action=$1 service=$2 dir=$3 keeper=${4:-}
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$dir"
# The sound server leaves its working folder: its paths must be absolute.
dir=$(cd "$dir" && pwd)
pidfile="$dir/$service.pid"
envfile="$dir/$service.env"

# Waits up to TENTHS tenths of a second until the service's process PID
# is ready (the command READY... succeeds); one that ends first or never
# becomes ready is not left running, and its log says why.
await_ready() { # PID TENTHS LOG WHAT READY...
  local pid=$1 tenths=$2 log=$3 what=$4
  shift 4
  echo "$pid" >"$pidfile"
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  rm -f "$pidfile"
  echo "service: $what:" >&2
  cat "$log" >&2
  return 1
}

start_display() {
  local number="$dir/display.number"
  rm -f "$number"
  # Xvfb picks the display number itself: binding its socket is what
  # claims a number, so servers started at once, or a lock file left by
  # one that was killed, never make it fail. It writes the number once it
  # accepts connections.
  Xvfb -displayfd 3 -screen 0 "${VANTORO_SCREEN_SIZE:-1280x720}x24" -nolisten tcp 3>"$number" </dev/null >"$dir/display.log" 2>&1 &
  await_ready $! 600 "$dir/display.log" "no display could be started" grep -sqx '[0-9][0-9]*' "$number" || return 1
  echo "export DISPLAY=:$(cat "$number")" >"$envfile"
}

start_sound() {
  local run="$dir/pulse"
  mkdir -p "$run" && chmod 700 "$run"
  XDG_RUNTIME_DIR="$run" pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
    --use-pid-file=yes \
    --load="module-null-sink sink_name=vsink" --load=module-native-protocol-unix \
    </dev/null >"$dir/sound.log" 2>&1
  for _ in $(seq 50); do
    [ -f "$run/pulse/pid" ] && break
    sleep 0.1
  done
  cp "$run/pulse/pid" "$pidfile"
  echo "export XDG_RUNTIME_DIR=$run PULSE_SERVER=unix:$run/pulse/native" >"$envfile"
}

# Wine closes a desktop that no program has used for a second, and the
# next program that needs one starts the desktop's process again, handing
# it its own standard error: CTest then waited for that test, and a test
# for the program it ran, until the desktop closed again, minutes later.
start_desktop() {
  local log="$dir/desktop.log"
  "$top/scripts/wine-run.sh" "$(dirname "$dir")" "$keeper" </dev/null >"$log" 2>&1 &
  # Making the prefix, when it is new, comes first.
  await_ready $! 1200 "$log" "the Wine desktop could not be kept up" grep -sq '^ready' "$log" || return 1
  : >"$envfile"
}

case "$action" in
  start)
    [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null && exit 0
    "start_$service" ;;
  stop)
    if [ -f "$pidfile" ]; then
      kill "$(cat "$pidfile")" 2>/dev/null || true
      rm -f "$pidfile" "$envfile"
    fi ;;
esac
