#!/usr/bin/env bash
# A sox WAV through the mixer over the test core's tone, played through
# the front and XAudio2 while the run's null sink is recorded, then the
# recording judged against the WAV's length and sox's own level:
#   record_mixer_wav.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir="$build/mixer-wav"
rm -rf "$dir"
mkdir -p "$dir"
# A second of 1000 Hz at 44.1 kHz: the mixer resamples it to 48 kHz.
sox -D -n -r 44100 -c 2 -b 16 "$dir/tone.wav" synth 1.0 sine 1000 vol 0.25
level=$(sox "$dir/tone.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { printf "%.1f", $3 * 32768 }')
seconds=$(soxi -D "$dir/tone.wav")
win() { echo "Z:${1//\//\\}"; }
VANTORO_MIXER_WAV=$(win "$dir/tone.wav") "$top/tests/support/record_sink.sh" "$build" "$dir/recording.raw" \
  "$top/scripts/wine-run.sh" "$build" "$build/tests/audio_tests.exe" --gtest_filter=audio_xaudio.mixer_wav_over_the_core_tone
VANTORO_RECORDING=$(win "$dir/recording.raw") VANTORO_MIXER_LEVEL=$level VANTORO_MIXER_SECONDS=$seconds \
  "$top/scripts/wine-run.sh" "$build" "$build/tests/audio_tests.exe" --gtest_filter=audio_xaudio.recorded_mixer_wav_is_right
