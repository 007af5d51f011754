#!/usr/bin/env bash
# Every folder includes only what tests/vantoro/include_rules lets it: fails,
# naming file and line, at each include of a folder (or of a top-level
# header) that the folder's row does not name. Reads the tracked C and C++
# files (every file below the folders when SOURCE_DIR is not the top of a
# git work tree).
# Usage: check_includes.sh SOURCE_DIR [RULES]
set -euo pipefail
root=$(cd "$1" && pwd)
rules=${2:-$root/tests/vantoro/include_rules}

declare -A allowed
while IFS= read -r line; do
  line=${line%%#*}
  [ -n "${line//[[:space:]]/}" ] || continue
  folder=${line%%:*}
  folder=${folder//[[:space:]]/}
  allowed[$folder]=" ${line#*:} "
done <"$rules"

cd "$root"
folders=("${!allowed[@]}")
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
  files=$(git ls-files -- "${folders[@]}")
else
  files=$(find "${folders[@]}" -type f 2>/dev/null || true)
fi
includes=$(grep -E '\.(c|cc|cpp|h)$' <<<"$files" | tr '\n' '\0' |
  xargs -0 -r grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' || true)

bad=""
while IFS= read -r found; do
  [ -n "$found" ] || continue
  file=${found%%:*}
  rest=${found#*:}
  number=${rest%%:*}
  include=${rest#*\"}
  include=${include%%\"*}
  folder=${file%%/*}
  if [ "${include#*/}" != "$include" ]; then
    target=${include%%/*}
    [ -d "$target" ] || continue
  else
    # A top-level header; other names are the folder's own (generated) files.
    [ -f "$include" ] || continue
    target=top
  fi
  [ "$target" = "$folder" ] && continue
  case ${allowed[$folder]} in
    *" $target "* | *" $include "*) continue ;;
  esac
  bad+="$file:$number: #include \"$include\""$'\n'
done <<<"$includes"

if [ -n "$bad" ]; then
  echo "Includes that the folder's row in tests/vantoro/include_rules does not allow:"
  printf '%s' "$bad"
  echo "A folder includes only the folders below it (its row): move the code up, or hand the lower folder what it needs."
  exit 1
fi
echo "Every folder includes only what its row in tests/vantoro/include_rules allows."
