#!/usr/bin/env bash
# Builds everything and runs every test under Wine. Extra arguments go to
# CTest (for example -R config to run some tests only).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VANTORO_BUILD:-$top/build}"
"$top/scripts/build.sh"

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# The display and the sound server are up for the whole run: Wine's
# desktop process starts with the first program and keeps the display it
# found, so the display has to exist before it.
services="$build/services"
for service in display sound; do
  "$top/scripts/service.sh" start "$service" "$services"
  . "$services/$service.env"
done
# Make the prefix, then keep one wineserver up for the whole run. The
# server that making the prefix started must be gone first: a persistent
# server does not start beside it, and a server that ends while a test
# process connects can lose that process ("wine client error").
"$top/scripts/wine-run.sh" "$build" cmd /c exit 0 >/dev/null 2>&1 </dev/null || true
timeout 60 wineserver -w || true
# In the foreground, so that the process started here is the server.
wineserver -f -p </dev/null >/dev/null 2>&1 &
server=$!
suite_start=
stop() {
  wineserver -k 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  for service in desktop display sound; do
    "$top/scripts/service.sh" stop "$service" "$services" || true
  done
  if [ -n "$suite_start" ]; then
    local took=$((SECONDS - suite_start))
    echo "test: the tests took $((took / 60)) min $((took % 60)) s on ${jobs[0]#-j} jobs"
  fi
}
trap stop EXIT
sleep 0.5
# A server still up (a program started by scripts/run.sh, say) serves
# the run instead.
kill -0 "$server" 2>/dev/null || echo "test: a wineserver was already up for $WINEPREFIX; the run uses it" >&2
# Wine's own service processes start with the first program and keep its
# output open; started here, they hold no test's output (CTest would wait
# for it to close), and the persistent server keeps them for the run.
"$top/scripts/wine-run.sh" "$build" cmd /c exit 0 >/dev/null 2>&1 </dev/null || true
# The desktop likewise, and it stays up until the server ends.
"$top/scripts/service.sh" start desktop "$services" "$build/tests/desktop_keeper.exe"
cd "$build"

jobs=(-j"${VANTORO_JOBS:-$(nproc)}" --timeout 600)
status=0
mkdir -p Testing
export VANTORO_WINE_EXITS="$build/Testing/wine-exits.log"
rm -f "$VANTORO_WINE_EXITS"
# The whole output goes to the file; the screen gets one line per finished
# test, without the padding. A reader that stops reading (a pager, a log
# with a size limit) stops neither the run nor the file.
screen() { sed -u -E '/^ +Start +[0-9]+: /d; s/ \.{3,} */ /'; }
suite_start=$SECONDS
ctest --output-on-failure "${jobs[@]}" "$@" 2>&1 | tee -p Testing/ctest-output.txt | screen ||
  status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && exit 0

# A failed test is run again only when Wine lost its process, which its
# output shows: "wine client error". The loss is Wine's and says nothing of
# the program. Every other failure stands, a test that ended without a word
# included, and so does a second loss.
failed_list=Testing/Temporary/LastTestsFailed.log # NUMBER:NAME lines
[ -f "$failed_list" ] || exit "$status"
lost=$(awk '
  NR == FNR { sub(/^[0-9]+:/, ""); was_failed[$0] = 1; next }
  /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); next }
  /wine client error/ && (name in was_failed) && !(name in seen) {
    seen[name] = 1; print name "\tWine lost its process (\"wine client error\")"
  }
' "$failed_list" Testing/Temporary/LastTest.log)
[ -n "$lost" ] || exit "$status"
failed=$(grep -c . "$failed_list")
count=$(grep -c . <<<"$lost")
total=$(grep -o 'tests failed out of [0-9]*' Testing/ctest-output.txt | tail -n 1 | grep -o '[0-9]*$')
total=${total:-$failed}
while IFS=$'\t' read -r name why; do
  echo "retry: $name: $why"
  # How Wine ended it, when the run's wine ended early.
  grep -F -- "=$name " "$VANTORO_WINE_EXITS" 2>/dev/null | sed 's/^/  wine ended: /' ||
    echo "  wine ended: no early end of wine recorded for it"
done <<<"$lost"
lost=$(cut -f1 <<<"$lost")
pattern="^($(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$lost" | paste -sd '|'))\$"
retry=0
ctest --output-on-failure "${jobs[@]}" -R "$pattern" 2>&1 | screen || retry=${PIPESTATUS[0]}
still=$((failed - count))
[ "$retry" -eq 0 ] || still=$((still + $(grep -c . "$failed_list")))
echo
echo "test: run again because Wine lost their process ($count):"
sed 's/^/  /' <<<"$lost"
[ "$failed" -gt "$count" ] && echo "test: $((failed - count)) other failed tests were not run again"
echo "test: $((total - still)) passed, $still failed"
[ "$still" -eq 0 ]
