#!/usr/bin/env bash
# Plays 30 seconds of the test core's tones (440 Hz left, 660 Hz right)
# through each sound driver of vantoro.exe at "audio_latency" 16, 32 and
# 64 ms, and the same tones through pacat at the same latencies into the
# same sink, records each from the sink's monitor and counts the gaps
# (more than 3 ms of quiet once the tone has started):
#   bench/audio_gaps.sh [BUILD_DIR]
# A sound server of its own plays, so that nothing else reaches the sink.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=$(mktemp -d "$build/bench-audio-gaps.XXXXXX")
cleanup() {
  "$top/scripts/service.sh" stop sound "$work/services" || true
  rm -rf "$work"
}
trap cleanup EXIT
"$top/scripts/service.sh" start sound "$work/services"
. "$work/services/sound.env"
export XDG_RUNTIME_DIR PULSE_SERVER
seconds=30
latencies=(16 32 64)
drivers=(xaudio dsound wasapi)
win() { echo "Z:${1//\//\\}"; }

# The test core's samples, as pacat plays them.
python3 - "$work/tone.raw" "$seconds" <<'PY'
import array, math, sys
frames = 48000 * int(sys.argv[2])
pcm = array.array('h')
for i in range(frames):
    t = i % 48000
    pcm.append(round(10000 * math.sin(2 * math.pi * 440 * t / 48000)))
    pcm.append(round(10000 * math.sin(2 * math.pi * 660 * t / 48000)))
with open(sys.argv[1], 'wb') as out:
    pcm.tofile(out)
PY

# Records the sink while COMMAND plays into it: record OUT COMMAND...
record() {
  local out=$1
  shift
  parec -d vsink.monitor --format=s16le --rate=48000 --channels=2 --latency-msec=20 >"$out" &
  local recorder=$!
  # An idle null sink renders in blocks of up to two seconds.
  for _ in $(seq 200); do
    [ "$(stat -c %s "$out")" -ge 19200 ] && break
    sleep 0.05
  done
  "$@" </dev/null >"$out.log" 2>&1 || echo "audio_gaps: $* ended with $?" >&2
  sleep 0.5
  kill "$recorder"
  wait "$recorder" 2>/dev/null || true
}

echo content >"$work/game.bin"
files=()
for latency in "${latencies[@]}"; do
  record "$work/pacat-$latency.raw" pacat --device=vsink --latency-msec="$latency" --format=s16le --rate=48000 \
    --channels=2 "$work/tone.raw"
  files+=("$(win "$work/pacat-$latency.raw")")
  for driver in "${drivers[@]}"; do
    printf '%s\n' 'video_driver = "null"' "audio_driver = \"$driver\"" 'input_driver = "null"' \
      'menu_driver = "null"' 'config_save_on_exit = "false"' "audio_latency = \"$latency\"" >"$work/$driver.cfg"
    # Wine as scripts/wine-run.sh runs it, but with this sound server.
    record "$work/$driver-$latency.raw" env TEST_CORE_RIGHT_HZ=660 WINEPREFIX="$build/wineprefix" WINEDEBUG=-all \
      setarch -R wine "$build/vantoro.exe" -c "$(win "$work/$driver.cfg")" -L "$(win "$build/tests/test_core.dll")" \
      --max-frames $((seconds * 60)) "$(win "$work/game.bin")"
    files+=("$(win "$work/$driver-$latency.raw")")
  done
done

counts=$("$top/scripts/wine-run.sh" "$build" "$build/bench/bench_audio_gaps.exe" "${files[@]}" | tr -d '\r')
echo "gaps and seconds of tone, pacat then ${drivers[*]} at each of ${latencies[*]} ms:"
echo "$counts"
# Gaps a minute of the Nth recording.
per_minute() {
  awk -v n="$1" 'NR == n { printf "%.3g", ($2 > 0 ? $1 * 60 / $2 : 0) }' <<<"$counts"
}
# The lowest latency without a gap (0: none) of the recordings at OFFSET in
# each latency's group.
lowest() {
  local offset=$1 i=0
  for latency in "${latencies[@]}"; do
    gaps=$(awk -v n=$((i * (${#drivers[@]} + 1) + offset)) 'NR == n { print $1 }' <<<"$counts")
    [ "$gaps" = 0 ] && { echo "$latency"; return; }
    i=$((i + 1))
  done
  echo 0
}
for d in "${!drivers[@]}"; do
  for l in "${!latencies[@]}"; do
    group=$((l * (${#drivers[@]} + 1)))
    echo "bench-row|${drivers[d]} at ${latencies[l]} ms, gaps a minute over ${seconds} s|$(per_minute $((group + d + 2)))|pacat at ${latencies[l]} ms|$(per_minute $((group + 1)))|gaps/min|"
  done
  echo "bench-row|${drivers[d]}, lowest gap-free latency of ${latencies[*]} ms (0: none)|$(lowest $((d + 2)))|pacat|$(lowest 1)|ms|"
done
