#!/bin/sh
# Runs the command interface's tests of senders from other addresses in a
# network namespace of their own, whose loopback holds a second address,
# with a Wine prefix of their own (made once, under BUILD/command-remote):
# Wine makes sockets in its server, which must run inside the namespace.
# Nothing outside the namespace can reach or be reached by these tests.
# net_command_remote.sh BUILD
set -u
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
dir="$build/command-remote"
mkdir -p "$dir"
exec unshare -n sh -c '
  ip link set lo up && ip addr add 10.91.0.1/32 dev lo || exit 1
  VANTORO_COMMAND_REMOTE_ADDRESS=10.91.0.1 "$1/scripts/wine-run.sh" "$2" "$3/tests/network_tests.exe" \
    --gtest_filter="net_command_remote.*" --gtest_color=no </dev/null
  status=$?
  WINEPREFIX="$2/wineprefix" wineserver -k 2>/dev/null
  exit $status' sh "$top" "$dir" "$build"
