#!/usr/bin/env bash
# Runs a Windows program under Wine for the build folder given first:
# wine-run.sh BUILD_DIR PROGRAM.exe ARGS...
# The build's private prefix is made once (under a lock, since CTest runs
# tests in parallel); a display or sound server started by a test fixture
# is handed on through the files it left in BUILD_DIR/services.
set -u
mkdir -p "$1"
build=$(cd "$1" && pwd)
shift
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$WINEPREFIX/.made" ]; then
  mkdir -p "$build"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.made" ]; then
      wineboot -i >/dev/null 2>&1 </dev/null
      wineserver -w
      # A program that crashes ends at once and reports its failure,
      # instead of waiting for Wine's debugger.
      wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f \
        >/dev/null 2>&1 </dev/null
      wineserver -w
      touch "$WINEPREFIX/.made"
    fi
  ) 9>"$build/wineprefix.lock"
fi
for env in "$build"/services/*.env; do
  [ -f "$env" ] && . "$env"
done
exec wine "$@"
