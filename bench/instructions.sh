#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions spent on the output of a complete analysis, counted with
# callgrind, like for like: the program's session "3, n, n" on
# bench/Data.txt (100 monthly observations) less its bare session "0, n"
# (the echo, the list and the menu), against reference.c writing the bytes
# of the same two sessions with printf and a flush after every line, its
# writing function alone, the bare session's less. Then the whole run: every
# instruction of the program's process for "3, n, n", the dynamic loader's
# and the C library's start and exit included, against a plain C program
# that only writes that transcript: the reference's process outside its
# main (start and exit) and its writing function.
#
#   bench/instructions.sh [PROGRAM]     PROGRAM defaults to build/timeseries
#
# Prints "ratio R" (the work's) and "whole W REF" for the gate.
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

# reference STEM TRANSCRIPT [VALGRIND-OPTIONS...]: the reference writing the
# transcript, which it must give back byte for byte.
reference() {
  local stem=$1 transcript=$2
  shift 2
  count "$stem" '' "$@" "$work/reference" "$transcript"
  cmp -s "$transcript" "$work/$stem.stdout" || {
    echo "the reference wrote other bytes than $transcript" >&2
    exit 1
  }
}

full=$(count full '3\nn\nn\n' "$program")
bare=$(count bare '0\nn\n' "$program")
emit=(--collect-atstart=no --toggle-collect=emit)
reffull=$(reference reffull "$work/full.stdout" "${emit[@]}")
refbare=$(reference refbare "$work/bare.stdout" "${emit[@]}")
refall=$(reference refall "$work/full.stdout")
refmain=$(reference refmain "$work/full.stdout" --toggle-collect=main)
refwhole=$((refall - refmain + reffull))
ours=$((full - bare))
ref=$((reffull - refbare))
echo "work: program $full - $bare = $ours instructions; printf reference $reffull - $refbare = $ref"
awk -v a="$ours" -v b="$ref" 'BEGIN { printf "ratio %.3f\n", a / b }'
echo "whole run: program $full instructions; printf reference $((refall - refmain)) + $reffull = $refwhole"
echo "whole $full $refwhole"
