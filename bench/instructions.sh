#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions spent on a complete analysis, counted with callgrind, like
# for like, on two series of 100 observations: bench/Data.txt (monthly) and
# bench/Data-quarterly.txt. The work: the program's session "3, n, n" less
# its bare session "0, n" (the echo, the list and the menu), against
# reference.c writing the bytes of the same two sessions with printf and a
# flush after every line, its writing function alone, the bare session's
# less. The whole run: every instruction of the program's process for
# "3, n, n", the dynamic loader's and the C library's start and exit
# included, against a plain C program that only writes that transcript: the
# reference's process outside its main (start and exit) and its writing
# function.
#
#   bench/instructions.sh [PROGRAM...]
#
# The PROGRAMs default to the test command's Release builds with g++ and
# clang++ (build-tests/g++-Release/timeseries and
# build-tests/clang++-Release/timeseries). Prints a line a series and
# program and fails when any work ratio is above work_limit or any whole run
# above whole_limit times the reference's.
set -euo pipefail
work_limit=0.12
whole_limit=0.35
root=$(dirname "$0")/..
[ $# -gt 0 ] || set -- "$root/build-tests/g++-Release/timeseries" "$root/build-tests/clang++-Release/timeseries"
programs=()
for program in "$@"; do
  programs+=("$(realpath "$program")")
done
cd "$root"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/reference" bench/reference.c

# count DIR STEM INPUT [VALGRIND-OPTIONS...] COMMAND...: the instructions
# that callgrind collected, run in DIR.
count() {
  local dir=$1 stem=$2 input=$3
  shift 3
  printf "$input" >"$dir/$stem.in"
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$dir/$stem.out" "$@" \
    <"$dir/$stem.in" >"$dir/$stem.stdout" 2>"$dir/$stem.log")
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$dir/$stem.log"
}

# reference DIR STEM TRANSCRIPT [VALGRIND-OPTIONS...]: the reference writing
# the transcript, which it must give back byte for byte.
reference() {
  local dir=$1 stem=$2 transcript=$3
  shift 3
  count "$dir" "$stem" '' "$@" "$work/reference" "$transcript"
  cmp -s "$transcript" "$dir/$stem.stdout" || {
    echo "the reference wrote other bytes than $transcript" >&2
    exit 1
  }
}

failed=0
printf '%-10s %-18s %8s %9s %6s %8s %9s %6s\n' series build work reference ratio whole reference ratio
for series in monthly quarterly; do
  dir=$work/$series
  mkdir "$dir"
  case $series in
    monthly) cp bench/Data.txt "$dir/Data.txt" ;;
    quarterly) cp bench/Data-quarterly.txt "$dir/Data.txt" ;;
  esac
  first=
  for program in "${programs[@]}"; do
    full=$(count "$dir" full '3\nn\nn\n' "$program")
    bare=$(count "$dir" bare '0\nn\n' "$program")
    # The reference writes the first program's transcripts; every other
    # program must write the same.
    if [ -z "$first" ]; then
      first=$program
      cp "$dir/full.stdout" "$dir/transcript-full"
      cp "$dir/bare.stdout" "$dir/transcript-bare"
      emit=(--collect-atstart=no --toggle-collect=emit)
      reffull=$(reference "$dir" reffull "$dir/transcript-full" "${emit[@]}")
      refbare=$(reference "$dir" refbare "$dir/transcript-bare" "${emit[@]}")
      refall=$(reference "$dir" refall "$dir/transcript-full")
      refmain=$(reference "$dir" refmain "$dir/transcript-full" --toggle-collect=main)
      ref=$((reffull - refbare))
      refwhole=$((refall - refmain + reffull))
    elif ! cmp -s "$dir/full.stdout" "$dir/transcript-full" ||
      ! cmp -s "$dir/bare.stdout" "$dir/transcript-bare"; then
      echo "$program wrote another $series transcript than $first" >&2
      exit 1
    fi
    build=$(basename "$(dirname "$program")")
    awk -v s="$series" -v b="$build" -v f="$full" -v a="$bare" -v r="$ref" -v w="$refwhole" \
      -v wl="$work_limit" -v hl="$whole_limit" 'BEGIN {
        ratio = (f - a) / r; whole = f / w
        printf "%-10s %-18s %8d %9d %6.3f %8d %9d %6.3f\n", s, b, f - a, r, ratio, f, w, whole
        exit !(ratio <= wl && whole <= hl) }' || failed=1
  done
done
echo "work: the session 3, n, n less the bare session 0, n, against the reference's writing of the two"
echo "whole: all of the program's process for 3, n, n, against the reference's start, exit and writing"
if [ $failed = 1 ]; then
  echo "above the limits: a work ratio above $work_limit or a whole run above $whole_limit" >&2
  exit 1
fi
