#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs every test: the suite under gcc and clang at -O0, -O2 and
# -O3 (and for x86-64-v3 where the CPU has FMA), with clang and LLVM's C++
# library, cross-built for aarch64 and for s390x (big-endian) and run under
# qemu-user, cross-built for Windows with mingw-w64 and run under wine (and
# its zip), for WebAssembly and run under node (and its web page in
# Chromium, Firefox and WebKit), under AddressSanitizer and
# UndefinedBehaviorSanitizer (each Linux suite with a failure injected at
# every call of two sessions, tests/faults.py), a seeded fuzz run of the
# sanitized program, libFuzzer and the coverage of its corpus, and two
# mutants that the suite must reject.
#
#   tests/run-all.sh            everything (a few minutes)
#   FUZZ_RUNS=200000 FUZZ_SEED=7 tests/run-all.sh    a longer fuzz run
#   ALL_INPUTS=1 tests/run-all.sh   nearestfloat's one-operation path and
#                                   writefloat on every input (the suites
#                                   run them on a sample)
#
# Before it builds anything it checks that the machine has all it needs,
# and otherwise names in one line what to install (.ci/run --check). Each
# leg prints its time when it ends. A leg that fails does not stop the run:
# the legs after it run too, but a leg whose builds come from a leg that
# did not pass is skipped (rather than run on the builds of an earlier
# run). The run ends with a table of the legs, each passed, failed or
# skipped with its time, and names the failed ones; its status is 1 when
# any failed.
set -euo pipefail
cd "$(dirname "$0")/.."
.ci/run --check
root=$PWD
out=${BUILD_ROOT:-$root/build-tests}
jobs=$(nproc)
export ASAN_OPTIONS=exitcode=86:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:exitcode=87:print_stacktrace=1
fma=no
grep -qw fma /proc/cpuinfo && fma=yes

export NODE_PATH=/usr/share/nodejs  # emscripten's tools need node-acorn
fuzzrun=$out/fuzz-run

# Each leg runs in a subshell of its own that stops at its first failing
# command, "say LEG" before it and "ended" after it:
#   say "formatting"
#   (set -e
#   ...
#   ); ended
# so the run goes on after a failed leg. A leg starts with "needs LEG..."
# when it uses the builds of earlier legs. A skipped leg leaves a mark as
# well as its status, so that a leg whose own command fails with status 99
# is not taken for one.
set +e
leg= legs=() skipped=$out/leg-skipped
mkdir -p "$out"
rm -f "$skipped"
declare -A status=() seconds=()
say() {
  leg=$* started=$SECONDS
  legs+=("$leg")
  printf '\n== %s\n' "$*"
}
ended() {
  local rc=$? took=$((SECONDS - started))
  seconds[$leg]=$took
  if [ $rc = 0 ]; then
    status[$leg]=passed
    printf -- '-- %s: %d s\n' "$leg" $took
  elif [ $rc = 99 ] && [ -e "$skipped" ]; then
    status[$leg]=skipped
  else
    status[$leg]=failed
    printf -- '-- %s: failed (status %d) after %d s\n' "$leg" $rc $took
  fi
  rm -f "$skipped"
}
# needs LEG...: in a leg, skips it unless every LEG passed.
needs() {
  local before
  for before; do
    [ "${status[$before]-}" = passed ] || {
      printf -- '-- %s: skipped, since "%s" did not pass\n' "$leg" "$before"
      : >"$skipped"
      exit 99
    }
  done
}

# build NAME SOURCE CXX [cmake args...]: configures and builds into $out/NAME
# with the compiler CXX (- for the toolchain file's).
build() {
  local name=$1 src=$2 cxx=$3
  shift 3
  [ "$cxx" = - ] || set -- -DCMAKE_CXX_COMPILER="$cxx" "$@"
  cmake -S "$src" -B "$out/$name" "$@" >/dev/null
  cmake --build "$out/$name" -j "$jobs" >/dev/null
}

# suite NAME: runs the suite of build NAME, showing the whole log on failure.
suite() {
  local log="$out/$1.log"
  if ctest --test-dir "$out/$1" -j "$jobs" --output-on-failure >"$log" 2>&1; then
    grep -E "tests passed|\(Skipped\)" "$log"
  else
    cat "$log"
    return 1
  fi
}

say "formatting"
(set -e
clang-format --dry-run --Werror src/*.cpp src/*.h tests/*.cpp bench/*.cpp
); ended

say "expected transcripts agree with the independent model"
(set -e
python3 tests/oracle.py check tests/cases/*.case
); ended

for cxx in g++ clang++; do
  for type in Debug RelWithDebInfo Release; do
    say "suite: $cxx $type"
    (set -e
    build "$cxx-$type" "$root" "$cxx" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_FLAGS=-Werror
    suite "$cxx-$type"
    ); ended
  done
  if [ $fma = yes ]; then
    say "suite: $cxx Release -march=x86-64-v3"
    (set -e
    build "$cxx-v3" "$root" "$cxx" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS="-march=x86-64-v3 -Werror"
    suite "$cxx-v3"
    ); ended
  fi
done

if [ -n "${ALL_INPUTS:-}" ]; then
  say "every input: nearestfloat's one-operation path, writefloat"
  (set -e
  needs "suite: g++ Release"
  "$out/g++-Release/bench/nearestfloat-all"
  "$out/g++-Release/bench/writefloat-all"
  ); ended
fi

# preset NAME [build args...]: configures and builds the leg of
# CMakePresets.json into $out/NAME; "cmake --preset NAME && cmake --build
# --preset NAME && ctest --preset NAME" gives a contributor the same leg.
preset() {
  local name=$1
  shift
  cmake --preset "$name" -B "$out/$name" >/dev/null
  cmake --build "$out/$name" -j "$jobs" "$@" >/dev/null
}

say "suite: clang++ with libc++"
(set -e
preset libcxx
suite libcxx
); ended

say "suite: aarch64 under qemu-user"
(set -e
preset aarch64
suite aarch64
); ended

say "suite: s390x (big-endian) under qemu-user"
(set -e
preset s390x
suite s390x
); ended

# The Windows leg, in a subshell of its own: wine gets a prefix in a scratch
# directory, no display and one wineserver for the leg, and the trap ends
# the server and removes all the leg made. The scratch directory is also the
# leg's TMPDIR, where Debian's wine keeps its server's socket (in a
# wine-XXXXXX); other builds of wine keep it in /tmp/.wine-UID/server-DEV-INODE
# of the prefix, which goes too, with /tmp/.wine-UID if the leg made it.
# The transcripts run through this machine's harness.
windows() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/timeseries-wine-XXXXXX")
  export TMPDIR=$scratch WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  mkdir "$WINEPREFIX"
  sockets=/tmp/.wine-$(id -u)
  made=yes
  [ ! -e "$sockets" ] || made=no
  server=server-$(stat -c '%d %i' "$WINEPREFIX" | xargs printf '%x-%x')
  trap 'wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$scratch" "$sockets/$server"
    [ $made = no ] || rmdir "$sockets" 2>/dev/null || true' EXIT
  wineserver -p
  wine wineboot --init >/dev/null 2>&1
  cmake --preset windows -B "$out/windows" \
    -DTIMESERIES_HOST_TRANSCRIPTS="$out/g++-Release/tests/transcripts_test" >/dev/null
  cmake --build "$out/windows" -j "$jobs" >/dev/null
  suite windows
  tests/windows-zip.sh "$out/windows"
}

say "suite: Windows, cross-built with mingw-w64, under wine"
(set -e
needs "suite: g++ Release"
windows
); ended

say "suite: WebAssembly under node"
(set -e
needs "suite: g++ Release"
cmake --preset wasm -B "$out/wasm" \
  -DTIMESERIES_HOST_TRANSCRIPTS="$out/g++-Release/tests/transcripts_test" >/dev/null
cmake --build "$out/wasm" -j "$jobs" >/dev/null
suite wasm
); ended

say "the web page's transcript reader under node"
(set -e
node --test tests/web/transcript.test.mjs
); ended

# The page in each engine, from disk, with no network: Chromium and Firefox
# headless, WebKit's MiniBrowser under an Xvfb display of the test's own;
# the page's dialogue and view, then its data and drawings.
for engine in chromium firefox webkit; do
  say "the web page in $engine"
  (set -e
  needs "suite: g++ Release" "suite: WebAssembly under node"
  for file in page pagedata; do
    PAGE="$out/wasm/web" PROGRAM="$out/g++-Release/timeseries" ENGINES=$engine \
      node --test --test-timeout=600000 "tests/web/$file.test.mjs"
  done
  ); ended
done

say "suite: clang++ with AddressSanitizer and UndefinedBehaviorSanitizer"
(set -e
preset asan
suite asan
); ended

say "more line ends than an int counts, through a pipe, plain and sanitized"
(set -e
needs "suite: g++ Release" "suite: clang++ with AddressSanitizer and UndefinedBehaviorSanitizer"
tests/line-count.sh "$out/g++-Release/timeseries"
tests/line-count.sh "$out/asan/timeseries"
); ended

say "fuzz: sanitized program"
(set -e
needs "suite: clang++ with AddressSanitizer and UndefinedBehaviorSanitizer"
(cd "$out" && python3 "$root/tests/fuzz.py" "$out/asan/timeseries" --oracle \
  --runs "${FUZZ_RUNS:-4000}" --seed "${FUZZ_SEED:-1}")
); ended

say "libFuzzer: the whole program in-process, sanitized"
(set -e
preset fuzz --target fuzz_target
rm -rf "$fuzzrun"
mkdir -p "$fuzzrun/artifacts"
python3 tests/seeds.py "$fuzzrun/corpus" tests/cases/*.case
# One job a core, each for FUZZ_SECONDS; each job logs to fuzz-N.log. The
# longest seed is 64 KiB of console input; the target's own padding makes
# Data.txt longer still.
if (cd "$fuzzrun" && "$out/fuzz/tests/fuzz_target" -max_total_time="${FUZZ_SECONDS:-60}" \
  -timeout=10 -max_len=70000 -dict="$root/tests/fuzz.dict" -jobs="$jobs" -workers="$jobs" \
  -artifact_prefix="$fuzzrun/artifacts/" -print_final_stats=1 "$fuzzrun/corpus" >/dev/null 2>&1) &&
  [ -z "$(ls "$fuzzrun/artifacts")" ]; then
  cat "$fuzzrun"/fuzz-*.log | awk '/stat::number_of_executed_units/ { runs += $2 }
    /stat::average_exec_per_sec/ { rate += $2 }
    END { printf "%d executions in %d jobs, %d a second\n", runs, '"$jobs"', rate }'
else
  tail -n 40 "$fuzzrun"/fuzz-*.log
  echo "libFuzzer found a fault; its input is in $fuzzrun/artifacts" >&2
  exit 1
fi
# The harness's own failures skip their inputs and are no fault of the
# program's; they are shown, once each.
grep -h "^timeseries fuzz target:" "$fuzzrun"/fuzz-*.log | sort -u || true
); ended

say "coverage: the fuzz corpus replayed, by file of src/"
(set -e
needs "libFuzzer: the whole program in-process, sanitized"
JOBS=$jobs tests/coverage.sh "$fuzzrun/corpus" "$out/coverage"
); ended

say "manual page: lint, and its diagnostics against the transcripts"
(set -e
needs "suite: g++ Release"
python3 tests/manual.py man/timeseries.1 tests/cases/*.case
python3 tests/manual-render.py man/timeseries.1 "$out/g++-Release/timeseries"
); ended

say "install, and the Debian package"
(set -e
needs "suite: g++ Release"
tests/install.sh "$out/g++-Release"
); ended

# The Data.txt messages are built by the console's own writer: no
# printf-family function is linked into the program, natively or into the
# page module (whose objects name every function they call).
say "no printf-family function in the program"
(set -e
needs "suite: g++ Release" "suite: clang++ Release" "suite: WebAssembly under node"
printfs() {
  if grep -i printf; then
    echo "$1 calls the printf family" >&2
    return 1
  fi
}
for cxx in g++ clang++; do
  nm "$out/$cxx-Release/timeseries" | printfs "the $cxx build"
done
emnm -u "$out"/wasm/*.a "$out"/wasm/CMakeFiles/timeseries*.dir/src/project.cpp.o |
  printfs "the wasm build"
echo "none linked (g++, clang++, wasm)"
); ended

say "output cost: the work at most 0.12 times printf's and the whole run 0.35, g++ and clang; the page module"
(set -e
needs "suite: g++ Release" "suite: clang++ Release" "suite: WebAssembly under node"
# Both gates run and print before either fails the test command.
page_limit=40000  # bytes of the page module gzipped (-9)
gate=0
bench/instructions.sh "$out/g++-Release/timeseries" "$out/clang++-Release/timeseries" |
  tee "$out/instructions.log" || gate=1
# The page module: its script and the script of its WebAssembly.
page="$out/wasm/web/timeseries-page.js $out/wasm/web/timeseries-wasm.js"
gzipped=$(cat $page | gzip -9c | wc -c)
echo "page module: $(cat $page | wc -c) bytes, $gzipped gzipped (at most $page_limit)"
[ "$gzipped" -le $page_limit ] || {
  echo "the page module is above $page_limit bytes gzipped" >&2
  gate=1
}
[ $gate = 0 ]
); ended

# A mutant: a copy of the sources changed by a sed expression, which the
# suite must fail on.
mutant() {
  local name=$1 files=$2 expr=$3 file
  shift 3
  rm -rf "$out/$name-src"
  mkdir -p "$out/$name-src"
  cp -r CMakeLists.txt LICENSE cmake src tests bench man packaging "$out/$name-src/"
  for file in $files; do
    sed -i "$expr" "$out/$name-src/$file"
  done
  build "$name" "$out/$name-src" g++ -DCMAKE_BUILD_TYPE=Release "$@"
  # The failed cases keep their directories for a look: in a scratch
  # directory of the mutant's, not in /tmp.
  rm -rf "$out/$name-tmp"
  mkdir -p "$out/$name-tmp"
  if TMPDIR="$out/$name-tmp" suite "$name" >/dev/null 2>&1; then
    echo "the suite passed a build with $name: it must fail" >&2
    exit 1
  fi
  rm -rf "$out/$name-tmp"
  echo "the suite rejects $name"
}

say "mutants the suite must reject"
(set -e
mutant "float-evaluation" "$(cd "$root" && ls src/*.cpp | grep -v console)" 's/double/float/g'
if [ $fma = yes ]; then
  mutant "fused-multiply-add" CMakeLists.txt 's/-ffp-contract=off/-ffp-contract=fast/' \
    -DCMAKE_CXX_FLAGS=-march=x86-64-v3
fi
); ended

say "the figures the documents quote, against what the legs measured"
(set -e
needs "output cost: the work at most 0.12 times printf's and the whole run 0.35, g++ and clang; the page module"
python3 tests/doc-figures.py "$out"
); ended

# The table of legs, and the run's status.
failed=()
declare -A count=([passed]=0 [failed]=0 [skipped]=0)
printf '\n== the legs\n'
for leg in "${legs[@]}"; do
  printf '%-8s %5d s  %s\n' "${status[$leg]}" "${seconds[$leg]}" "$leg"
  count[${status[$leg]}]=$((count[${status[$leg]}] + 1))
  [ "${status[$leg]}" != failed ] || failed+=("$leg")
done
echo "the whole run: $SECONDS s"
[ ${#failed[@]} -eq 0 ] || printf 'failed: %s\n' "${failed[@]}" >&2
echo "legs: ${count[passed]} passed, ${count[failed]} failed, ${count[skipped]} skipped"
[ ${#failed[@]} -eq 0 ]
