#!/usr/bin/env bash
# Starts or stops a service that tests need, recording what it started:
# service.sh start|stop display|sound DIR
# "display" is an Xvfb server; "sound" a PulseAudio server with a null
# sink named vsink. DIR/NAME.env carries the variables a test run needs,
# DIR/NAME.pid the process to stop.
set -eu
action=$1 service=$2 dir=$3
mkdir -p "$dir"
# The sound server leaves its working folder: its paths must be absolute.
dir=$(cd "$dir" && pwd)
pidfile="$dir/$service.pid"
envfile="$dir/$service.env"

start_display() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp </dev/null >"$dir/display.log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 50); do
      # The socket may be another server's that won the number (ours, slow
      # to start under load, has not failed yet): the display is ours once
      # its lock file names our server.
      kill -0 "$(cat "$pidfile")" 2>/dev/null || break
      [ -e "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$(cat "$pidfile")" ] &&
        { echo "export DISPLAY=:$n" >"$envfile"; return 0; }
      sleep 0.1
    done
    kill "$(cat "$pidfile")" 2>/dev/null
  done
  echo "service: no display could be started" >&2
  return 1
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
