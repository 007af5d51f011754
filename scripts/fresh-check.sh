#!/usr/bin/env bash
# Tries the README's set-up as a new user would on a fresh Debian 12
# machine: a Debian 12 root made by debootstrap (once, kept outside the
# work tree in ~/.cache/vantoro-fresh), a clean clone of the last commit
# copied into a fresh copy of it, and there, as root, the README's two
# commands: scripts/run.sh (here with --help, which needs no window) and
# scripts/test.sh. Fails when either fails:
#   scripts/fresh-check.sh
# VANTORO_JOBS goes on to the commands inside. The copy is kept after a
# failure for a look, and made afresh by the next run. Needs root (the
# root's mounts and chroot).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache="${VANTORO_FRESH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vantoro-fresh}"
mirror=http://deb.debian.org/debian
base="$cache/bookworm"
root="$cache/machine"
log="$cache/machine.log"
[ "$(id -u)" -eq 0 ] || { echo "fresh-check: needs root (debootstrap, mounts, chroot)" >&2; exit 2; }
. "$top/scripts/deps.sh"
deps_install fresh-check debootstrap

mkdir -p "$cache"
# The machine as Debian's installer leaves it: the standard packages, the
# archive, its updates and its security updates in sources.list.
if [ ! -f "$base/.made" ]; then
  echo "fresh-check: making a Debian 12 root in $base"
  rm -rf "$base"
  debootstrap bookworm "$base" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 30 "$cache/debootstrap.log"; exit 1; }
  cat >"$base/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://security.debian.org/debian-security bookworm-security main
EOF
  touch "$base/.made"
fi

# What the commands started and left running (a server, a display) ends
# with the machine: every process whose root is the copy.
stop_machine() {
  local pid
  for pid in $(ls /proc | grep -x '[0-9]*'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -9 "$pid" 2>/dev/null || true
  done
}
trap stop_machine EXIT

echo "fresh-check: a fresh copy of the machine in $root"
rm -rf "$root"
cp -a "$base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# A clean clone of the last commit: what is not committed is not tried.
commit=$(git -C "$top" rev-parse HEAD)
git clone -q --no-local "$top" "$root/root/vantoro"
git -C "$root/root/vantoro" checkout -q --detach "$commit"
echo "fresh-check: commit $(git -C "$top" log -1 --format='%h %s' "$commit")"

# In a mount namespace of its own, which ends with the machine's last
# process: the kernel's views and temporary stores of its own, so that the
# machine shares no temporary files, sockets or shared memory with the host
# (the host's Wine servers and sound servers live there).
machine='set -e
cd "$1"
mount -t proc proc proc
mount -t sysfs sysfs sys
mount --bind /dev dev
mount -t devpts -o newinstance,ptmxmode=0666 devpts dev/pts
mount -t tmpfs -o mode=1777 tmpfs dev/shm
mount -t tmpfs -o mode=1777 tmpfs tmp
mount -t tmpfs -o mode=755 tmpfs run
shift
exec chroot . "$@"'
steps='cd /root/vantoro && scripts/run.sh --help && scripts/test.sh'
start=$SECONDS
status=0
unshare --mount --propagation private /bin/bash -c "$machine" machine "$root" \
  /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 TERM=dumb CI=true ${VANTORO_JOBS:+VANTORO_JOBS=$VANTORO_JOBS} \
  /bin/bash -c "$steps" </dev/null >"$log" 2>&1 || status=$?
took=$((SECONDS - start))
tail -n 15 "$log"
stop_machine
trap - EXIT
if [ "$status" -ne 0 ]; then
  echo "fresh-check: FAILED after $((took / 60)) min with status $status; the whole output is in $log," \
    "the machine is kept in $root"
  exit 1
fi
rm -rf "$root"
echo "fresh-check: passed in $((took / 60)) min $((took % 60)) s; the whole output is in $log"
