#!/usr/bin/env bash
# Builds the libFuzzer target (clang 14, ASan + UBSan + LSan) in build-fuzz and
# runs it on the seed corpus: first every kept regression input once, then
# FUZZ_SECONDS (default 60) of fuzzing. A crash, leak, sanitizer report or
# broken-books abort fails the script; the input is kept in build-fuzz/findings.
#   tests/scripts/fuzz.sh                                   short run (60 s)
#   FUZZ_SECONDS=3600 FUZZ_JOBS=8 tests/scripts/fuzz.sh     long run
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=${FUZZ_BUILD_DIR:-$src/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DSELVANE_FUZZ=ON -DSELVANE_TESTS=OFF \
    -DSELVANE_DESKTOP=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target fuzz_api_request >/dev/null
fuzzer=$build/fuzz_api_request
findings=$build/findings
mkdir -p "$findings"

work=$(mktemp -d "${TMPDIR:-/tmp}/selvane-fuzz-run-XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Everything the target writes (its data roots, the Downloads folder, the
# per-job logs) stays inside the run's folder.
export TMPDIR=$work HOME=$work/home
mkdir -p "$HOME" "$work/corpus"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

run() {  # the fuzzer in its own process group, so cleanup reaches its workers
  (cd "$work" && exec setsid "$fuzzer" "$@") &
  pid=$!
  local rc=0
  wait "$pid" || rc=$?
  pid=
  return "$rc"
}

if compgen -G "tests/fuzz/regressions/*" >/dev/null; then
  echo "fuzz: replaying $(ls tests/fuzz/regressions | wc -l) regression input(s)"
  run -runs=0 "$src"/tests/fuzz/regressions/* >"$work/replay.log" 2>&1 || {
    tail -n 60 "$work/replay.log"; echo "fuzz: a regression input fails again"; exit 1; }
fi

echo "fuzz: ${seconds}s on $jobs job(s)"
status=0
run -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=4096 \
  -dict="$src/tests/fuzz/api_request.dict" -artifact_prefix="$findings/" \
  -jobs="$jobs" -workers="$jobs" -print_final_stats=1 \
  "$work/corpus" "$src/tests/fuzz/corpus" >"$work/fuzz.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 80 "$work/fuzz.log"
  for l in "$work"/fuzz-*.log; do [ -e "$l" ] && tail -n 80 "$l"; done
  echo "fuzz: FAILED (exit $status); the input is in $findings"
  exit 1
fi
# Each job writes its own log (fuzz-N.log); the sum of their executed inputs
# over the run's length is the rate.
logs=("$work"/fuzz-*.log)
[ -e "${logs[0]}" ] || logs=("$work/fuzz.log")
units=$(cat "${logs[@]}" | awk '/stat::number_of_executed_units/ {s += $2} END {print s + 0}')
rss=$(cat "${logs[@]}" | awk '/stat::peak_rss_mb/ {if ($2 > m) m = $2} END {print m + 0}')
echo "fuzz: $units inputs in ${seconds}s on $jobs job(s), $((units / seconds / jobs)) a second per job, peak RSS ${rss} MB"
echo "fuzz: passed"
