#!/bin/sh
# SPDX-License-Identifier: MIT
# More line ends than an int counts: Data.txt as a named pipe bringing the
# header, 2.2 billion line ends and a word; the message must name the word's
# line, 2200000001, and nothing else: under the sanitizers an overflowing
# count's report fails it (about 2 s for a Release build, 30 s sanitized).
#
#   tests/line-count.sh PROGRAM [LINE-ENDS]
set -eu
program=$(realpath "$1")
ends=${2:-2200000000}
dir=$(mktemp -d "${TMPDIR:-/tmp}/timeseries-lines-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkfifo Data.txt
{ printf '1 1 2 2000'; yes '' | head -c "$ends"; printf 'x\n'; } >Data.txt &
status=0
"$program" </dev/null >stdout 2>stderr || status=$?
wait
want="timeseries: Data.txt:$((ends + 1)): observation 1 of 1 is not a number: \"x\""
if [ "$status" != 1 ] || [ "$(cat stderr)" != "$want" ] || [ -s stdout ]; then
  echo "after $ends line ends, status $status and:" >&2
  cat stderr >&2
  echo "where it must be status 1 and: $want" >&2
  exit 1
fi
echo "$ends line ends: $want"
