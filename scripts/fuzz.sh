#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each over its seed corpus for a bounded
# time. Fails on any crash or sanitizer report.
#   scripts/fuzz.sh [SECONDS]      default 60
# libFuzzer's running commentary goes to build-fuzz/fuzz_records.log; printed
# here are its closing figures, and after a crash the report from that log.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
seconds=${1:-60}

build=$top/build-fuzz
log=$build/fuzz_records.log
# A log left by an earlier run must not speak for this one.
rm -f "$log"

bash scripts/setup.sh --fuzz
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARCELO_FUZZ=ON \
    -DPARCELO_BUILD_TESTS=OFF -DPARCELO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_records

# The seeds stay as committed; what the fuzzer finds goes to a working corpus.
work=$build/corpus/records
mkdir -p "$work"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
echo "fuzz_records: fuzzing for $seconds seconds; log: $log"
status=0
"$build/fuzz/fuzz_records" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/" "$work" "$top/fuzz/corpus/records" >"$log" 2>&1 || status=$?

# -print_final_stats prints these also when the run ends on a crash.
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
if [[ $status -ne 0 ]]; then
    # The report starts at the sanitizer's or libFuzzer's first word.
    first=$(grep -n -m1 -E '^==[0-9]+==|runtime error:|ERROR: libFuzzer' "$log" | cut -d: -f1 || true)
    if [[ -n $first ]]; then
        tail -n +"$first" "$log" >&2
    else
        tail -n 40 "$log" >&2
    fi
    artifact=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n1)
    echo "fuzz_records: FAILED (exit status $status) after ${runs:-no} runs; input: ${artifact:-none written}" >&2
    exit 1
fi
echo "fuzz_records: ${runs:-?} runs in $seconds seconds, no crash"
