#!/usr/bin/env bash
# Builds Vantoro and runs every benchmark in bench/, then prints one table:
# the work, our figure, the anchor's figure measured in the same run, their
# ratio (ours / anchor) and the goal, as Markdown:
#   scripts/bench.sh [NAME...]
# NAME picks benchmarks (bench/NAME.cpp or bench/NAME.sh); default all.
# A bench/NAME.sh script runs the programs it names (making their inputs
# and timing outside tools beside them); every other bench/NAME.cpp runs
# alone as bench_NAME.exe under Wine, in a scratch folder. Each one's own
# output is kept in build/bench/results/NAME.txt; its lines
#   bench-row|work|ours|anchor|anchor's figure|unit|goal
# (bench/bench_row.h) make the table. A goal is "ratio>=X", "ratio<=X",
# "ours>=X", "ours<=X" or empty. A benchmark that fails, prints no row, or
# prints a row without a number or with a rate of 0 makes the run fail
# after the table, naming what was not measured. The display and the sound
# server are started for the run, as scripts/test.sh starts them.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VANTORO_BUILD:-$top/build}"
"$top/scripts/build.sh" >/dev/null
build=$(cd "$build" && pwd)
results="$build/bench/results"
mkdir -p "$results"

# Programs a script runs are left to the script.
scripted=$(cat "$top"/bench/*.sh | grep -o 'bench_[a-z0-9_]*\.exe' | sort -u || true)
runs=()
for script in "$top"/bench/*.sh; do
  runs+=("$(basename "$script" .sh)")
done
for source in "$top"/bench/*.cpp; do
  name=$(basename "$source" .cpp)
  grep -qx "bench_$name.exe" <<<"$scripted" || runs+=("$name")
done
if [ $# -gt 0 ]; then
  runs=("$@")
fi

rows=$(mktemp)
scratch=$(mktemp -d)
# The display and the sound server the rows need, as the tests have them
# (scripts/wine-run.sh hands them on), up for the whole run. Not beside a
# test run in the same build folder, which has its own.
services="$build/services"
stop() {
  for service in display sound; do
    "$top/scripts/service.sh" stop "$service" "$services" || true
  done
  rm -rf "$rows" "$scratch"
}
trap stop EXIT
for service in display sound; do
  "$top/scripts/service.sh" start "$service" "$services"
done
# What could not be measured, with the reason: the run ends in failure.
unmeasured=()
for name in "${runs[@]}"; do
  echo "== $name" >&2
  out="$results/$name.txt"
  if [ -f "$top/bench/$name.sh" ]; then
    status=0
    bash "$top/bench/$name.sh" "$build" >"$out" 2>&1 || status=$?
  elif [ -f "$build/bench/bench_$name.exe" ]; then
    status=0
    (cd "$scratch" && "$top/scripts/wine-run.sh" "$build" "$build/bench/bench_$name.exe") >"$out" 2>&1 || status=$?
  else
    echo "bench: no benchmark named $name" >&2
    exit 2
  fi
  grep -v '^bench-row|' "$out" >&2 || true
  [ "$status" -eq 0 ] || unmeasured+=("$name ended with status $status (its output: $out)")
  # Windows programs end their lines with CR LF.
  own=$(tr -d '\r' <"$out" | grep '^bench-row|' | sed "s/^bench-row|/$name|/" || true)
  [ -n "$own" ] || unmeasured+=("$name printed no row (its output: $out)")
  # A row without a number, or with a rate of 0 (nothing ran), was not
  # measured; a count of 0 (gaps, allocations) is a figure.
  while IFS='|' read -r _ work ours anchor figure unit _; do
    [ -n "$work" ] || continue
    if ! awk -v o="$ours" -v a="$anchor" -v f="$figure" -v u="$unit" 'function number(v) { return v ~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/ }
      function measured(v) { return number(v) && !(u ~ /\/s$/ && v + 0 == 0) }
      BEGIN { exit !(measured(o) && (a == "-" || measured(f))) }'; then
      unmeasured+=("$name: \"$work\" was not measured (\"$ours\" against \"$figure\" $unit; its output: $out)")
    fi
  done <<<"$own"
  [ -z "$own" ] || echo "$own" >>"$rows"
done

echo
awk -F'|' '
  function shown(v) { return v == int(v) ? sprintf("%d", v) : (v >= 100 ? sprintf("%.0f", v) : sprintf("%.3g", v)) }
  BEGIN {
    print "| work | ours | anchor (same run) | ratio | goal |"
    print "|---|---|---|---|---|"
  }
  {
    work = $2; ours = $3 + 0; anchor = $4; figure = $5 + 0; unit = $6; goal = $7
    ratio = (anchor != "-" && figure != 0) ? ours / figure : ""
    against = anchor == "-" ? "-" : anchor " " shown(figure) " " unit
    verdict = ""
    if (goal != "") {
      split(goal, g, /[<>]=/)
      bound = g[2] + 0
      value = g[1] == "ratio" ? ratio : ours
      met = (goal ~ />=/) ? value >= bound : value <= bound
      if (g[1] == "ratio" && ratio == "")
        met = 0
      verdict = goal " " (met ? "(met)" : "(NOT MET)")
    }
    printf "| %s | %s %s | %s | %s | %s |\n", work, shown(ours), unit, against,
           ratio == "" ? "-" : sprintf("%.2f", ratio), verdict
  }' "$rows"
if [ ${#unmeasured[@]} -gt 0 ]; then
  echo
  printf 'bench: %s\n' "${unmeasured[@]}" >&2
  exit 1
fi
