#!/usr/bin/env bash
# Every Wine process that scripts/wine-run.sh starts, and every process
# those start in turn, has its loader's heap right after the loader: never
# placed at random, where it could cover the page Wine maps at 0x7ffe0000
# and end the process silently at its start.
#   wine_run_layout.sh BUILD_DIR
set -u
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd)
mark="wine_run_layout.$$.$RANDOM"
# cmd starts ping, so the program started here and a program it starts
# itself (as tests start vantoro.exe) are both up for a second.
VANTORO_LAYOUT_MARK=$mark "$top/scripts/wine-run.sh" "$build" cmd /c 'ping -n 3 127.0.0.1 >nul' \
  </dev/null >/dev/null 2>&1 &
run=$!
trap 'wait "$run"' EXIT
failed=0
seen=""
for _ in $(seq 100); do
  for environ in $(grep -l -s -a "^VANTORO_LAYOUT_MARK=$mark\$" --null-data /proc/[0-9]*/environ); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    maps=$(cat "/proc/$pid/maps" 2>/dev/null) || continue
    name=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | sed 's/ *$//')
    case "$name" in *cmd.exe*) what=cmd ;; ping*) what=ping ;; *) continue ;; esac
    case " $seen " in *" $what "*) continue ;; esac
    seen="$seen $what"
    loader_end=$(awk '$6 ~ /\/wine64$/ { end = $1; sub(/^[0-9a-f]+-/, "", end) } END { print end }' <<<"$maps")
    heap_start=$(awk '$6 == "[heap]" { split($1, range, "-"); print range[1]; exit }' <<<"$maps")
    if [ -z "$loader_end" ] || [ -z "$heap_start" ]; then
      echo "wine_run_layout: $what (pid $pid) has no Wine loader or heap in its address space"
      failed=1
    elif [ "$loader_end" != "$heap_start" ]; then
      echo "wine_run_layout: $what (pid $pid): heap at $heap_start, not right after the loader ($loader_end)"
      failed=1
    else
      echo "wine_run_layout: $what (pid $pid): heap at $heap_start, right after the loader"
    fi
  done
  case "$seen" in *cmd*ping* | *ping*cmd*) break ;; esac
  sleep 0.1
done
case "$seen" in
  *cmd*ping* | *ping*cmd*) ;;
  *) echo "wine_run_layout: saw only [$seen ] of cmd and ping"; failed=1 ;;
esac
exit "$failed"
