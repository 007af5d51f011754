#!/usr/bin/env bash
# Starts the program through the README's scripts/run.sh (on the run's
# display, the menu up, no content) twice: without -v the HLSL compiler's
# notes of what it does not fold yet stay out of the output, with -v they
# are there; a compiler error would show in both.
#   run_quiet.sh BUILD_DIR
set -u -o pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir=$(mktemp -d "$build/run-quiet.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cat >"$dir/quiet.cfg" <<'CFG'
audio_driver = "null"
config_save_on_exit = "false"
CFG
config="Z:${dir//\//\\}\\quiet.cfg"
failed=0
for verbose in "" -v; do
  log="$dir/run$verbose.log"
  # shellcheck disable=SC2086
  VANTORO_BUILD="$build" "$top/scripts/run.sh" $verbose -c "$config" --max-frames 120 </dev/null >"$log" 2>&1
  status=$?
  [ "$status" -eq 0 ] || { echo "run_quiet: the run${verbose:+ with $verbose} ended with $status"; cat "$log"; failed=1; }
  notes=$(grep -c '^vkd3d:[0-9a-f]*:fixme:' "$log")
  if [ -z "$verbose" ] && [ "$notes" -ne 0 ]; then
    echo "run_quiet: $notes lines of compiler notes without -v:"
    sort "$log" | uniq -c | sort -rn | head -5
    failed=1
  fi
  if [ -n "$verbose" ] && [ "$notes" -eq 0 ]; then
    echo "run_quiet: no compiler notes with -v (the check would not see them)"
    failed=1
  fi
done
exit $failed
