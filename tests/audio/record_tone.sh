#!/usr/bin/env bash
# Plays a tone through the audio front and XAudio2 at an output rate while
# recording the test run's null sink, then checks the recording:
#   record_tone.sh BUILD_DIR OUTPUT_RATE front|core
# "front" feeds the front two tones itself; "core" runs the test core.
set -euo pipefail
build=$1 rate=$2 source=$3
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$build/services/sound.env"
export XDG_RUNTIME_DIR PULSE_SERVER
out="$build/audio-recordings"
mkdir -p "$out"
raw="$out/tone-$source-$rate.raw"
rm -f "$raw"

# A short latency makes parec write as it goes, so that stopping it
# loses little.
parec -d vsink.monitor --format=s16le --rate=48000 --channels=2 --latency-msec=20 >"$raw" &
recorder=$!
stop_recorder() {
  kill "$recorder" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
}
trap stop_recorder EXIT

# Play only once the recorder is attached to the monitor.
for _ in $(seq 100); do
  pactl list short source-outputs 2>/dev/null | grep -q . && break
  kill -0 "$recorder" 2>/dev/null || { echo "record_tone: parec ended early" >&2; exit 1; }
  sleep 0.1
done

play=tone_through_the_front
[ "$source" = core ] && play=core_tone_through_the_front
VANTORO_TONE_RATE=$rate "$top/scripts/wine-run.sh" "$build" "$build/tests/audio_tests.exe" \
  --gtest_filter=audio_xaudio.$play
# The sink's own latency: what was played last reaches the monitor later.
sleep 0.5
stop_recorder
trap - EXIT

VANTORO_RECORDING="Z:$raw" VANTORO_TONE_SOURCE=$source "$top/scripts/wine-run.sh" "$build" "$build/tests/audio_tests.exe" \
  --gtest_filter=audio_xaudio.recorded_tone_is_right
