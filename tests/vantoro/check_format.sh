#!/usr/bin/env bash
# The C and C++ files keep the form .clang-format gives them: fails, naming
# the files that drift and the command that mends them. Reads the tracked
# files (every file outside the build folders when SOURCE_DIR is not the
# top of a git work tree), so files other branches add are checked as
# they land.
# Usage: check_format.sh SOURCE_DIR
set -euo pipefail
root=$(cd "$1" && pwd)
cd "$root"
formatter=$(command -v clang-format || command -v clang-format-14 || true)
if [ -z "$formatter" ]; then
  echo "clang-format is not installed: scripts/setup.sh installs it."
  exit 1
fi
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
  files=$(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h')
else
  files=$(find . \( -path './build*' -o -path ./.git \) -prune -o -type f \
    \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||')
fi
drift=$(tr '\n' '\0' <<<"$files" | xargs -0 -r -n 64 -P 4 "$formatter" --dry-run --Werror 2>&1 |
  sed -nE 's/^([^:]+):[0-9]+:[0-9]+: error:.*/\1/p' | sort -u || true)
if [ -n "$drift" ]; then
  echo "Files whose form drifts from .clang-format:"
  echo "$drift"
  echo "Mend them with: clang-format -i $(tr '\n' ' ' <<<"$drift")"
  exit 1
fi
echo "Every C and C++ file has the form .clang-format gives it."
