#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions spent on the output of a complete analysis, counted with
# callgrind: the program's session "3, n, n" on bench/Data.txt (100 monthly
# observations) less its bare session "0, n", against reference.c writing
# the same transcript's bytes with printf and a flush after every line.
#
#   bench/instructions.sh [PROGRAM]     PROGRAM defaults to build/timeseries
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/timeseries}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp bench/Data.txt "$work/"
cc -O2 -o "$work/reference" bench/reference.c

# count STEM INPUT [VALGRIND-OPTIONS...] COMMAND...: the instructions that
# callgrind collected.
count() {
  local stem=$1 input=$2
  shift 2
  printf "$input" >"$work/$stem.in"
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$work/$stem.out" "$@" \
    <"$work/$stem.in" >"$work/$stem.stdout" 2>"$work/$stem.log")
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/$stem.log"
}

full=$(count full '3\nn\nn\n' "$program")
bare=$(count bare '0\nn\n' "$program")
ref=$(count ref '' --collect-atstart=no --toggle-collect=emit "$work/reference" "$work/full.stdout")
cmp -s "$work/full.stdout" "$work/ref.stdout" || { echo "the reference wrote other bytes" >&2; exit 1; }
ours=$((full - bare))
echo "program: $full - $bare = $ours instructions; printf reference: $ref"
awk -v a="$ours" -v b="$ref" 'BEGIN { printf "ratio %.2f\n", a / b }'
