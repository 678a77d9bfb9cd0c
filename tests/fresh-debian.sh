#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The two commands on a fresh Debian 12: a bookworm minbase system made in
# DIR with debootstrap, from the mirrors this machine's apt sources name
# (read now, written into no file of the clone), with the same suites
# (bookworm-security too) and only cmake, g++, make and git added; then the
# README's first command and, as root, .ci/run, each timed. Not a leg of the
# test command: it installs some 800 packages and runs the whole test
# command once more.
#
#   tests/fresh-debian.sh DIR      as root; DIR must not exist yet
#
# The system shares this machine's kernel: /proc, /sys, /dev, /dev/pts and
# /dev/shm are bound into it while it runs, and unbound at the end. The
# clone is of this worktree's committed branch.
set -euo pipefail
dir=${1:?usage: tests/fresh-debian.sh DIR}
src=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" = 0 ] || { echo "tests/fresh-debian.sh: run as root" >&2; exit 1; }
[ ! -e "$dir" ] || { echo "tests/fresh-debian.sh: $dir exists; give a new directory" >&2; exit 1; }
dir=$(realpath -m "$dir")

# The machine's own sources, one-line or deb822, and the mirror of their
# bookworm suite, for debootstrap.
lists=$(ls /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
mirror=$(for f in $lists; do
  case $f in
    *.sources) awk 'BEGIN { RS = "" } {
        uri = ""; ok = 0; n = split($0, line, "\n")
        for (i = 1; i <= n; i++) {
          m = split(line[i], w, /[ \t]+/)
          if (w[1] == "URIs:") uri = w[2]
          if (w[1] == "Suites:") for (j = 2; j <= m; j++) if (w[j] == "bookworm") ok = 1
        }
        if (ok && uri != "") print uri }' "$f" ;;
    *) awk '$1 == "deb" { sub(/ \[[^]]*\]/, ""); if ($3 == "bookworm") print $2 }' "$f" ;;
  esac
done | head -n 1)
[ -n "$mirror" ] || { echo "tests/fresh-debian.sh: no bookworm suite in this machine's apt sources" >&2; exit 1; }

timed() {
  local what=$1 start=$SECONDS
  shift
  echo "== $what"
  "$@"
  echo "-- $what: $((SECONDS - start)) s"
}

mounted=()
unbind() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" || echo "tests/fresh-debian.sh: ${mounted[i]} is still mounted" >&2
  done
}
trap unbind EXIT
bind() {
  mount --bind "$1" "$dir$1"
  mounted+=("$dir$1")
}

# inhost COMMAND...: runs COMMAND here, its output kept for a failure.
inhost() {
  local log
  log=$(mktemp)
  "$@" >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; return 1; }
  rm -f "$log"
}

# The system, as root logs in: no variable of this shell's.
inside() {
  env -i HOME=/root TERM="${TERM:-dumb}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    chroot "$dir" bash -c "$1" </dev/null
}

timed "debootstrap --variant=minbase bookworm" inhost debootstrap --variant=minbase bookworm "$dir" "$mirror"
rm -f "$dir/etc/apt/sources.list"
for f in $lists; do
  case $f in *.list | *.sources) cp "$f" "$dir/etc/apt/sources.list.d/" ;; *) cp "$f" "$dir/etc/apt/" ;; esac
done
# The machine's network: its name server, and the certificates it trusts
# beyond Debian's (those of a proxy in the way, say), which the system's
# ca-certificates takes in when .ci/run installs it.
cp /etc/resolv.conf "$dir/etc/resolv.conf"
if [ -d /usr/local/share/ca-certificates ]; then
  mkdir -p "$dir/usr/local/share/ca-certificates"
  cp -r /usr/local/share/ca-certificates/. "$dir/usr/local/share/ca-certificates/"
fi
for m in /proc /sys /dev /dev/pts /dev/shm; do bind $m; done
timed "apt-get install cmake g++ make git" inside \
  'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq cmake g++ make git >/dev/null'
branch=$(git -C "$src" rev-parse --abbrev-ref HEAD)
git clone -q --branch "$branch" "$src" "$dir/root/timeseries"
echo "== what the test command's first step finds missing"
inside 'cd /root/timeseries && bash .ci/run --check' || true
timed "the README's first command" inside \
  'cd /root/timeseries && cmake -S . -B build && cmake --build build && (cd examples/monthly && ../../build/timeseries </dev/null)'
timed ".ci/run, as root" inside 'cd /root/timeseries && CI=true bash .ci/run'
