#!/usr/bin/env bash
# Plays a tone while recording the test run's null sink, then checks the
# recording:
#   record_tone.sh BUILD_DIR OUTPUT_RATE front|core|program|silence|driver [RUNS [BUSY_RUNS]]
# "front" feeds the front and XAudio2 two tones itself; "core" runs the
# test core through the core host; "program" runs vantoro.exe with the test
# core on XAudio2 for 180 frames and quits; "silence" plays two tones
# straight into DirectSound and then nothing; "driver" runs vantoro.exe on
# the driver and settings that audio_drivers_end_to_end.program_tone reads
# from the environment (VANTORO_TONE_RUN tells it which run it is). RUNS
# (default 1) plays and records that many times, each in a process of its
# own, and checks every recording; the last
# BUSY_RUNS of them play beside one busy process per core (stress-ng). No
# run is played again: Wine's own report of its stream to the sound server
# running dry ("Underflow") and the driver's of its sound running out are
# counted, shown, and handed to the check, which tells whose a gap is.
set -euo pipefail
build=$(cd "$1" && pwd) rate=$2 source=$3 runs=${4:-1} busy_runs=${5:-0}
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$build/services/sound.env"
. "$build/services/display.env"
export XDG_RUNTIME_DIR PULSE_SERVER DISPLAY
out="$build/audio-recordings"
mkdir -p "$out"

# Wine 8 runs its sound threads, and the server its threads wait on, at
# ordinary priority whatever the program asks: on a busy machine they are
# late, its stream to the sound server runs dry, and it fills in 25 ms of
# silence. A desktop runs its sound path at real-time priority; where that
# is allowed, the player and a Wine server of its own do too. Their prefix
# is the recordings' own.
wine_dir="$out/wine"
realtime=()
chrt -r 5 true 2>/dev/null && realtime=(chrt -r 5)
"$top/scripts/wine-run.sh" "$wine_dir" cmd /c exit 0 >/dev/null 2>&1 </dev/null || true
export WINEPREFIX="$wine_dir/wineprefix"
timeout 60 wineserver -w || true
${realtime[@]+"${realtime[@]}"} wineserver -f -p </dev/null >/dev/null 2>&1 &
server=$!
busy=
bytes() { stat -c %s "$1"; }
# Stops the busy processes by their parent's pid (stress-ng ends its
# workers with it), and waits until it is gone.
stop_busy() {
  [ -n "$busy" ] || return 0
  kill "$busy" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$busy" 2>/dev/null || break
    sleep 0.1
  done
  busy=
}
stop() {
  [ -n "${recorder:-}" ] && { kill "$recorder" 2>/dev/null || true; wait "$recorder" 2>/dev/null || true; }
  stop_busy
  wineserver -k 2>/dev/null || true
  wait "$server" 2>/dev/null || true
}
trap stop EXIT
echo "record_tone: priority of the player and its Wine server:" \
  "${realtime[*]:-ordinary (real-time priority is not allowed here)}"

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

win() { echo "Z:${1//\//\\}"; }
seconds=3
case "$source" in
  front) seconds=2.5 play=("$build/tests/audio_tests.exe" --gtest_filter=audio_xaudio.tone_through_the_front) ;;
  core) play=("$build/tests/audio_tests.exe" --gtest_filter=audio_xaudio.core_tone_through_the_front) ;;
  program)
    # As a user starts it, with the sound at the rate asked; no picture:
    # the display server and the software renderer share the cores the
    # busy runs take, and their frames would pace the sound.
    scratch="$out/program"
    mkdir -p "$scratch"
    printf '%s\n' 'audio_driver = "xaudio"' "audio_out_rate = \"$rate\"" 'video_driver = "null"' \
      'config_save_on_exit = "false"' >"$scratch/tone.cfg"
    echo content >"$scratch/game.bin"
    # The program keeps its folders (saves, states) beside itself: a link
    # of its own keeps them out of the build's.
    ln -f "$build/vantoro.exe" "$scratch/vantoro.exe" 2>/dev/null || cp -f "$build/vantoro.exe" "$scratch/vantoro.exe"
    play=("$scratch/vantoro.exe" -v -c "$(win "$scratch/tone.cfg")" -L "$(win "$build/tests/test_core.dll")"
          --max-frames 180 "$(win "$scratch/game.bin")") ;;
  silence)
    seconds=${VANTORO_TONE_SECONDS:-2}
    play=("$build/tests/audio_tests.exe" --gtest_filter=audio_dsound.tone_then_silence) ;;
  # The player starts vantoro.exe itself, on the driver asked for, for its
  # frames at sixty a second.
  driver)
    seconds=$(awk -v frames="${VANTORO_TONE_FRAMES:-180}" 'BEGIN { print frames / 60 }')
    play=("$build/tests/audio_tests.exe" --gtest_filter=audio_drivers_end_to_end.program_tone) ;;
  *) echo "record_tone: no source $source" >&2; exit 2 ;;
esac

second=$((48000 * 4)) # bytes of one second of the recording
raw="$out/tone-$source-$rate${VANTORO_TONE_DRIVER:+-$VANTORO_TONE_DRIVER}${VANTORO_TONE_CALLBACK:+-callback}.raw"
rm -f "$raw"
# One recorder hears every run. A short latency makes parec write as it
# goes, so that stopping it loses little.
parec -d vsink.monitor --format=s16le --rate=48000 --channels=2 --latency-msec=20 >"$raw" &
recorder=$!
# An idle null sink renders in blocks of up to two seconds and the recorder
# hears nothing until the next one: play only once the monitor delivers as
# it goes.
wait_for_growth "$raw" 0 $((second / 10))
starts=() ends=() underflows=() ran_out=() loads=()
for run in $(seq "$runs"); do
  if [ "$run" -eq $((runs - busy_runs + 1)) ]; then
    # In a session of its own, as another program's work would be. setsid
    # forks when it must, so the pid comes from inside.
    rm -f "$out/busy.pid"
    setsid sh -c 'echo $$ >"$1" && exec stress-ng --cpu "$2" --quiet' sh "$out/busy.pid" "$(nproc)" \
      </dev/null >/dev/null 2>&1 &
    for _ in $(seq 50); do
      [ -s "$out/busy.pid" ] && break
      sleep 0.1
    done
    busy=$(cat "$out/busy.pid")
    sleep 1
  fi
  start=$(bytes "$raw")
  log="$out/play.log"
  status=0
  VANTORO_TONE_RATE=$rate VANTORO_TONE_RUN=$run WINEDEBUG=warn+pulse ${realtime[@]+"${realtime[@]}"} \
    "$top/scripts/wine-run.sh" "$wine_dir" "${play[@]}" >"$log" 2>&1 </dev/null || status=$?
  if [ "$status" -ne 0 ]; then
    grep -v ':pulse:' "$log" | tail -n 60
    exit "$status"
  fi
  # What was played last reaches the monitor after the sink's latency.
  wait_for_growth "$raw" "$(bytes "$raw")" $((second / 2))
  starts+=("$start") ends+=("$(bytes "$raw")")
  underflows+=("$(grep -c ':pulse:.*Underflow' "$log" || true)") loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  ran_out+=("$(sed -n 's/.*: The sound ran out \([0-9]*\) times.*/\1/p' "$log" | awk '{ n += $1 } END { print n + 0 }')")
done
kill "$recorder" && wait "$recorder" 2>/dev/null || true
recorder=
stop_busy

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
  part=${recordings[i]}
  when=quiet
  [ "$i" -ge $((runs - busy_runs)) ] && when="beside stress-ng --cpu $(nproc)"
  echo "record_tone: run $((i + 1)) ($when, load ${loads[i]}): Wine's stream ran dry ${underflows[i]} times," \
    "the driver's sound ran out ${ran_out[i]:-0} times"
  VANTORO_RECORDING="Z:$part" VANTORO_TONE_SOURCE=$source VANTORO_TONE_SECONDS=$seconds \
    VANTORO_TONE_WINE_DRY=${underflows[i]} VANTORO_TONE_DRIVER_DRY=${ran_out[i]:-0} \
    "$top/scripts/wine-run.sh" "$build" "$build/tests/audio_tests.exe" \
    --gtest_filter=audio_recording.tone_is_right || status=1
done
exit "$status"
