#!/usr/bin/env bash
# Every message number is named once, in messages/msg_ids.h: fails, naming
# the lines, when a source file outside messages/ declares a message number
# of its own ("MSG_X = N" in an enum or a constant, or "#define MSG_X N").
# Usage: check_msg_names.sh SOURCE_DIR
set -euo pipefail
root=$(cd "$1" && pwd)
found=$(find "$root" \( -path "$root/messages" -o -path "$root/build*" -o -path "$root/.git" \) -prune -o \
  -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 -r grep -nHE '\bMSG_[A-Z0-9_]+[[:space:]]*=[[:space:]]*[0-9]|#[[:space:]]*define[[:space:]]+MSG_[A-Z0-9_]+[[:space:]]+[0-9]' ||
  true)
if [ -n "$found" ]; then
  echo "Message numbers declared outside messages/ (name them in messages/msg_ids.h):"
  echo "${found//$root\//}"
  exit 1
fi
echo "No message number is declared outside messages/."
