#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Replays a libFuzzer corpus through a coverage build of the fuzz target
# (clang's source-based coverage) and prints the line and branch coverage
# of each file of src/ that the program is built from, then the lines that
# no input ran.
#
#   tests/coverage.sh CORPUS [BUILD]     (BUILD: build-tests/coverage)
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=$(cd "$1" && pwd)
build=${2:-build-tests/coverage}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTIMESERIES_FUZZ=ON -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target fuzz_target >/dev/null
build=$(cd "$build" && pwd)
rm -f "$build"/replay-*.profraw
# -runs=0: every input of the corpus once, nothing new.
LLVM_PROFILE_FILE="$build/replay-%p.profraw" "$build/tests/fuzz_target" -runs=0 \
  "$corpus" >"$build/replay.log" 2>&1 || { tail -n 20 "$build/replay.log"; exit 1; }
llvm-profdata-14 merge -sparse "$build"/replay-*.profraw -o "$build/replay.profdata"
sources=$(ls src/*.cpp | grep -v -e console-win32 -e console-web)
echo "$(grep -c . <(ls "$corpus")) inputs replayed"
llvm-cov-14 report "$build/tests/fuzz_target" -instr-profile="$build/replay.profdata" \
  -show-region-summary=false -show-functions=false $sources |
  awk '{ sub(/^.*\/src\//, "src/") } 1'
# The lines never run, as FILE:LINE: text.
llvm-cov-14 show "$build/tests/fuzz_target" -instr-profile="$build/replay.profdata" \
  -show-line-counts -use-color=false $sources |
  awk -F'|' '/^\/.*:$/ { file = $0; sub(/^.*\/src\//, "src/", file); sub(/:$/, "", file); next }
    NF >= 3 && $2 ~ /^ *0$/ { text = $0; sub(/^[^|]*\|[^|]*\|/, "", text)
      print "never run: " file ":" $1 + 0 ":" text }'
