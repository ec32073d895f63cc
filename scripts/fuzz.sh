#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-fuzz), writes their seed corpus with the
# program's own writers, and runs every target for the given number of seconds
# (default 5), several at once. What a run finds new is kept in
# build-fuzz/corpus/<target> for the next run; a crash, a leak or a hang
# stops the script with the target's log and the input that caused it in
# build-fuzz/crashes.
#   bash scripts/fuzz.sh [seconds] [target...]   (FUZZ_JOBS=n: n targets at once)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-5}"
shift || true
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" \
  -DNW_FUZZ=ON -DNW_SANITIZE=ON -DNW_BUILD_TESTS=ON -DNW_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target nw_fuzzers --parallel "$(nproc)"

rm -rf "$build/seeds"
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_seeds" "$build/seeds" "$root" >/dev/null 2>&1
mkdir -p "$build/corpus" "$build/crashes" "$build/logs"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$build"/seeds/*; do targets+=("$(basename "$t")"); done
fi

export FUZZ_BUILD="$build" FUZZ_SECONDS="$seconds"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
run_one() {
  local t="$1"
  mkdir -p "$FUZZ_BUILD/corpus/$t"
  if "$FUZZ_BUILD/fuzz/$t" -max_total_time="$FUZZ_SECONDS" -timeout=20 -rss_limit_mb=2560 -malloc_limit_mb=1024 \
       -max_len=65536 -print_final_stats=1 -artifact_prefix="$FUZZ_BUILD/crashes/$t-" \
       "$FUZZ_BUILD/corpus/$t" "$FUZZ_BUILD/seeds/$t" >"$FUZZ_BUILD/logs/$t.log" 2>&1; then
    echo "fuzz: $t: $(grep -a -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$FUZZ_BUILD/logs/$t.log" | grep -o '[0-9]*$') runs, no fault"
  else
    echo "fuzz: $t FAILED; the end of $FUZZ_BUILD/logs/$t.log:"
    grep -a -v -e '^ERROR: reading' -e '^recv' "$FUZZ_BUILD/logs/$t.log" | tail -60
    return 1
  fi
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "${FUZZ_JOBS:-$(nproc)}" -I{} bash -c 'run_one {}'
