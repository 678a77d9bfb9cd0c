#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the zip of a Windows build, unpacks it, and runs the zipped program
# under wine in the folder of its monthly sample, with the dialogue of
# complete-monthly.case. What it writes must be the Linux transcript once
# the CR of each CR LF is dropped, and every line must end in CR LF; the
# program must import nothing but KERNEL32.dll and msvcrt.dll, and in a
# console window of its own wait for Enter at its end. Its README must be
# the Windows one, in CR LF, whose Command Prompt steps work as typed; its
# licence LICENSE.txt, in CR LF; its manual must show the dialogue as the
# zipped program writes it, beside its style sheet, and without mandoc the
# zip must not be made at all.
#
#   tests/windows-zip.sh BUILD-DIR     (under the caller's WINEPREFIX)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
. tests/packaged.sh

# crlf FILE: whether FILE has lines, each ended by CR LF.
crlf() {
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(not (0 < d.count(b"\n") == d.count(b"\r\n")))' "$1"
}

# Without mandoc the zip cannot be made: the windows preset refuses to
# configure, naming the package to install. mandoc is hidden by a PATH of
# links to everything else on PATH, with the system's own directories not
# searched.
mkdir "$work/path"
IFS=: read -ra dirs <<<"$PATH"
for dir in "${dirs[@]}"; do
  for file in "$dir"/*; do
    name=${file##*/}
    [ "$name" = mandoc ] || [ -e "$work/path/$name" ] || [ ! -x "$file" ] || ln -s "$file" "$work/path/$name"
  done
done
if PATH=$work/path cmake --preset windows -B "$work/nomandoc" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF \
  >"$work/nomandoc.log" 2>&1 || ! grep -q "install Debian's package mandoc" "$work/nomandoc.log"; then
  cat "$work/nomandoc.log"
  echo "the windows preset configured without mandoc, or did not name its package" >&2
  exit 1
fi
echo "without mandoc the windows preset does not configure: $(grep -o "install Debian's package mandoc" "$work/nomandoc.log")"

(cd "$build" && cpack -G ZIP -B "$work" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  exit 1
}
(cd "$work" && cmake -E tar xf timeseries-1.0.0-win64.zip)
top=$work/timeseries-1.0.0-win64
for file in timeseries.exe README.txt LICENSE.txt timeseries.html timeseries.css \
  examples/monthly/Data.txt examples/quarterly/Data.txt examples/yearly/Data.txt; do
  [ -f "$top/$file" ] || {
    echo "the zip lacks $file" >&2
    exit 1
  }
done
# Its README is the Windows one, every line ended by CR LF, not the Linux
# README.
[ ! -e "$top/README.md" ] && ! grep -q "apt" "$top/README.txt" || {
  echo "the zip holds the Linux README" >&2
  exit 1
}
crlf "$top/README.txt" || {
  echo "the zip's README.txt has lines not ended by CR LF" >&2
  exit 1
}
# The licence, as Explorer opens it: LICENSE.txt, the source's text in CR LF.
[ ! -e "$top/LICENSE" ] && crlf "$top/LICENSE.txt" && sed 's/\r$//' "$top/LICENSE.txt" | cmp -s - LICENSE || {
  echo "the zip's licence is not LICENSE.txt alone, the source's LICENSE in CR LF" >&2
  exit 1
}
styled "$top"
dlls=$(x86_64-w64-mingw32-objdump -p "$top/timeseries.exe" | sed -n 's/.*DLL Name: //p' | sort | xargs)
[ "$dlls" = "KERNEL32.dll msvcrt.dll" ] || {
  echo "timeseries.exe imports $dlls" >&2
  exit 1
}
echo "the zip holds the program, importing $dlls, its documents (README.txt and LICENSE.txt in" \
  "CR LF, the manual with its style sheet) and samples"

section input >"$work/input"
section stdout >"$work/want"
(cd "$top/examples/monthly" && wine ../../timeseries.exe <"$work/input" >"$work/raw" 2>"$work/err")
[ ! -s "$work/err" ] || {
  cat "$work/err" >&2
  exit 1
}
sed 's/\r$//' "$work/raw" | cmp - "$work/want"
crlf "$work/raw"
echo "the zipped program gives the monthly transcript, every line ended by CR LF"

# The README's Command Prompt steps, typed as they are in the folder that
# holds the program, where they start: the sample's transcript, from the
# answers in a file.
steps=$(sed -n 's/\r$//; s/^    \(cd [^/].*\)$/\1/p; s/^    \(.*[^ ]\)  *(Command Prompt)$/\1/p' \
  "$top/README.txt" | head -2 | paste -sd '&')
section input >"$top/examples/monthly/answers.txt"
(cd "$top" && wine cmd /c "$steps" >"$work/steps" 2>"$work/err")
rm "$top/examples/monthly/answers.txt"
[ ! -s "$work/err" ] && sed 's/\r$//' "$work/steps" | cmp -s - "$work/want" || {
  cat "$work/err" >&2
  echo "the README's steps, $steps, typed in the program's folder, do not give the transcript" >&2
  exit 1
}
echo "the README's Command Prompt steps, $steps, give it from the program's folder"

# Double-clicked in the unzipped folder, where there is no Data.txt, and
# with the data in a folder, the program waits before its window closes.
python3 tests/console-window.py "$top/timeseries.exe" "$top"

# The zip's manual is the page's Windows form and shows the dialogue as the
# zipped program writes it.
python3 tests/manual-render.py --windows --html "$top/timeseries.html" man/timeseries.1 \
  wine "$top/timeseries.exe"
