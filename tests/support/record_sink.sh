#!/usr/bin/env bash
# Records the test run's null sink while a command plays into it:
#   record_sink.sh BUILD_DIR OUT.raw COMMAND [ARGS...]
# OUT.raw is s16le stereo at 48 kHz, from once the sink's monitor delivers
# until half a second after the command ended (what it played last reaches
# the monitor after the sink's latency). Exits with the command's status.
set -euo pipefail
build=$1 raw=$2
shift 2
. "$build/services/sound.env"
export XDG_RUNTIME_DIR PULSE_SERVER

bytes() { stat -c %s "$1"; }
# Waits until the recording has grown by BYTES beyond SIZE (20 s at most).
wait_for_growth() {
  local size=$1 grow=$2
  for _ in $(seq 400); do
    [ "$(bytes "$raw")" -ge $((size + grow)) ] && return 0
    kill -0 "$recorder" 2>/dev/null || { echo "record_sink: parec ended early" >&2; return 1; }
    sleep 0.05
  done
  echo "record_sink: the sink's monitor delivers nothing" >&2
  return 1
}
stop_recorder() {
  kill "$recorder" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
}

second=$((48000 * 4))
rm -f "$raw"
# A short latency makes parec write as it goes, so that stopping it loses
# little.
parec -d vsink.monitor --format=s16le --rate=48000 --channels=2 --latency-msec=20 >"$raw" &
recorder=$!
trap stop_recorder EXIT
# An idle null sink renders in blocks of up to two seconds and the
# recorder hears nothing until the next one: play only once the monitor
# delivers as it goes.
wait_for_growth 0 $((second / 10))
status=0
"$@" || status=$?
wait_for_growth "$(bytes "$raw")" $((second / 2))
exit "$status"
