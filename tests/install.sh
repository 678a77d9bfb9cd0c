#!/usr/bin/env bash
# Installs a build into a scratch prefix and builds its Debian package, then
# runs the installed and the unpacked program on the installed monthly sample
# and compares what they write with the transcript of complete-monthly.case.
#
#   tests/install.sh BUILD-DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case=tests/cases/complete-monthly.case

# section NAME: the lines of a section of the case file.
section() { awk -v want="=== $1" '/^=== / { on = $0 == want; next } on' "$case"; }

# check ROOT: runs ROOT/bin/timeseries on ROOT's monthly sample.
check() {
  local root=$1
  mkdir -p "$work/run"
  cp "$root/share/doc/timeseries/examples/monthly/Data.txt" "$work/run/"
  section input >"$work/input"
  section stdout >"$work/want"
  (cd "$work/run" && "$root/bin/timeseries" <"$work/input" >"$work/got")
  cmp "$work/want" "$work/got"
  rm -rf "$work/run"
}

echo "install into a prefix"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
check "$work/prefix"
MANPATH="$work/prefix/share/man" man timeseries 2>&1 | grep -q "trend, seasonal and residual"

echo "Debian package"
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  exit 1
}
deb=$work/package/timeseries_1.0.0_$(dpkg --print-architecture).deb
dpkg-deb -x "$deb" "$work/root"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = timeseries ]
[ "$(field Version)" = 1.0.0 ]
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ]
[ "$(field Section)" = math ]
[ -n "$(field Maintainer)" ]
field Depends | grep -q 'libc6 (>='
field Depends | grep -q 'libstdc++6 (>='
check "$work/root/usr"
MANWIDTH=80 man -l "$work/root/usr/share/man/man1/timeseries.1" >"$work/manual.txt" 2>&1
grep -q "^DIAGNOSTICS" "$work/manual.txt"
echo "the installed and the packaged program give the transcript"
