#!/usr/bin/env bash
# Plays a tone while recording the test run's null sink, then checks the
# recording:
#   record_tone.sh BUILD_DIR OUTPUT_RATE front|core|silence|driver [RUNS]
# "front" feeds the front and XAudio2 two tones itself at the output rate;
# "core" runs the test core there; "silence" plays two tones straight into
# DirectSound and then nothing; "driver" runs vantoro.exe on the driver
# and settings that audio_drivers_end_to_end.program_tone reads from the
# environment. RUNS
# (default 1) plays and records that many times, each in a process of its
# own (VANTORO_TONE_RUN tells which), and checks every recording.
set -euo pipefail
build=$1 rate=$2 source=$3 runs=${4:-1}
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$build/services/sound.env"
export XDG_RUNTIME_DIR PULSE_SERVER
out="$build/audio-recordings"
mkdir -p "$out"

# Wine 8 runs its audio threads at ordinary priority whatever the program
# asks, so a busy machine can starve them; a desktop gives its sound path
# a higher one. Where that is allowed the player gets it too.
nice=()
nice -n -10 true 2>/dev/null && nice=(nice -n -10)

bytes() { stat -c %s "$1"; }
stop_recorder() {
  kill "$recorder" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
}
# Waits until the recording has grown by BYTES beyond SIZE (20 s at most).
wait_for_growth() {
  local raw=$1 size=$2 grow=$3
  for _ in $(seq 400); do
    [ "$(bytes "$raw")" -ge $((size + grow)) ] && return 0
    kill -0 "$recorder" 2>/dev/null || { echo "record_tone: parec ended early" >&2; return 1; }
    sleep 0.05
  done
  echo "record_tone: the sink's monitor delivers nothing" >&2
  return 1
}

case $source in
  front) play=audio_xaudio.tone_through_the_front ;;
  core) play=audio_xaudio.core_tone_through_the_front ;;
  silence) play=audio_dsound.tone_then_silence ;;
  driver) play=audio_drivers_end_to_end.program_tone ;;
  *) echo "record_tone: no source named $source" >&2; exit 2 ;;
esac
second=$((48000 * 4)) # bytes of one second of the recording
raw="$out/tone-$source-$rate${VANTORO_TONE_DRIVER:+-$VANTORO_TONE_DRIVER}${VANTORO_TONE_CALLBACK:+-callback}.raw"
rm -f "$raw"
# One recorder hears every run. A short latency makes parec write as it
# goes, so that stopping it loses little.
parec -d vsink.monitor --format=s16le --rate=48000 --channels=2 --latency-msec=20 >"$raw" &
recorder=$!
trap stop_recorder EXIT
# An idle null sink renders in blocks of up to two seconds and the recorder
# hears nothing until the next one: play only once the monitor delivers as
# it goes.
wait_for_growth "$raw" 0 $((second / 10))
starts=() ends=() underflows=()
for run in $(seq "$runs"); do
  # Wine says when the stream it feeds the sound server from ran dry
  # ("Underflow"): that gap is Wine's own, whatever the program queued,
  # and such a run is played again, up to three times.
  for attempt in 1 2 3 4; do
    start=$(bytes "$raw")
    log="$out/play.log"
    status=0
    VANTORO_TONE_RATE=$rate VANTORO_TONE_RUN=$run WINEDEBUG=warn+pulse ${nice[@]+"${nice[@]}"} \
      "$top/scripts/wine-run.sh" "$build" "$build/tests/audio_tests.exe" --gtest_filter="$play" >"$log" 2>&1 ||
      status=$?
    grep -v ':pulse:' "$log" || true
    [ "$status" -eq 0 ] || exit "$status"
    # What was played last reaches the monitor after the sink's latency.
    wait_for_growth "$raw" "$(bytes "$raw")" $((second / 2))
    dry=$(grep -c ':pulse:.*Underflow' "$log" || true)
    # Only XAudio2's runs are played again.
    { [ "$dry" -eq 0 ] || [ "$source" = silence ] || [ "$source" = driver ]; } && break
    if [ "$attempt" -lt 4 ]; then
      echo "record_tone: run $run is played again: Wine's sound stream ran dry ($dry \"Underflow\")"
    fi
  done
  starts+=("$start") ends+=("$(bytes "$raw")") underflows+=("$dry")
done
stop_recorder
trap - EXIT

# Each run's part of the recording, in whole frames.
recordings=()
for i in "${!starts[@]}"; do
  part="${raw%.raw}-$((i + 1)).raw"
  start=$((starts[i] / 4 * 4))
  dd if="$raw" of="$part" bs=64K iflag=skip_bytes,count_bytes skip="$start" \
    count=$(((ends[i] - start) / 4 * 4)) status=none
  recordings+=("$part")
done
rm -f "$raw"

status=0
for i in "${!recordings[@]}"; do
  raw=${recordings[i]}
  echo "record_tone: $raw (Wine's sound stream ran dry ${underflows[i]} times)"
  VANTORO_RECORDING="Z:$raw" VANTORO_TONE_SOURCE=$source "$top/scripts/wine-run.sh" "$build" "$build/tests/audio_tests.exe" \
    --gtest_filter=audio_recording.tone_is_right || status=1
done
exit "$status"
