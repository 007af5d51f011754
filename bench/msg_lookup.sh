#!/usr/bin/env bash
# Runs bench_msg_lookup.exe under Wine, then the same lookups built
# natively with the host compiler beside glibc's dgettext, which reads the
# .mo that msgfmt makes of the German translation file (the mingw build
# cannot call glibc):
#   bench/msg_lookup.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
"$top/scripts/wine-run.sh" "$build" "$build/bench/bench_msg_lookup.exe"
echo

# msgfmt keeps the service-name tokens; the catalogue's English has the
# names in their place.
mo="$build/bench/msg_lookup_mo"
mkdir -p "$mo/C.UTF-8/LC_MESSAGES"
expand=()
while read -r name value; do
  expand+=(-e "s|{$name}|${value//\"/}|g")
done < <(sed -n 's/^#define \(MSG_[A-Z0-9_]*\) *\(".*"\)$/\1 \2/p' "$top/messages/msg_service_names.h")
sed "${expand[@]}" "$top/messages/translations/de.po" >"$mo/de.po"
msgfmt -o "$mo/C.UTF-8/LC_MESSAGES/vantoro-de.mo" "$mo/de.po"

native="$build/bench/msg_lookup_native"
g++ -O2 -std=c++20 -DBENCH_GETTEXT -I"$top" -I"$build/messages/generated" -o "$native" \
  "$top/bench/msg_lookup.cpp" "$top"/messages/*.cpp \
  "$top/kelora-common/compat/compat_strl.cpp" "$top/kelora-common/string/stdstring.cpp"
"$native" "$mo"
