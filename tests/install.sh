#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build into a scratch prefix and builds its Debian package, then
# runs the installed and the unpacked program on the installed monthly sample
# and compares what they write with the transcript of complete-monthly.case.
# The manual of each must name the samples where they were installed, and
# come as HTML too, with its style sheet; the package's must show the
# dialogue as its program writes it. The
# package must pass lintian with no tag at all, even informational and
# pedantic ones, and two builds of it from this source must be byte for byte
# the same.
#
#   tests/install.sh BUILD-DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
. tests/packaged.sh

# check ROOT PREFIX: runs ROOT/bin/timeseries on ROOT's monthly sample, and
# on a terminal without a Data.txt, where it must name ROOT's samples; and
# checks that ROOT's manual names the samples under PREFIX, ROOT's place
# once installed.
check() {
  local root=$1 prefix=$2
  MANWIDTH=200 man -l "$root/share/man/man1/timeseries.1.gz" 2>/dev/null |
    awk -v want="$prefix/share/doc/timeseries/examples/" '$0 == "       " want { found = 1 }
      END { exit !found }' || {
    echo "the manual installed in $root does not name $prefix/share/doc/timeseries/examples/" >&2
    exit 1
  }
  mkdir -p "$work/run"
  cp "$root/share/doc/timeseries/examples/monthly/Data.txt" "$work/run/"
  section input >"$work/input"
  section stdout >"$work/want"
  (cd "$work/run" && "$root/bin/timeseries" <"$work/input" >"$work/got")
  cmp "$work/want" "$work/got"
  rm -rf "$work/run"
  python3 tests/terminal.py --samples "$root/share/doc/timeseries/examples" "$root/bin/timeseries"
  styled "$root/share/doc/timeseries"
  grep -qF "<i>$prefix/share/doc/timeseries/examples/</i>" "$root/share/doc/timeseries/timeseries.html" || {
    echo "the HTML manual installed in $root does not name $prefix/share/doc/timeseries/examples/" >&2
    exit 1
  }
}

# The prefix has a hyphen, which the manual must spell as one.
echo "install into a prefix"
cmake --install "$build" --prefix "$work/pre-fix" >/dev/null
check "$work/pre-fix" "$work/pre-fix"
MANPATH="$work/pre-fix/share/man" man timeseries 2>&1 | grep -q "trend, seasonal and residual"
cmp LICENSE "$work/pre-fix/share/doc/timeseries/LICENSE"

# The time of the last changelog entry stands for the time of the build.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
export SOURCE_DATE_EPOCH

# package BUILD DIR: the Debian package of BUILD, made in DIR.
package() {
  (cd "$1" && cpack -G DEB -B "$2" >"$2.log" 2>&1) || {
    cat "$2.log"
    exit 1
  }
  echo "$2/timeseries_1.0.0_$(dpkg --print-architecture).deb"
}

echo "Debian package"
deb=$(package "$build" "$work/package")
dpkg-deb -x "$deb" "$work/root"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = timeseries ]
[ "$(field Version)" = 1.0.0 ]
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ]
[ "$(field Section)" = math ]
[ -n "$(field Maintainer)" ]
field Depends | grep -q 'libc6 (>='
# The program needs the C library and libm alone, not the C++ library.
if field Depends | grep -q 'libstdc++'; then
  echo "the package depends on the C++ library: $(field Depends)" >&2
  exit 1
fi
check "$work/root/usr" /usr
MANWIDTH=80 man -l "$work/root/usr/share/man/man1/timeseries.1.gz" >"$work/manual.txt" 2>&1
grep -q "^DIAGNOSTICS" "$work/manual.txt"
doc=$work/root/usr/share/doc/timeseries
[ ! -e "$doc/LICENSE" ] && grep -q "^License: Expat" "$doc/copyright"
zcat "$doc/changelog.gz" | cmp - packaging/changelog
python3 tests/manual-render.py --html "$doc/timeseries.html" man/timeseries.1 "$work/root/usr/bin/timeseries"
echo "the installed and the packaged program give the transcript"

lintian -I --pedantic "$deb" >"$work/lintian.log" 2>&1 || true
if grep -E "^[EWIPXO]: " "$work/lintian.log"; then
  echo "lintian has tags for the package" >&2
  exit 1
fi
echo "lintian: no tags"

# Two builds from this source, in other directories, give the same package.
for n in 1 2; do
  cmake -S . -B "$work/build$n" -DCMAKE_BUILD_TYPE=Release -DTIMESERIES_TESTS=OFF >/dev/null
  cmake --build "$work/build$n" -j "$(nproc)" >/dev/null
  package "$work/build$n" "$work/package$n" >/dev/null
done
sums=$(cd "$work" && sha256sum package1/*.deb package2/*.deb)
[ "$(echo "$sums" | awk '{ print $1 }' | uniq | wc -l)" = 1 ] || {
  echo "$sums" >&2
  echo "two builds of the package differ" >&2
  exit 1
}
echo "the package is reproducible: $(echo "$sums" | head -1 | cut -c1-16)..."
