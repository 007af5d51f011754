#!/usr/bin/env bash
# Runs a Windows program under Wine for the build folder given first:
# wine-run.sh BUILD_DIR PROGRAM.exe ARGS...
# The build's private prefix is made once (under a lock, since CTest runs
# tests in parallel); a display or sound server started by a test fixture
# is handed on through the files it left in BUILD_DIR/services.
set -u
# Wine, and every process it starts, runs with address randomization off.
# Debian's Wine has no preloader to reserve Wine's fixed addresses before
# the C library loads, and the kernel places the loader's heap anywhere in
# the gigabyte after it: about one start in several thousand, the heap
# lies on the page Wine must map at 0x7ffe0000, and the process ends at
# once with status 1, its only message ("failed to map the shared user
# data") hidden by WINEDEBUG=-all. Without randomization the heap starts
# right after the loader, far below that page. The flag is inherited, and
# setarch execs, so the program keeps this script's pid. Where the flag
# cannot be set (a sandbox that forbids it), Wine runs as it would anyway.
personality=$(cat /proc/self/personality 2>/dev/null) || personality=0040000
if [ $((0x$personality & 0x0040000)) -eq 0 ] && setarch -R true 2>/dev/null; then
  exec setarch -R "${BASH_SOURCE[0]}" "$@"
fi
mkdir -p "$1"
build=$(cd "$1" && pwd)
shift
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# The services first: the prefix is made under the display it will use.
for env in "$build"/services/*.env; do
  [ -f "$env" ] && . "$env"
done
if [ ! -f "$WINEPREFIX/.made" ]; then
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.made" ]; then
      # A program that crashes ends at once and reports its failure,
      # instead of waiting for Wine's debugger. A prefix that could not be
      # made is not taken for made, and its output says why.
      log="$build/wineprefix.log"
      if ! { wineboot -i && wineserver -w &&
        wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f &&
        wineserver -w; } >"$log" 2>&1 </dev/null; then
        echo "wine-run: the Wine prefix $WINEPREFIX could not be made:" >&2
        cat "$log" >&2
        exit 1
      fi
      touch "$WINEPREFIX/.made"
    fi
  ) 9>"$build/wineprefix.lock" || exit 1
fi
# The suite names a file in VANTORO_WINE_EXITS: a test that fails within a
# second, before its program could have printed anything, is written there
# with its status, so that a process Wine lost says how it ended. Only a
# test CTest runs itself: a script that times or stops its program needs
# the program's own pid.
if [ -z "${VANTORO_WINE_EXITS:-}" ] || [ "$(cat /proc/$PPID/comm 2>/dev/null)" != ctest ]; then
  exec wine "$@"
fi
start=$(date +%s%N)
wine "$@"
status=$?
took=$(( ($(date +%s%N) - start) / 1000000 ))
if [ "$status" -ne 0 ] && [ "$took" -lt 1000 ]; then
  printf '%s ms, status %s: %s \n' "$took" "$status" "$*" >>"$VANTORO_WINE_EXITS"
fi
exit "$status"
